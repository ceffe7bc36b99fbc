// One thread processes audio while the message thread does everything a user
// and a host do at the same time. Meant to run under ThreadSanitizer and
// AddressSanitizer: a race, a crash or a read past a published array fails it.
#include "VexilProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// The host's audio thread: blocks of varying size with noise in the main input
// and bursts in the sidechain, until the host stops it around a preparation.
class AudioThread
{
public:
    explicit AudioThread (VexilProcessor& p)
        : processor (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        {
            const std::scoped_lock lock (mutex);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }

    void stop()
    {
        std::unique_lock lock (mutex);
        wanted = false;
        changed.wait (lock, [this] { return idle; });
    }

    void start()
    {
        {
            const std::scoped_lock lock (mutex);
            wanted = true;
        }
        changed.notify_all();
    }

    // Waits until at least n more blocks went through.
    void awaitBlocks (int n) const
    {
        const int target = blocks.load() + n;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (4, 1024);
        juce::MidiBuffer midi;
        juce::Random random (7);
        for (int block = 0;; ++block)
        {
            {
                std::unique_lock lock (mutex);
                if (!wanted || quit)
                {
                    idle = true;
                    changed.notify_all();
                    changed.wait (lock, [this] { return wanted || quit; });
                    idle = false;
                }
                if (quit)
                    return;
            }

            const int n = random.nextInt (1025);
            const bool burst = (block / 40) % 2 == 0;
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, (ch < 2 || burst ? 0.5f : 0.0f) * (random.nextFloat() - 0.5f));
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 4, n);
            processor.processBlock (view, midi);
            blocks.fetch_add (1);
        }
    }

    VexilProcessor& processor;
    std::mutex mutex;
    std::condition_variable changed;
    bool wanted = true, idle = false, quit = false;
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

void refreshAll (juce::Component& component)
{
    if (auto* timer = dynamic_cast<juce::Timer*> (&component))
        timer->timerCallback();
    for (auto* child : component.getChildren())
        refreshAll (*child);
}

// What the band graph and the meters read, everything the view promises.
float readEverythingPublished (const VexilProcessor& processor)
{
    float sum = processor.grDb.load() + processor.scLevelDb.load();
    const auto view = processor.display.spectrum.view();
    for (int k = 0; view.exists() && k < view.numBins; ++k)
        sum += view.grBins[k].load (std::memory_order_relaxed) +
               view.mainBins[k].load (std::memory_order_relaxed);
    return sum;
}

TEST (Concurrency, AudioRunsWhileTheMessageThreadDoesEverythingElse)
{
    VexilProcessor processor;
    processor.prepareToPlay (48000.0, 1024);
    juce::Random random (3);
    std::unique_ptr<juce::AudioProcessorEditor> window;
    float published = 0.0f;

    {
        AudioThread audio (processor);
        for (int round = 0; round < 6; ++round)
        {
            for (int step = 0; step < 40; ++step)
            {
                for (auto* parameter : processor.getParameters())
                {
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost (random.nextFloat());
                    parameter->endChangeGesture();
                }

                if (step % 3 == 0)
                {
                    juce::MemoryBlock state;
                    processor.getStateInformation (state);
                    processor.setStateInformation (state.getData(), (int) state.getSize());
                }

                if (step % 15 == 0)
                    window.reset (window == nullptr ? processor.createEditorIfNeeded() : nullptr);

                if (window != nullptr)
                {
                    refreshAll (*window);
                    if (step % 10 == 1)
                        window->createComponentSnapshot (window->getLocalBounds());
                }

                published += readEverythingPublished (processor);
                audio.awaitBlocks (2);
            }

            // The host stops processing around every preparation.
            audio.stop();
            processor.prepareToPlay (std::array { 44100.0, 48000.0, 96000.0 }[(size_t) round % 3], 1024);
            audio.start();
        }
    }

    window.reset();
    EXPECT_TRUE (std::isfinite (published));
}
} // namespace
