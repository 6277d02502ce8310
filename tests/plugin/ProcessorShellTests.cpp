/*
 * Checks the processor's fixed answers to a host: which bus layouts it accepts, its name, its MIDI
 * flags, tail and latency, its one-program handling, the buses it declares, and editor creation.
 * Each test uses a fresh, unprepared instance and calls only host-facing methods.
 */
#include "PluginProcessor.h"
#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// One candidate layout. Each array holds one channel set per bus, and an empty array means no bus
// at all.
struct LayoutCase
{
    const char* what;
    juce::Array<Set> inputs;
    juce::Array<Set> outputs;
    bool accepted;
};

TEST (ProcessorShell, AcceptsStereoOutputWithStereoOrMonoInputOnly)
{
    // Only a stereo output fed by a mono or stereo input is accepted. A disabled input, a missing
    // input bus and multichannel sets are all refused.
    const LayoutCase cases[] = {
        // clang-format off
        { "stereo in, stereo out",    { Set::stereo() },         { Set::stereo() },         true },
        { "mono in, stereo out",      { Set::mono() },           { Set::stereo() },         true },
        { "mono in, mono out",        { Set::mono() },           { Set::mono() },           false },
        { "stereo in, mono out",      { Set::stereo() },         { Set::mono() },           false },
        { "disabled in, stereo out",  { Set::disabled() },       { Set::stereo() },         false },
        { "no input bus, stereo out", {},                        { Set::stereo() },         false },
        { "5.1 in, 5.1 out",          { Set::create5point1() },  { Set::create5point1() },  false },
        { "stereo in, 5.1 out",       { Set::stereo() },         { Set::create5point1() },  false },
        { "quad in, stereo out",      { Set::quadraphonic() },   { Set::stereo() },         false },
        // clang-format on
    };

    AuralithAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (ProcessorShell, AnswersTheHostsConstantQuestions)
{
    AuralithAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Auralith Reverb");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_GT (processor.getTailLengthSeconds(), 0.0) << "a reverb rings on (TailTests measure it)";
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);

    // With a single program, selecting index 3 leaves the current program at 0, and a rename is
    // ignored.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Hosts list the one program by name (an empty one fails the VST3 validator).
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // A name asked for outside the one program comes back empty.
    EXPECT_TRUE (processor.getProgramName (5).isEmpty());
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ProcessorShell, DeclaresStereoInputAndOutputBuses)
{
    AuralithAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    // Neither adding an input bus nor removing the output bus is allowed, which fixes the layout
    // at one bus each way.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (ProcessorShell, CreatesAnEditorTheCallerOwns)
{
    AuralithAudioProcessor processor;
    // createEditor returns a raw pointer that the unique_ptr takes over. Because the editor is
    // declared after the processor, it is destroyed first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &processor);
}
} // namespace
