#pragma once

#include <JuceHeader.h>

#include <vector>

namespace auralith::render
{
/** The measured decay of one room preset. */
struct RoomSummaryRow
{
    int index = 0;
    juce::String name;
    double decaySetting = 0.0; ///< the preset's "decay" value, in seconds
    double rt60 = 0.0; ///< measured, seconds
    double edt = 0.0; ///< measured, seconds
    double trebleRatio = 0.0; ///< decay time at 4 kHz / decay time at 500 Hz
    juce::String reportFile; ///< name of the room's report picture
};

/** The rows as comma-separated values with a header line. */
juce::String summaryCsv (const std::vector<RoomSummaryRow>& rows);

/** The rows as a Markdown table. */
juce::String summaryMarkdown (const std::vector<RoomSummaryRow>& rows);

/** A file name for a room's report: "07-dark-room-m.png". */
juce::String reportFileName (int index, const juce::String& name);

/** The summary tables --report-all writes beside the reports. */
inline constexpr const char* summaryCsvName = "summary.csv";
inline constexpr const char* summaryMarkdownName = "summary.md";

/** Every file --report-all writes: a report per preset, then the two summaries. */
juce::StringArray reportAllFileNames();
} // namespace auralith::render
