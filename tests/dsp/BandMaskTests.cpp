#include "dsp/BandMask.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vexil;

TEST (BandMask, WeightsFollowTheEdgesWithTheirRamps)
{
    struct Case
    {
        float lo, hi, f, weight;
    };
    // one bin per hertz, so every frequency below is a bin
    const Case cases[] = {
        { 30, 20000, 0, 1 },          { 30, 20000, 20000, 1 }, // defaults: all of it
        { 30.5f, 20000, 0, 1 },       { 31, 20000, 0, 0 },     // open below up to 30.5 Hz
        { 1000, 1200, 899, 0 },       { 1000, 1200, 900, 0 },  // hi 1200 is widened to 1500
        { 1000, 1200, 950.5f, 0.5f }, { 1000, 1200, 1001, 1 },  { 1000, 1200, 1500, 1 },
        { 1000, 1200, 1575, 0.5f },   { 1000, 1200, 1650, 0 },  { 1000, 1200, 1700, 0 },
        { 100, 19990, 21000, 1 },     { 100, 19000, 20900, 0 }, // open above from 19990 Hz
    };

    for (const auto& c : cases)
    {
        BandMask mask;
        mask.prepare (44001);
        // half-hertz bins so the ramp midpoints are bins too
        mask.update (c.lo, c.hi, 0.5f);
        EXPECT_NEAR (mask.weights()[(int) (c.f * 2)], c.weight, 1e-4f)
            << c.lo << ".." << c.hi << " at " << c.f;
    }
}

TEST (BandMask, RebuildsOnlyWhenAnEdgeMoves)
{
    BandMask mask;
    mask.prepare (513);
    EXPECT_TRUE (mask.update (1000, 1200, 46.875f));
    EXPECT_FLOAT_EQ (mask.effectiveHi(), 1500.0f);
    EXPECT_FALSE (mask.update (1000, 1200, 46.875f));
    EXPECT_FALSE (mask.update (1000, 1400, 46.875f)); // still widened to 1500
    EXPECT_TRUE (mask.update (1000, 1600, 46.875f));
}
} // namespace
