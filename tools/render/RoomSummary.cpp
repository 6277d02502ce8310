#include "RoomSummary.h"

#include <cmath>

namespace auralith::render
{
namespace
{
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
    return juce::String (index).paddedLeft ('0', 2) + "-" + name.toLowerCase().replaceCharacter (' ', '-') + ".png";
}
} // namespace auralith::render
