// The late reverb dies away at every setting: short rooms with the longest decays, every room, and
// the extremes of the parameters that shape the tank. A feedback loop with a gain above 1 at any
// frequency would make the tail grow instead, however slowly.
#include "ProcessorTestSupport.h"

#include <vector>

namespace
{
using proctest::PreparedProcessor;

/** A parameter set to a point of its whole range (0: lowest, 1: highest). */
struct Setting
{
    const char* id;
    float normalised;
};

struct StabilityCase
{
    const char* name;
    int room;
    std::vector<Setting> settings;
    double sampleRate = 48000.0;
};

constexpr float lowest = 0.0f, highest = 1.0f;

/** Peak and RMS of each second of output after a burst of noise, until it stays below `floorDb`. */
struct SecondLevels
{
    std::vector<float> rms, peak;
};

SecondLevels levelsAfterBurst (PreparedProcessor& p, double maxSeconds, float floorDb)
{
    auto burst = proctest::noise (2, (int) (0.25 * p.sampleRate), 0.5f);
    p.process (burst);

    const float floorGain = juce::Decibels::decibelsToGain (floorDb);
    const int second = (int) p.sampleRate;
    SecondLevels levels;
    for (int s = 0; s < (int) maxSeconds; ++s)
    {
        auto audio = p.processSilence (second);
        levels.rms.push_back (proctest::rms (audio, 0, second));
        levels.peak.push_back (audio.getMagnitude (0, second));
        if (levels.peak.back() < floorGain)
            break;
    }
    return levels;
}

std::vector<StabilityCase> stabilityCases()
{
    // The smallest room with the longest decay is the most demanding loop; the others vary what
    // else sits in or around the tank.
    const Setting small { "roomSize", lowest }, longest { "decay", highest };
    std::vector<StabilityCase> cases = {
        { "smallest, longest", 1, { small, longest } },
        { "largest, longest", 1, { { "roomSize", highest }, longest } },
        { "smallest, longest, no diffusion", 1, { small, longest, { "diffusion", lowest } } },
        { "smallest, longest, full diffusion", 1, { small, longest, { "diffusion", highest } } },
        { "smallest, longest, damping off", 1, { small, longest, { "dampingHiMult", lowest }, { "dampingLoMult", lowest } } },
        { "smallest, longest, full damping", 1, { small, longest, { "dampingHiMult", highest }, { "dampingLoMult", highest } } },
        { "smallest, longest, damping corners low", 1, { small, longest, { "dampingHiFreq", lowest }, { "dampingLoFreq", lowest } } },
        { "smallest, longest, damping corners high", 1, { small, longest, { "dampingHiFreq", highest }, { "dampingLoFreq", highest } } },
        { "smallest, longest, no modulation", 1, { small, longest, { "modDepth", lowest }, { "modRate", lowest } } },
        { "smallest, longest, deepest slow modulation", 1, { small, longest, { "modDepth", highest }, { "modRate", lowest } } },
        { "smallest, longest, deepest fast modulation", 1, { small, longest, { "modDepth", highest }, { "modRate", highest } } },
        { "smallest, longest, 22050 Hz", 1, { small, longest }, 22050.0 },
        { "smallest, longest, 192000 Hz", 1, { small, longest }, 192000.0 },
    };
    for (int room = 0; room < 21; ++room)
        cases.push_back ({ "room at smallest size, longest decay", room, { small, longest } });
    return cases;
}

TEST (Stability, TheTailDiesAwayAtEverySetting)
{
    constexpr double maxSeconds = 40.0;
    constexpr float floorDb = -90.0f;
    for (const auto& c : stabilityCases())
    {
        PreparedProcessor p (c.sampleRate, 512);
        p.set ("verbAlgo", (float) c.room);
        for (const auto& s : c.settings)
            p.processor.valueTreeState.getParameter (s.id)->setValueNotifyingHost (s.normalised);
        SCOPED_TRACE (juce::String::formatted ("%s: room %d, size %.0f %%, decay %.2f s, %.0f Hz", c.name, c.room,
                                               p.get ("roomSize"), p.get ("decay"), c.sampleRate)
                          .toStdString());

        const auto levels = levelsAfterBurst (p, maxSeconds, floorDb);
        const auto n = levels.rms.size();

        // It falls below -90 dBFS within the time allowed ...
        EXPECT_LT (levels.peak.back(), juce::Decibels::decibelsToGain (floorDb)) << "after " << n << " s";
        // ... and on the way there every second carries less energy than the second two before it.
        size_t firstRise = n;
        for (size_t s = 2; s < n && firstRise == n; ++s)
            if (! (levels.rms[s] < levels.rms[s - 2]))
                firstRise = s;
        EXPECT_EQ (firstRise, n) << "second " << firstRise << " of the tail is not quieter than second " << firstRise - 2;
    }
}
} // namespace
