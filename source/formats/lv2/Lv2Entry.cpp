// The LV2 entry point. JUCE's LV2 wrapper is compiled with its own entry point
// renamed (see CMakeLists.txt); this one gives hosts the same descriptor, except
// that run() first looks for a host's patch:Get, which the wrapper ignores, and
// has the instance's announcer send every value in reply. Only the first 128
// instances alive at once answer (kAnsweringInstances); any further one runs as
// JUCE made it and leaves patch:Get unanswered.
#include "ParameterAnnouncer.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);

namespace
{
// What run() needs of an instance, found by the handle JUCE's wrapper made. The
// host must keep that very handle (JUCE's editor reaches the instance through
// it), so this lives beside it: a fixed table whose slots run() reads without a lock.
struct Slot
{
    std::atomic<LV2_Handle> handle { nullptr };
    std::atomic<const LV2_Atom_Sequence*> control { nullptr };
    vexil::ParameterAnnouncer* announcer = nullptr;
    uint32_t controlPort = 0;
    LV2_URID object = 0, blank = 0, get = 0;
    bool taken = false; // guarded by slotsMutex
};

// Instances beyond this many at once run without answering patch:Get.
constexpr size_t kAnsweringInstances = 128;
std::array<Slot, kAnsweringInstances> slots;
std::mutex slotsMutex; // instantiate and clean-up only

const LV2_Descriptor& juceDescriptor()
{
    return *juce_lv2_descriptor (0);
}

Slot* slotOf (LV2_Handle handle) noexcept
{
    for (auto& slot : slots)
        if (slot.handle.load (std::memory_order_acquire) == handle)
            return &slot;
    return nullptr;
}

const LV2_URID_Map* uridMap (const LV2_Feature* const* features)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*f)->data);
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundle,
                        const LV2_Feature* const* features)
{
    // JUCE's handle is its wrapper's own instance class, private to the wrapper's
    // source, with the processor in a private member: nothing in JUCE leads from a
    // handle to its processor. So the announcer built on this thread meanwhile names it.
    auto*& made = vexil::ParameterAnnouncer::lastConstructedOnThisThread();
    made = nullptr;
    auto* handle = juceDescriptor().instantiate (descriptor, rate, bundle, features);
    const auto* map = uridMap (features);
    if (handle == nullptr || made == nullptr || map == nullptr)
        return handle; // runs as JUCE made it, without answering patch:Get

    const std::scoped_lock lock (slotsMutex);
    for (auto& slot : slots)
    {
        if (slot.taken)
            continue;
        slot.taken = true;
        slot.announcer = made;
        // JUCE numbers its ports: every audio input, every audio output, then the control input.
        const auto& processor = made->getProcessor();
        slot.controlPort =
            (uint32_t) (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels());
        slot.object = map->map (map->handle, LV2_ATOM__Object);
        slot.blank = map->map (map->handle, LV2_ATOM__Blank);
        slot.get = map->map (map->handle, LV2_PATCH__Get);
        slot.control.store (nullptr);
        slot.handle.store (handle, std::memory_order_release);
        break;
    }
    return handle;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    if (auto* slot = slotOf (handle); slot != nullptr && port == slot->controlPort)
        slot->control.store (static_cast<const LV2_Atom_Sequence*> (data), std::memory_order_release);
    juceDescriptor().connect_port (handle, port, data);
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    if (auto* slot = slotOf (handle))
    {
        if (const auto* sequence = slot->control.load (std::memory_order_acquire))
        {
            LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
            {
                const auto type = event->body.type;
                if ((type == slot->object || type == slot->blank) &&
                    reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == slot->get)
                    slot->announcer->requestAnnouncement();
            }
        }
    }
    juceDescriptor().run (handle, numSamples);
}

void cleanup (LV2_Handle handle)
{
    {
        const std::scoped_lock lock (slotsMutex);
        if (auto* slot = slotOf (handle))
        {
            slot->handle.store (nullptr, std::memory_order_release);
            slot->control.store (nullptr);
            slot->announcer = nullptr;
            slot->taken = false;
        }
    }
    juceDescriptor().cleanup (handle);
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor = []
    {
        auto d = juceDescriptor();
        d.instantiate = instantiate;
        d.connect_port = connectPort;
        d.run = run;
        d.cleanup = cleanup;
        return d;
    }();
    return &descriptor;
}
