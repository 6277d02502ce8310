// Measured properties of the rooms: what a listener expects of a small, medium and large room, of a
// longer decay setting, and of a dark room against a bright one.
#include "ParameterIDs.h"
#include "RoomPresets.h"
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
