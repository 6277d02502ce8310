#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** The backdrop of both pages: a dark-blue cave of glowing crystals above still water, 1600 × 800,
    opaque. The same seed always gives the same picture. */
juce::Image paintCaveScene (juce::int64 seed);

/** The same picture in greys on black: brightness is kept, colour is dropped and dark tones sink. */
juce::Image toGreysOnBlack (const juce::Image& scene);
} // namespace artwork
