#pragma once

namespace vexil
{
// Shown every analysis frame's reduction, on the audio thread, as soon as it is
// worked out: what an offline picture of the reduction needs, frame by frame,
// without the display's copy (which a reader samples now and then).
class ReductionObserver
{
public:
    virtual ~ReductionObserver() = default;

    // Audio thread: must not allocate, lock or wait. reductionDb: numBins values,
    // dB taken out; valid during the call. samplesIntoBlock: how many samples of
    // the block being processed the frame has seen (it ends at that sample).
    virtual void frameReduced (const float* reductionDb, int numBins, int samplesIntoBlock) noexcept = 0;
};
} // namespace vexil
