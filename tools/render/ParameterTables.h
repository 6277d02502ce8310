#pragma once

#include <JuceHeader.h>

namespace auralith::render
{
/** The presets as a text table: index, name and the main room values. */
juce::String presetTable();

/** The parameters as a text table, in host order: ID, display name, range, the declared default
    and the value `processor` holds (for a new instance: its default room's value). */
juce::String parameterTable (juce::AudioProcessor& processor);
} // namespace auralith::render
