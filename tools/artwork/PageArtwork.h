#pragma once

#include "TextPainter.h"

namespace artwork
{
/** The Front page: the blue cave, wordmark, title, page switch "Advanced ▸", the FOCUS and COLOR
    panels and the scales around the knobs. */
juce::Image paintFrontPage (const juce::Image& caveScene, const TextPainter& text);

/** The Advanced page: the cave in greys, page switch "◂ Dashboard", the SPACE, HI DAMP, LO DAMP,
    MOD and EQ panels and the scales around the knobs. */
juce::Image paintAdvancedPage (const juce::Image& caveScene, const TextPainter& text);
} // namespace artwork
