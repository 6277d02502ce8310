#include "ParameterTables.h"

#include "ParameterIDs.h"
#include "RoomPresets.h"
#include "RoomSetup.h"

#include <map>

namespace auralith::render
{
namespace
{
namespace ID = auralith::ParamIDs;

/** `text` padded with spaces to `width` characters. */
juce::String column (const juce::String& text, int width)
{
    return text.paddedRight (' ', width) + " ";
}

/** A number with at most `decimals` decimals and no trailing zeros. */
juce::String number (double value, int decimals = 3)
{
    auto text = juce::String (value, decimals);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

/** The unit a parameter's values are given in, for the table (the parameters carry none). */
juce::String unitOf (const juce::String& id)
{
    static const std::map<juce::String, juce::String> units {
        // clang-format off
        { ID::verbAlgo, "preset" },  { ID::focusStrength, "%" }, { ID::focusRecovery, "ms" }, { ID::preDelay, "ms" },
        { ID::decay, "s" },          { ID::diffusion, "%" },     { ID::colorAir, "%" },       { ID::colorWarmth, "%" },
        { ID::roomSize, "%" },       { ID::width, "%" },         { ID::dampingHiFreq, "Hz" }, { ID::dampingHiMult, "factor" },
        { ID::dampingLoFreq, "Hz" }, { ID::dampingLoMult, "factor" }, { ID::modRate, "Hz" }, { ID::modDepth, "%" },
        { ID::eqHiCut, "Hz" },       { ID::eqLoCut, "Hz" },      { ID::earlySend, "gain" },   { ID::earlyLvl, "gain" },
        { ID::lateLvl, "gain" },     { ID::inHiCut, "Hz" },      { ID::inLoCut, "Hz" },       { ID::inputGain, "dB" },
        { ID::mix, "% wet" },        { ID::outputGain, "dB" },   { ID::pageNum, "page" },
        // clang-format on
    };
    const auto found = units.find (id);
    return found != units.end() ? found->second : juce::String();
}
} // namespace

juce::String presetTable()
{
    juce::String table;
    table << column ("index", 5) << column ("name", 16) << column ("size %", 6) << column ("decay s", 7)
          << column ("diffuse %", 9) << column ("pre-delay ms", 12) << "high damping\n";

    int index = 0;
    for (const auto& p : RoomPresets)
    {
        table << column (juce::String (index++), 5) << column (juce::String (p.name.data(), p.name.size()), 16)
              << column (number (100.0 * p.roomSize), 6) << column (number (p.decay), 7)
              << column (number (100.0 * p.diffusion), 9) << column (number (p.preDelay), 12)
              << number (p.dampingHiMult) << " above " << number (p.dampingHiFreq) << " Hz\n";
    }
    return table;
}

juce::String parameterTable (juce::AudioProcessor& processor)
{
    juce::String table;
    // A new instance loads its default room over the declared defaults, so both are shown.
    table << column ("ID", 13) << column ("name", 11) << column ("range", 15) << column ("unit", 7)
          << column ("default", 24) << "new instance\n";

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto valueText = [parameter] (float value) {
            auto text = number (value);
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
                text << " (" << choice->choices[(int) value] << ")";
            return text;
        };

        table << column (parameter->getParameterID(), 13) << column (parameter->getName (64), 11)
              << column (number (range.start) + " .. " + number (range.end), 15)
              << column (unitOf (parameter->getParameterID()), 7)
              << column (valueText (parameter->convertFrom0to1 (parameter->getDefaultValue())), 24)
              << valueText (parameterValue (*parameter)) << "\n";
    }
    return table;
}
} // namespace auralith::render
