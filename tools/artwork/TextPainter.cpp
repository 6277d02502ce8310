/*
 * Builds outlines from one typeface at a fixed reference size, then scales and moves them so their
 * ink meets the requested size. fillBox derives a letter gap from the natural ink width and passes
 * it to fitToHeight, which calls outline twice and places the result by its own bounds.
 */
#include "TextPainter.h"

namespace artwork
{
namespace
{
// Outlines are first built at this size, then scaled.
constexpr float referenceFontHeight = 100.0f;
} // namespace

TextPainter::TextPainter (juce::Typeface::Ptr face)
    : typeface (std::move (face))
{
}

juce::Path TextPainter::outline (const juce::String& text, float letterGap) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (typeface).withHeight (referenceFontHeight), text, 0.0f, 0.0f);

    // Glyph 0 stays put and glyph i moves right by i gaps, so neighbours end up letterGap apart:
    // with four letters and a gap of 5, the last moves 15.
    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        glyphs.moveRangeOfGlyphs (i, 1, (float) i * letterGap, 0.0f);

    juce::Path path;
    glyphs.createPath (path);
    return path;
}

juce::Path TextPainter::fitToHeight (const juce::String& text, float inkHeight, float letterGap) const
{
    // The gap is wanted in output pixels but is applied before scaling, so it is divided by scale:
    // ink 70 units tall fitted to 14 pixels gives scale 0.2, and a 3-pixel gap becomes 15 units.
    const auto scale = inkHeight / outline (text, 0.0f).getBounds().getHeight();
    auto path = outline (text, letterGap / scale);
    path.applyTransform (juce::AffineTransform::scale (scale));
    return placedAt (path, {});
}

juce::Path TextPainter::fillBox (const juce::String& text, juce::Rectangle<float> box) const
{
    const auto natural = outline (text, 0.0f).getBounds();
    const auto naturalWidth = natural.getWidth() * box.getHeight() / natural.getHeight();
    const auto gaps = (float) juce::jmax (1, text.length() - 1);
    // Spare width is shared among the gaps between characters; when the text is wider than the
    // box, the gap clamps to 0 and centring takes over.
    const auto letterGap = juce::jmax (0.0f, (box.getWidth() - naturalWidth) / gaps);

    return placedCentred (fitToHeight (text, box.getHeight(), letterGap), box.getCentreX(), box.getY());
}

juce::Path placedCentred (juce::Path path, float centreX, float top)
{
    const auto bounds = path.getBounds();
    path.applyTransform (juce::AffineTransform::translation (centreX - bounds.getCentreX(), top - bounds.getY()));
    return path;
}

juce::Path placedAt (juce::Path path, juce::Point<float> topLeft)
{
    const auto bounds = path.getBounds();
    path.applyTransform (juce::AffineTransform::translation (topLeft - bounds.getTopLeft()));
    return path;
}
} // namespace artwork
