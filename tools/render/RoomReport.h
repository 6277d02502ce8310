#pragma once

#include "RoomAnalysis.h"
#include "TimeFrequencyAnalysis.h"

#include <JuceHeader.h>

namespace auralith::render
{
/** Seconds of the response the report's spectrogram shows. */
inline constexpr double spectrogramSeconds = 2.0;

/** What the room report shows besides the measurements. */
struct ReportText
{
    juce::String title; ///< preset name (and whether it was changed)
    juce::StringArray settings; ///< lines describing the settings, shown under the title
};

/** Draws the room report: impulse response (left and right), energy decay curve with the RT60 and
    EDT fits, decay time per octave band and a spectrogram of the start of the response. All text
    uses `typeface` (an embedded font, so the picture does not depend on the system's fonts). */
juce::Image drawRoomReport (const juce::AudioBuffer<float>& response, const RoomMeasurement& measurement,
                            const Spectrogram& spectrogram, const ReportText& text, juce::Typeface::Ptr typeface);

/** The typeface of the report's text: the font embedded in the plug-in for its labels. */
juce::Typeface::Ptr reportTypeface();
} // namespace auralith::render
