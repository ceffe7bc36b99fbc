#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// JUCE objects under test (parameter trees, timers, components) expect a message manager.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
