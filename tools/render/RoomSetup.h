#pragma once

#include <JuceHeader.h>

#include <vector>

class AuralithAudioProcessor;

namespace auralith::render
{
/** One parameter value asked for on the command line, in the parameter's own units. */
struct ParameterSetting
{
    juce::String id;
    double value = 0.0;
};

/** The room a render uses, applied to a processor in this order: the saved state, then the
    preset, then each setting in turn, all through the parameter objects as a host does. */
struct RoomSetup
{
    juce::File stateFile; ///< saved state block to load first (none when empty)
    juce::String preset; ///< preset name or index (none when empty)
    std::vector<ParameterSetting> settings; ///< parameter values, in command-line order
};

/** Reads a whole decimal number (with optional sign, fraction and exponent); false when `text`
    is anything else or not finite. */
bool parseNumber (const juce::String& text, double& value);

/** The preset names of the "verbAlgo" choice list, in index order. */
juce::StringArray presetNames (juce::AudioProcessor& processor);

/** Index of the preset given by name (any case) or by index, or -1 when there is none. */
int findPreset (juce::AudioProcessor& processor, const juce::String& nameOrIndex);

/** The parameter with the given ID, or nullptr. */
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id);

/** Sets a parameter to `value` in its own units, limited to its range, notifying the host as an
    automation change would. Returns a warning when the value had to be limited, else empty. */
juce::String setParameterValue (juce::RangedAudioParameter& parameter, double value);

/** The parameter's current value in its own units. */
float parameterValue (const juce::RangedAudioParameter& parameter);

/** Applies `setup` to the processor. Returns an error message (empty on success); warnings
    about limited values are added to `warnings`. */
juce::String applyRoomSetup (AuralithAudioProcessor& processor, const RoomSetup& setup, juce::StringArray& warnings);

/** Reads a saved state file and checks that it is one; returns an error message, empty on success. */
juce::String readStateFile (const juce::File& file, juce::MemoryBlock& state);
} // namespace auralith::render
