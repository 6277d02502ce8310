#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours shared by the editor's look-and-feels and its artwork.
namespace auralith::gui
{
/** The knob discs' blue. */
inline juce::Colour knobBlue() { return juce::Colour::fromString ("FF004aad"); }

/** The unfilled part of a horizontal slider's track. */
inline juce::Colour trackGrey() { return juce::Colour::fromString ("FF8a8a8a"); }
} // namespace auralith::gui
