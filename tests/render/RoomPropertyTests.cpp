// Measured properties of the rooms: what a listener expects of a small, medium and large room, of a
// longer decay setting, and of a dark room against a bright one.
#include "ParameterIDs.h"
#include "RoomPresets.h"
#include "OfflineRenderer.h"
#include "PluginProcessor.h"
#include "RoomResponse.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace auralith::render;

constexpr double sampleRate = 48000.0;

/** The measurement of a preset, with optional parameter settings. */
RoomMeasurement measure (const juce::String& preset, std::vector<ParameterSetting> settings = {})
{
    RoomSetup setup;
    setup.preset = preset;
    setup.settings = std::move (settings);
    RoomResponse room;
    juce::StringArray warnings;
    const auto error = measureRoomSetup (setup, sampleRate, room, warnings);
    EXPECT_TRUE (error.isEmpty()) << error;
    return room.measurement;
}

/** Every preset measured once for the whole suite. */
class RoomPresetMeasurements : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const auto& preset : auralith::RoomPresets)
        {
            const juce::String name (preset.name.data(), preset.name.size());
            rooms.emplace (name, measure (name));
        }
    }

    static const RoomMeasurement& room (const juce::String& name) { return rooms.at (name); }

    static inline std::map<juce::String, RoomMeasurement> rooms;
};

TEST_F (RoomPresetMeasurements, ReverberationGrowsFromSmallToMediumToLargeInEveryFamily)
{
    for (const auto* family : { "Classic Room", "Bright Room", "Dark Room", "Clear Chamber", "Dark Chamber",
                                "Dense Room", "Vocal Room" })
    {
        const juce::String f (family);
        const auto s = room (f + " S").rt60(), m = room (f + " M").rt60(), l = room (f + " L").rt60();
        EXPECT_LT (s, m) << family;
        EXPECT_LT (m, l) << family;
    }
}

TEST_F (RoomPresetMeasurements, ReverberationTimeFollowsTheDecaySetting)
{
    // The decay setting names the tank's decay; the measured room may differ from it by the early
    // part and the damping, but not by a factor of two.
    for (const auto& preset : auralith::RoomPresets)
    {
        const juce::String name (preset.name.data(), preset.name.size());
        EXPECT_GT (room (name).rt60(), 0.5 * preset.decay) << name;
        EXPECT_LT (room (name).rt60(), 1.5 * preset.decay) << name;
    }
}

TEST_F (RoomPresetMeasurements, DarkRoomsLoseTheirTrebleFasterThanBrightOnesOfTheSameSize)
{
    const std::pair<const char*, const char*> pairs[] = { { "Dark Room", "Bright Room" }, { "Dark Chamber", "Clear Chamber" } };
    for (const auto& [dark, bright] : pairs)
        for (const auto* size : { " S", " M", " L" })
        {
            const auto darkRoom = juce::String (dark) + size, brightRoom = juce::String (bright) + size;
            EXPECT_LT (room (darkRoom).trebleRatio(), room (brightRoom).trebleRatio()) << darkRoom << " / " << brightRoom;
        }
}

TEST (RoomDecaySetting, LongerDecayGivesLongerReverberation)
{
    double previous = 0.0;
    for (const double decay : { 0.4, 1.0, 2.0, 4.0 })
    {
        const auto rt60 = measure ("Classic Room M", { { auralith::ParamIDs::decay, decay } }).rt60();
        EXPECT_GT (rt60, previous) << "decay " << decay;
        previous = rt60;
    }
}
} // namespace

namespace
{
/** The default room's impulse response, rendered by a new processor. */
juce::AudioBuffer<float> defaultRoomResponse (double settleSeconds, int blockSize)
{
    AuralithAudioProcessor processor;
    auto settings = impulseResponseSettings();
    settings.settleSeconds = settleSeconds;
    settings.blockSize = blockSize;
    return OfflineRenderer (processor).renderImpulseResponse (sampleRate, settings);
}

/** Energy of one channel over [start, start + length) seconds, in dB. */
double energyDb (const juce::AudioBuffer<float>& audio, int channel, double start, double length)
{
    const int from = (int) (start * sampleRate), to = juce::jmin (audio.getNumSamples(), (int) ((start + length) * sampleRate));
    double sum = 1.0e-30;
    for (int i = from; i < to; ++i)
        sum += (double) audio.getSample (channel, i) * audio.getSample (channel, i);
    return 10.0 * std::log10 (sum);
}

/** A stretch of the response compared between renders: start and length in seconds, and how far
    its energy may differ in dB. The direct part and the early reflections must match closely; the
    late reverb's modulation runs on through the settling silence and at a rate set per block, so
    its phase at the impulse differs and the late part's level wobbles by a few tenths of a dB (a
    faded-in start costs 5 to 28 dB). */
struct Stretch
{
    double start, length, toleranceDb;
};
constexpr Stretch stretches[] = { { 0.0, 0.005, 0.1 }, { 0.005, 0.045, 0.1 }, { 0.05, 0.25, 1.0 }, { 0.3, 0.7, 1.0 } };

/** Checks every stretch of `response` against `reference`. */
void expectSameLevels (const juce::AudioBuffer<float>& response, const juce::AudioBuffer<float>& reference,
                       const std::string& what)
{
    for (int ch = 0; ch < 2; ++ch)
        for (const auto& s : stretches)
            EXPECT_NEAR (energyDb (response, ch, s.start, s.length), energyDb (reference, ch, s.start, s.length), s.toleranceDb)
                << what << ", channel " << ch << ", from " << s.start << " s";
}

TEST (RenderSettling, ResponseDoesNotDependOnTheSettlingTimeBeyondTheShortest)
{
    const auto reference = defaultRoomResponse (shortestSettleSeconds, 512);
    const auto referenceRoom = measureRoom (reference, sampleRate);
    for (const double settle : { 0.1, 0.5, 2.0 })
    {
        const auto response = defaultRoomResponse (settle, 512);
        const auto room = measureRoom (response, sampleRate);
        // The fade-in made the EDT 28 % shorter; the modulation moves it by 2 % at most.
        EXPECT_NEAR (room.rt60(), referenceRoom.rt60(), 0.03 * referenceRoom.rt60()) << "settle " << settle;
        EXPECT_NEAR (room.edt(), referenceRoom.edt(), 0.03 * referenceRoom.edt()) << "settle " << settle;
        expectSameLevels (response, reference, "settle " + std::to_string (settle));
    }
}

TEST (RenderSettling, ResponseStartsAtFullLevelAtEveryBlockSize)
{
    const auto reference = defaultRoomResponse (impulseResponseSettings().settleSeconds, 512);
    for (const int block : { 1, 64, 8192 })
        expectSameLevels (defaultRoomResponse (impulseResponseSettings().settleSeconds, block), reference,
                          "block " + std::to_string (block));
}
} // namespace
