// processBlock must never allocate. This binary replaces the global allocation
// functions to count calls made while a block is processed.
#include "ProcessorRig.h"
#include "StandaloneAdapter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
// Both are per thread, so allocations made by other threads during a block are not counted and
// need no locking.
thread_local bool counting = false;
thread_local int allocations = 0;
} // namespace

// Memory comes from malloc, which is why the delete overloads below must all use free.
void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;
    // A request for zero bytes must still yield a non-null pointer, which malloc (0) does not
    // promise.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    // Forwards to the single-object form, so an array is counted once.
    return operator new (size);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
// Where the compiler leaves sized deallocation off, <new> does not declare these.
#if !defined(__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
#endif
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace
{
// The view covers the first numSamples of the block without copying them. It and the MIDI buffer
// are built before counting starts, so only processBlock is measured. The block is processed in
// place, so later calls work on what earlier ones left.
int allocationsWhileProcessing (juce::AudioProcessor& processor, juce::AudioBuffer<float>& block,
                                int numSamples)
{
    juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
    juce::MidiBuffer midi;
    allocations = 0;
    counting = true;
    processor.processBlock (view, midi);
    counting = false;
    return allocations;
}

TEST (Realtime, ProcessBlockNeverAllocates)
{
    // the counter itself works
    counting = true;
    allocations = 0;
    auto probe = std::make_unique<std::vector<float>> (16);
    counting = false;
    // At least one, not exactly two for the vector object and its storage, because a compiler may
    // merge or leave out allocations.
    ASSERT_GE (allocations, 1);
    probe.reset();

    struct Case
    {
        const char* what;
        int mainChannels, sidechainChannels;
        double rate;
    };
    const Case cases[] = {
        { "stereo with stereo sidechain", 2, 2, 48000 },
        { "mono with mono sidechain", 1, 1, 44100 },
        { "stereo without sidechain", 2, 0, 96000 },
    };

    for (const auto& c : cases)
    {
        ProcessorRig rig (c.mainChannels, c.sidechainChannels, c.rate);
        juce::AudioBuffer<float> block (c.mainChannels + c.sidechainChannels, 4096);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
        {
            const auto samples = noise (4096, 0.5f, (unsigned) ch);
            block.copyFrom (ch, 0, samples.data(), 4096);
        }

        int total = 0;
        const int sizes[] = { 0, 1, 7, 512, 4096, 333 };
        const char* changes[] = { idOf (Param::lo),     idOf (Param::hi),  idOf (Param::bypass),
                                  idOf (Param::listen), idOf (Param::out), idOf (Param::amt) };
        // One round for each entry of changes, so the two counts must stay in step.
        for (int round = 0; round < 6; ++round)
        {
            for (int size : sizes)
                total += allocationsWhileProcessing (rig.processor, block, size);
            // moved edges rebuild the band mask, switches start fades
            auto* p = rig.processor.apvts.getParameter (changes[round]);
            // Mirrors the 0 to 1 value, so a switch goes from 0 to 1 or back. It runs outside the
            // counted call, so what the notification allocates does not matter.
            p->setValueNotifyingHost (1.0f - p->getValue());
        }
        EXPECT_EQ (total, 0) << c.what;
    }
}

TEST (Realtime, StandaloneAdapterNeverAllocates)
{
    for (int inputs : { 4, 2, 1 })
    {
        StandaloneAdapter adapter;
        adapter.setPlayConfigDetails (inputs, 2, 48000.0, 512);
        adapter.prepareToPlay (48000.0, 512);
        // Processing is in place, so the buffer must also hold the two outputs: with one input it
        // still needs two channels.
        juce::AudioBuffer<float> block (std::max (inputs, 2), 4096);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
        {
            const auto samples = noise (4096, 0.5f, (unsigned) ch);
            block.copyFrom (ch, 0, samples.data(), 4096);
        }

        int total = 0;
        // The adapter was prepared for 512 samples; 4096 is eight times that and must not make it
        // grow a buffer.
        for (int size : { 0, 1, 7, 512, 4096, 333 })
            total += allocationsWhileProcessing (adapter, block, size);
        EXPECT_EQ (total, 0) << inputs << " inputs";
    }
}
} // namespace
