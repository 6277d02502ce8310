/*
 * Renders and measures the impulse response of a room setup for the report tool. measureRoomSetup
 * builds a fresh processor and applies the setup through applyRoomSetup. It then renders the
 * impulse response offline with impulseResponseSettings, measures it, and fills in the title and
 * settings lines. drawReport later turns the stored RoomResponse into a picture. The processor
 * exists only inside measureRoomSetup, so everything the report needs is kept in RoomResponse.
 */
#include "RoomResponse.h"

#include "OfflineRenderer.h"
#include "ParameterIDs.h"
#include "PluginProcessor.h"

namespace auralith::render
{
namespace
{
namespace ID = auralith::ParamIDs;
constexpr float impulseTailThresholdDb = -150.0f;
constexpr double impulseTailLimitSeconds = 30.0;
constexpr int impulseBlockSize = 512;

/** A parameter's value as text with the given decimals. */
juce::String valueOf (juce::AudioProcessor& processor, const char* id, int decimals = 0)
{
    // A missing parameter shows as "?", so the description is still built when an ID is not found.
    const auto* parameter = findParameter (processor, id);
    return parameter != nullptr ? juce::String (parameterValue (*parameter), decimals) : juce::String ("?");
}
} // namespace

RenderSettings impulseResponseSettings()
{
    return { impulseBlockSize, impulseTailLimitSeconds, impulseTailThresholdDb };
}

juce::StringArray describeRoom (juce::AudioProcessor& p)
{
    return {
        // clang-format off
        "decay " + valueOf (p, ID::decay, 2) + " s,  size " + valueOf (p, ID::roomSize) + " %,  diffusion "
            + valueOf (p, ID::diffusion) + " %,  pre-delay " + valueOf (p, ID::preDelay) + " ms,  width "
            + valueOf (p, ID::width) + " %,  modulation " + valueOf (p, ID::modRate, 2) + " Hz / "
            + valueOf (p, ID::modDepth) + " %,  mix " + valueOf (p, ID::mix) + " %",
        "high damping " + valueOf (p, ID::dampingHiMult, 2) + " above " + valueOf (p, ID::dampingHiFreq)
            + " Hz,  low damping " + valueOf (p, ID::dampingLoMult, 2) + " below " + valueOf (p, ID::dampingLoFreq)
            + " Hz,  input cuts " + valueOf (p, ID::inLoCut) + " - " + valueOf (p, ID::inHiCut) + " Hz,  wet cuts "
            + valueOf (p, ID::eqLoCut) + " - " + valueOf (p, ID::eqHiCut) + " Hz,  ER send / ER / late "
            // clang-format on
            + valueOf (p, ID::earlySend, 2) + " / " + valueOf (p, ID::earlyLvl, 2) + " / " + valueOf (p, ID::lateLvl, 2),
    };
}

juce::String measureRoomSetup (const RoomSetup& setup, double sampleRate, RoomResponse& result,
                               juce::StringArray& warnings)
{
    AuralithAudioProcessor processor;
    // A setup error returns before any rendering and leaves result untouched.
    if (auto error = applyRoomSetup (processor, setup, warnings); error.isNotEmpty())
        return error;

    result.response = OfflineRenderer (processor).renderImpulseResponse (sampleRate, impulseResponseSettings());
    result.measurement = measureRoom (result.response, sampleRate);

    const auto names = presetNames (processor);
    const auto* selector = findParameter (processor, ID::verbAlgo);
    // The selector's value is used as an index into the preset names; StringArray's operator[]
    // gives an empty string for an index out of range.
    result.text.title = names[(int) parameterValue (*selector)];
    // A state file or any explicit setting marks the title as changed, even if the values match
    // the preset.
    if (setup.stateFile != juce::File() || ! setup.settings.empty())
        result.text.title << " (changed settings)";
    result.text.settings = describeRoom (processor);
    return {};
}

juce::Image drawReport (const RoomResponse& room)
{
    // The spectrogram is not stored; it is computed here with the sample rate kept in the
    // measurement.
    const auto spectrogram = computeSpectrogram (room.response, room.measurement.sampleRate, spectrogramSeconds);
    return drawRoomReport (room.response, room.measurement, spectrogram, room.text, reportTypeface());
}
} // namespace auralith::render
