#include "RoomSetup.h"

#include "OutputFiles.h"
#include "ParameterIDs.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstdlib>

namespace auralith::render
{
namespace
{
// Root element of the processor's saved parameter tree.
constexpr const char* stateRootTag = "PARAMS";
// The largest state file worth reading; real ones are a few kilobytes.
constexpr juce::int64 largestStateFile = 1 << 20;
} // namespace

bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double parsed = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (parsed))
        return false;

    // strtod also reads hexadecimal numbers and "inf"/"nan"; only plain decimals are numbers here.
    if (! trimmed.containsOnly ("0123456789+-.eE"))
        return false;

    value = parsed;
    return true;
}

juce::StringArray presetNames (juce::AudioProcessor& processor)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (findParameter (processor, ParamIDs::verbAlgo)))
        return choice->choices;
    return {};
}

int findPreset (juce::AudioProcessor& processor, const juce::String& nameOrIndex)
{
    const auto names = presetNames (processor);
    const auto wanted = nameOrIndex.trim();

    double index = 0.0;
    if (parseNumber (wanted, index))
        return index >= 0 && index < names.size() && index == std::floor (index) ? (int) index : -1;

    return names.indexOf (wanted, true);
}

juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

float parameterValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

juce::String setParameterValue (juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();
    auto limited = juce::jlimit ((double) range.start, (double) range.end, value);
    juce::String warning;
    if (limited != value)
        warning << parameter.getParameterID() << "=" << value << " is outside " << range.start << ".."
                << range.end << ", using " << limited;

    // A choice takes whole indices only.
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr && limited != std::round (limited))
    {
        limited = std::round (limited);
        if (warning.isEmpty())
            warning << parameter.getParameterID() << "=" << value << " is not a whole number, using " << limited;
    }

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) limited));
    parameter.endChangeGesture();
    return warning;
}

juce::String readStateFile (const juce::File& file, juce::MemoryBlock& state)
{
    const auto path = file.getFullPathName();
    if (auto reason = unreadableReason (file); reason.isNotEmpty())
        return "cannot read the state file " + path + ": " + reason;

    // At most one byte past the limit is read, whatever size the file system reports.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return "cannot read the state file " + path + ": " + in.getStatus().getErrorMessage();
    state.reset();
    in.readIntoMemoryBlock (state, largestStateFile + 1);
    if ((juce::int64) state.getSize() > largestStateFile)
        return "cannot read the state file " + path + ": it is larger than " + juce::String (largestStateFile / 1024)
               + " KB, and saved states are a few kilobytes";

    // The plug-in's own restore decides, with every check it makes on a host's saved state (a value
    // it repairs is reported by the restore itself when the state is applied).
    const auto xml = AuralithAudioProcessor::parseStateBlock (state.getData(), (int) state.getSize());
    if (xml == nullptr || ! xml->hasTagName (stateRootTag))
        return path + " is not an Auralith Reverb state file";
    return {};
}

juce::String applyRoomSetup (AuralithAudioProcessor& processor, const RoomSetup& setup, juce::StringArray& warnings)
{
    // Everything is checked before anything changes, so a mistake leaves the processor as it was.
    juce::MemoryBlock state;
    if (setup.stateFile != juce::File())
        if (auto error = readStateFile (setup.stateFile, state); error.isNotEmpty())
            return error;

    const int presetIndex = setup.preset.isEmpty() ? -1 : findPreset (processor, setup.preset);
    if (setup.preset.isNotEmpty() && presetIndex < 0)
        return "unknown preset '" + setup.preset + "' (--list-presets shows the names)";

    for (const auto& setting : setup.settings)
        if (findParameter (processor, setting.id) == nullptr)
            return "unknown parameter ID '" + setting.id + "' (--list-params shows the IDs)";

    if (! state.isEmpty())
        processor.setStateInformation (state.getData(), (int) state.getSize());

    if (presetIndex >= 0)
    {
        auto& selector = *findParameter (processor, ParamIDs::verbAlgo);
        // Selecting the preset that is already selected changes no parameter, so nothing would
        // reload it; the user asked for the preset's values, so load it directly then.
        if ((int) parameterValue (selector) == presetIndex)
            processor.loadPreset (presetIndex);
        else
            setParameterValue (selector, presetIndex);
    }

    for (const auto& setting : setup.settings)
        if (auto warning = setParameterValue (*findParameter (processor, setting.id), setting.value); warning.isNotEmpty())
            warnings.add (warning);
    return {};
}
} // namespace auralith::render
