/*
 * Builds the two text tables printed by the listing options: one row per room preset and one row
 * per declared parameter. Every cell goes through `column`, which pads it to a fixed width, and
 * numbers go through `number`, which drops trailing zeros. The parameter table takes a live
 * processor, so each parameter's last column is the value that processor holds, found by ID with
 * `findParameter` and read with `parameterValue`.
 */
#include "ParameterTables.h"

#include "ParameterTable.h"
#include "RoomPresets.h"
#include "RoomSetup.h"

namespace auralith::render
{
namespace
{
/** `text` padded with spaces to `width` characters. */
juce::String column (const juce::String& text, int width)
{
    // The padding never truncates, and the added space keeps text that is longer than the width
    // apart from the next cell: column ("index", 5) gives "index ".
    return text.paddedRight (' ', width) + " ";
}

/** A number with at most `decimals` decimals and no trailing zeros. */
juce::String number (double value, int decimals = 3)
{
    auto text = juce::String (value, decimals);
    // Zeros are trimmed only after a decimal point, so "100" keeps its own: 2.500 becomes "2.5",
    // and 3.000 becomes "3." and then "3".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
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
        // The index counts from 0 in RoomPresets order, the same index that reportAllRooms puts
        // into a room setup's preset, and room size and diffusion are scaled from fractions to
        // percent.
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

    for (const auto& p : params::parameters)
    {
        const auto valueText = [&p] (double value) {
            auto text = number (value);
            if (p.choices.count > 0)
            {
                // For a choice parameter the value is used as the index into its names, so 1 shows
                // as "1 (" followed by the second name and ")".
                const auto name = p.choices.names[(std::size_t) value];
                text << " (" << juce::String (name.data(), name.size()) << ")";
            }
            return text;
        };

        // When the processor has no parameter with this ID, the new-instance column stays empty.
        auto* parameter = findParameter (processor, p.id);
        table << column (p.id, 13) << column (p.name, 11) << column (number (p.minimum) + " .. " + number (p.maximum), 15)
              << column (p.unit, 7) << column (valueText (p.defaultValue), 24)
              << (parameter != nullptr ? valueText (parameterValue (*parameter)) : juce::String()) << "\n";
    }
    return table;
}
} // namespace auralith::render
