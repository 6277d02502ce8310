#pragma once

#include <JuceHeader.h>

namespace auralith::gui
{
/** Height of every control label's font, in pixels. */
inline constexpr float labelFontHeight = 18.0f;

/** Makes a typeface from TrueType data, or returns null when the data holds no usable font. */
juce::Typeface::Ptr createEmbeddedTypeface (const void* fontData, size_t fontDataSize);

/** The labels' font: the given typeface at the label height with slightly open spacing, or the
    toolkit's default font at the label height when there is no typeface. */
juce::Font makeLabelFont (juce::Typeface::Ptr typeface);
} // namespace auralith::gui
