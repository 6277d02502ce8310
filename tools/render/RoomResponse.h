#pragma once

#include "OfflineRenderer.h"
#include "RoomAnalysis.h"
#include "RoomReport.h"
#include "RoomSetup.h"

#include <JuceHeader.h>

namespace auralith::render
{
/** The impulse response of a room setup with its measurements and description. */
struct RoomResponse
{
    juce::AudioBuffer<float> response; ///< stereo impulse response
    RoomMeasurement measurement;
    ReportText text; ///< preset name and settings, for the report
};

/** Settings of the impulse-response renders: a tail followed far below the file renders' -90 dBFS,
    so the decay fits never reach the end of the response. */
RenderSettings impulseResponseSettings();

/** Sets up a fresh processor from `setup`, renders its impulse response at `sampleRate` and
    measures it. Returns an error message, empty on success. */
juce::String measureRoomSetup (const RoomSetup& setup, double sampleRate, RoomResponse& result,
                               juce::StringArray& warnings);

/** The report picture of a measured room. */
juce::Image drawReport (const RoomResponse& room);

/** Lines describing the room settings of a processor, for the report's header. */
juce::StringArray describeRoom (juce::AudioProcessor& processor);
} // namespace auralith::render
