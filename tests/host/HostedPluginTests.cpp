#include "HostedPlugin.h"
#include <gtest/gtest.h>

namespace
{
using hosttest::Format;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct ParameterRow
{
    const char* id;
    const char* name;
    float minimum, maximum, defaultValue;
};

const ParameterRow publishedParameters[] = {
    // clang-format off
    { "verbAlgo", "Algorithm", 0, 20, 1 },           { "focusStrength", "Strength", 0, 100, 0 },
    { "focusRecovery", "Recovery", 10, 1200, 150 },  { "preDelay", "PreDelay", 0, 250, 0 },
    { "decay", "Decay", 0.1f, 6, 1.5f },             { "diffusion", "Diffuse", 0, 100, 60 },
    { "colorAir", "Air", 0, 100, 0 },                { "colorWarmth", "Warmth", 0, 100, 0 },
    { "roomSize", "Space Size", 0, 100, 50 },        { "width", "Space Width", 0, 100, 100 },
    { "dampingHiFreq", "Freq", 1000, 20000, 6000 },  { "dampingHiMult", "Mult", 0, 1, 0.5f },
    { "dampingLoFreq", "Freq", 20, 1000, 200 },      { "dampingLoMult", "Mult", 0, 1, 0.3f },
    { "modRate", "Rate", 0.02f, 5, 0.2f },           { "modDepth", "Depth", 0, 100, 40 },
    { "eqHiCut", "HiCut", 1000, 20000, 12000 },      { "eqLoCut", "LoCut", 20, 1000, 100 },
    { "earlySend", "ER Send", 0, 1, 0.7f },          { "earlyLvl", "ER Lvl", 0, 1, 0.7f },
    { "lateLvl", "Late Lvl", 0, 1, 0.9f },           { "inHiCut", "In Hi-Cut", 1000, 20000, 20000 },
    { "inLoCut", "In Lo-Cut", 20, 1000, 20 },        { "inputGain", "IN", -24, 24, 0 },
    { "mix", "MIX", 0, 100, 100 },                   { "outputGain", "OUT", -24, 24, 0 },
    // clang-format on
    { "pageNum", "Page", 0, 1, 0 },
};

// Choice parameters show their entry names; these are the texts at both ends and at the default.
struct ChoiceTexts
{
    const char* id;
    const char* first;
    const char* last;
    const char* byDefault;
};
const ChoiceTexts choiceParameters[] = {
    { "verbAlgo", "Classic Room S", "Vocal Room L", "Classic Room M" },
    { "pageNum", "Front", "Advanced", "Front" },
};

bool isChoice (const char* id)
{
    for (const auto& c : choiceParameters)
        if (juce::String (c.id) == id)
            return true;
    return false;
}

// The values "Dark Room M" (7) and "Bright Room L" (5) set, in the parameters' units.
struct RoomValues
{
    int room;
    std::map<juce::String, float> values;
};
// clang-format off
const RoomValues darkRoomM { 7, { { "preDelay", 10 }, { "decay", 1.35f }, { "roomSize", 42 }, { "width", 30 }, { "diffusion", 55 }, { "modRate", 0.15f }, { "modDepth", 30 }, { "dampingHiMult", 0.8f }, { "dampingLoMult", 0.5f }, { "dampingLoFreq", 80 }, { "dampingHiFreq", 1500 }, { "earlySend", 1 }, { "earlyLvl", 1 }, { "lateLvl", 1 }, { "inHiCut", 10000 }, { "inLoCut", 60 }, { "eqHiCut", 6500 }, { "eqLoCut", 150 } } };
const RoomValues brightRoomL { 5, { { "preDelay", 18 }, { "decay", 1.75f }, { "roomSize", 52 }, { "width", 100 }, { "diffusion", 75 }, { "modRate", 0.28f }, { "modDepth", 50 }, { "dampingHiMult", 0.45f }, { "dampingLoMult", 0 }, { "dampingLoFreq", 160 }, { "dampingHiFreq", 8000 }, { "earlySend", 1 }, { "earlyLvl", 1 }, { "lateLvl", 1 }, { "inHiCut", 17000 }, { "inLoCut", 80 }, { "eqHiCut", 14000 }, { "eqLoCut", 120 } } };
// clang-format on

class HostedPlugin : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = hosttest::loadBuiltPlugin (GetParam(), description, sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
    }

    void prepare()
    {
        plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    // Hosted LV2 parameters are reported by URI (sorted, after a bypass); VST3 ones by host index.
    juce::AudioProcessorParameter* find (const char* id)
    {
        if (GetParam() == Format::lv2)
            return hosttest::findParameterById (*plugin, id);
        for (int i = 0; i < (int) std::size (publishedParameters); ++i)
            if (juce::String (publishedParameters[i].id) == id && i < plugin->getParameters().size())
                return plugin->getParameters()[i];
        return nullptr;
    }

    juce::AudioProcessorParameter& parameter (const char* id)
    {
        auto* p = find (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("no hosted parameter ") + id);
        return *p;
    }

    // Hosted LV2 plug-ins receive parameter changes and publish restored values inside a block.
    void settle()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (block, midi);
    }

    // What a host's message thread does between the test's steps: JUCE's VST3 host queues the
    // edits a plug-in reports from a thread other than the host's and hands them to the plug-in's
    // controller from its message loop, 60 times a second.
    static void runHostMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Host-side values that differ from the ones `room` sets, as "id value (room: value)". */
    std::vector<std::string> valuesDifferingFrom (const RoomValues& room)
    {
        std::vector<std::string> wrong;
        for (const auto& [id, value] : room.values)
        {
            const auto hostSide = hosttest::parameterValue (parameter (id.toRawUTF8()));
            if (std::abs (hostSide - value) > 1e-3f * juce::jmax (1.0f, std::abs (value)))
                wrong.push_back (id.toStdString() + " " + std::to_string (hostSide) + " (room: " + std::to_string (value) + ")");
        }
        return wrong;
    }

    /** Chooses `room` as the host does and returns the host-side values that still differ from the
        room's after up to 3 s. The plug-in announces them from its own message thread; LV2 hosts
        hear of them in a block. Once they have arrived, the host's loop runs on, so that the
        copies it queued reach the plug-in now and not after the test's next edits. */
    std::vector<std::string> chooseRoom (const RoomValues& room)
    {
        hosttest::setParameterValue (parameter ("verbAlgo"), (float) room.room);
        std::vector<std::string> wrong;
        for (auto deadline = juce::Time::getMillisecondCounter() + 3000; juce::Time::getMillisecondCounter() < deadline;)
        {
            settle();
            wrong = valuesDifferingFrom (room);
            if (wrong.empty())
                break;
            runHostMessageLoop (10);
        }
        runHostMessageLoop (100);
        return wrong;
    }

    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedPlugin, IsFoundWithItsIdentityAndStereoBuses)
{
    EXPECT_EQ (description.name, "Auralith Reverb");
    EXPECT_EQ (description.manufacturerName, "Orvane");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    if (GetParam() == Format::vst3)
    {
        // JUCE's LV2 host reports neither a version nor a category.
        EXPECT_EQ (description.version, AURALITH_VERSION);
        EXPECT_TRUE (description.category.contains ("Reverb")) << description.category;
    }
}

TEST_P (HostedPlugin, PublishesAllParametersWithNamesRangesAndDefaults)
{
    int found = 0;
    for (const auto& row : publishedParameters)
    {
        SCOPED_TRACE (row.id);
        auto* p = find (row.id);
        ASSERT_NE (p, nullptr);
        ++found;
        EXPECT_EQ (p->getName (100), row.name);

        if (isChoice (row.id))
            continue;
        EXPECT_NEAR (p->getText (0.0f, 100).getFloatValue(), row.minimum, 1e-3f);
        EXPECT_NEAR (p->getText (1.0f, 100).getFloatValue(), row.maximum, 1e-3f);
        EXPECT_NEAR (p->getText (p->getDefaultValue(), 100).getFloatValue(), row.defaultValue, 1e-3f);
    }
    EXPECT_EQ (found, 27);

    for (const auto& c : choiceParameters)
    {
        SCOPED_TRACE (c.id);
        auto& p = parameter (c.id);
        EXPECT_EQ (p.getText (0.0f, 100), c.first);
        EXPECT_EQ (p.getText (1.0f, 100), c.last);
        EXPECT_EQ (p.getText (p.getDefaultValue(), 100), c.byDefault);
    }
}

TEST_P (HostedPlugin, PassesTheInputThroughAtMixZero)
{
    prepare();
    hosttest::setParameterValue (parameter ("mix"), 0.0f);
    settle();

    juce::AudioBuffer<float> audio (2, 8 * blockSize);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, random.nextFloat() - 0.5f);
    const juce::AudioBuffer<float> input (audio);

    hosttest::processInBlocks (*plugin, audio, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

TEST_P (HostedPlugin, ImpulseTailGrowsWithDecay)
{
    prepare();
    hosttest::setParameterValue (parameter ("mix"), 100.0f);

    // Length of the tail: the last sample above -60 dB of the response's peak.
    auto tailSeconds = [&] (float decaySeconds) {
        hosttest::setParameterValue (parameter ("decay"), decaySeconds);
        settle();
        plugin->reset();
        plugin->prepareToPlay (sampleRate, blockSize); // start from a silent room
        juce::AudioBuffer<float> audio (2, (int) sampleRate * 8);
        audio.clear();
        audio.setSample (0, 0, 1.0f);
        audio.setSample (1, 0, 1.0f);
        hosttest::processInBlocks (*plugin, audio, blockSize);

        const float threshold = audio.getMagnitude (0, audio.getNumSamples()) * 1.0e-3f;
        int last = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (std::abs (audio.getSample (ch, i)) > threshold)
                    last = juce::jmax (last, i);
        return (double) last / sampleRate;
    };

    const auto shortTail = tailSeconds (0.5f);
    const auto longTail = tailSeconds (4.0f);
    EXPECT_GT (shortTail, 0.05) << "the reverb answers the impulse";
    EXPECT_GT (longTail, 1.5 * shortTail) << "a longer decay gives a longer tail";
    EXPECT_LT (longTail, 7.9) << "the tail dies away within the render";
}

TEST_P (HostedPlugin, ReportsATailThatFollowsTheDecay)
{
    // LV2 has no notion of a tail; JUCE's LV2 host reports none.
    if (GetParam() == Format::lv2)
        GTEST_SKIP() << "LV2 has no tail length";

    prepare();
    double previous = 0.0;
    for (float decay : { 0.5f, 2.0f, 5.0f })
    {
        hosttest::setParameterValue (parameter ("decay"), decay);
        settle();
        const auto tail = plugin->getTailLengthSeconds();
        EXPECT_GT (tail, decay) << "decay " << decay;
        EXPECT_GT (tail, previous) << "decay " << decay;
        previous = tail;
    }
}

TEST_P (HostedPlugin, HostSeesEveryValueARoomChosenByTheHostWrites)
{
    prepare();
    for (const auto* room : { &darkRoomM, &brightRoomL })
    {
        SCOPED_TRACE ("room " + std::to_string (room->room));
        // Host-side values the host edited first, so the room's values differ from them all.
        for (const auto& [id, value] : room->values)
            hosttest::setParameterValue (parameter (id.toRawUTF8()), value == 1.0f ? 0.5f : value * 0.9f + 0.01f);
        settle();

        const auto wrong = chooseRoom (*room);
        EXPECT_TRUE (wrong.empty()) << ::testing::PrintToString (wrong);
        EXPECT_EQ (hosttest::parameterValue (parameter ("verbAlgo")), (float) room->room);
    }
}

TEST_P (HostedPlugin, RestoresEveryParameterFromItsSavedState)
{
    prepare();
    // A non-default value for every parameter: the room first (it sets 18 others), then the rest.
    juce::Random random (17);
    std::map<juce::String, float> edited;
    ASSERT_EQ (chooseRoom (darkRoomM), std::vector<std::string>());
    for (const auto& row : publishedParameters)
    {
        if (juce::String (row.id) == "verbAlgo")
            continue;
        auto& p = parameter (row.id);
        const auto value = isChoice (row.id) ? 1.0f : row.minimum + (row.maximum - row.minimum) * (0.1f + 0.8f * random.nextFloat());
        hosttest::setParameterValue (p, value);
    }
    settle();
    for (const auto& row : publishedParameters)
        edited[row.id] = hosttest::parameterValue (parameter (row.id));
    EXPECT_EQ (edited["verbAlgo"], (float) darkRoomM.room);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    // Another room with other values, then restore.
    ASSERT_EQ (chooseRoom (brightRoomL), std::vector<std::string>());
    hosttest::setParameterValue (parameter ("mix"), 0.0f);
    hosttest::setParameterValue (parameter ("pageNum"), 0.0f);
    settle();

    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    settle();

    for (const auto& row : publishedParameters)
        EXPECT_NEAR (hosttest::parameterValue (parameter (row.id)), edited[row.id],
                     1e-3f * juce::jmax (1.0f, std::abs (edited[row.id])))
            << row.id;
}

INSTANTIATE_TEST_SUITE_P (BuiltBundles, HostedPlugin, testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& testInfo) { return std::string (hosttest::formatName (testInfo.param)); });
} // namespace
