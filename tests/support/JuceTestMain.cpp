#include <JuceHeader.h>
#include <gtest/gtest.h>

// GoogleTest entry point with the JUCE runtime (message manager, timers) set up for every test.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
