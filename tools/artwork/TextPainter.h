#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** Turns lines of text into outlines of one TrueType typeface, sized by their ink (not by the font's
    nominal height), so that each text lands exactly in the box the layout gives it. */
class TextPainter
{
public:
    explicit TextPainter (juce::Typeface::Ptr typeface);

    /** Outline whose ink is inkHeight tall, with letterGap extra pixels between letters; its ink's
        top-left corner is at (0, 0). */
    juce::Path fitToHeight (const juce::String& text, float inkHeight, float letterGap) const;

    /** Outline that fills the box: ink as tall as the box, letters spaced out to its width (or
        centred in it when the text is naturally wider). */
    juce::Path fillBox (const juce::String& text, juce::Rectangle<float> box) const;

private:
    juce::Path outline (const juce::String& text, float letterGap) const;

    juce::Typeface::Ptr typeface;
};

/** Moves a path so that its bounds are centred horizontally on centreX with their top at top. */
juce::Path placedCentred (juce::Path path, float centreX, float top);

/** Moves a path so that its bounds' top-left corner is at the given point. */
juce::Path placedAt (juce::Path path, juce::Point<float> topLeft);
} // namespace artwork
