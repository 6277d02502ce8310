#pragma once

#include <JuceHeader.h>

namespace auralith::render
{
/** The presets as a text table: index, name and the main room values. */
juce::String presetTable();

/** The parameters as a text table: ID, display name, range and default, in host order. */
juce::String parameterTable (juce::AudioProcessor& processor);
} // namespace auralith::render
