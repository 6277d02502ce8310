/*
 * Formats measured room rows as CSV and Markdown tables and names the files --report-all writes.
 * Both tables print a non-finite measurement as "n/a"; the CSV gives measured values three
 * decimals, the Markdown two.
 */
#include "RoomSummary.h"

#include "RoomPresets.h"

#include <cmath>

namespace auralith::render
{
namespace
{
// Decimal text with `decimals` places, or "n/a" for NaN or infinity so a failed measurement still
// fills its column.
juce::String measured (double value, int decimals = 2)
{
    return std::isfinite (value) ? juce::String (value, decimals) : juce::String ("n/a");
}
} // namespace

juce::String summaryCsv (const std::vector<RoomSummaryRow>& rows)
{
    juce::String csv ("index,room,decay_setting_s,rt60_s,edt_s,t60_4k_over_500,report\n");
    for (const auto& r : rows)
        csv << r.index << "," << r.name << "," << measured (r.decaySetting) << "," << measured (r.rt60, 3) << ","
            << measured (r.edt, 3) << "," << measured (r.trebleRatio, 3) << "," << r.reportFile << "\n";
    return csv;
}

juce::String summaryMarkdown (const std::vector<RoomSummaryRow>& rows)
{
    juce::String md ("| # | Room | Decay setting (s) | RT60 (s) | EDT (s) | T60 4 kHz / 500 Hz |\n"
                     "|---:|---|---:|---:|---:|---:|\n");
    for (const auto& r : rows)
        md << "| " << r.index << " | " << r.name << " | " << measured (r.decaySetting) << " | " << measured (r.rt60)
           << " | " << measured (r.edt) << " | " << measured (r.trebleRatio) << " |\n";
    return md;
}

juce::String reportFileName (int index, const juce::String& name)
{
    // The index is padded to at least two digits (3 gives "03", 123 stays "123"); only spaces in
    // the name become hyphens.
    return juce::String (index).paddedLeft ('0', 2) + "-" + name.toLowerCase().replaceCharacter (' ', '-') + ".png";
}
juce::StringArray reportAllFileNames()
{
    juce::StringArray names;
    int index = 0;
    // Indices count from zero in RoomPresets order; each name is copied by pointer and length, so
    // it needs no terminating null.
    for (const auto& preset : auralith::RoomPresets)
        names.add (reportFileName (index++, juce::String (preset.name.data(), preset.name.size())));
    names.add (summaryCsvName);
    names.add (summaryMarkdownName);
    return names;
}
} // namespace auralith::render
