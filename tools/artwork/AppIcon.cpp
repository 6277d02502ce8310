#include "AppIcon.h"

#include "gui/EditorColours.h"

namespace artwork
{
namespace
{
// Proportions of the icon's side; the icon theme's own icons leave a narrow transparent margin.
constexpr float margin = 0.06f;
constexpr float cornerRadius = 0.2f;
constexpr float rimWidth = 0.02f;
constexpr float letterInkHeight = 0.46f;
constexpr float letterOutline = 0.012f;
constexpr float glowRadius = 0.07f;

// The part of the 1600 × 800 cave shown through the icon: the central crystals and their reflection.
const juce::Rectangle<int> caveWindow { 530, 170, 540, 540 };
} // namespace

juce::Image paintAppIcon (const juce::Image& caveScene, const TextPainter& text, int size)
{
    const auto side = (float) size;
    juce::Image icon (juce::Image::ARGB, size, size, true);
    juce::Graphics g (icon);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto tile = juce::Rectangle<float> (side, side).reduced (side * margin);
    juce::Path tileShape;
    tileShape.addRoundedRectangle (tile, side * cornerRadius);

    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (tileShape);
        g.drawImage (caveScene, tile.getX(), tile.getY(), tile.getWidth(), tile.getHeight(), caveWindow.getX(),
                     caveWindow.getY(), caveWindow.getWidth(), caveWindow.getHeight());
    }

    // The rim sits inside the tile so that the transparent margin stays clear.
    const auto rimThickness = juce::jmax (1.0f, side * rimWidth);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.drawRoundedRectangle (tile.reduced (rimThickness * 0.5f), side * cornerRadius - rimThickness * 0.5f, rimThickness);

    // The letter as the title draws it: a blue glow, a faint fill and a white outline.
    const auto glow = auralith::gui::knobBlue().brighter (0.6f);
    auto letter = text.fitToHeight ("A", side * letterInkHeight, 0.0f);
    letter = placedCentred (letter, tile.getCentreX(), tile.getCentreY() - letter.getBounds().getHeight() * 0.5f);
    juce::DropShadow (glow.withAlpha (0.9f), juce::jmax (2, juce::roundToInt (side * glowRadius)), {}).drawForPath (g, letter);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillPath (letter);
    g.setColour (juce::Colours::white);
    g.strokePath (letter, juce::PathStrokeType (juce::jmax (1.0f, side * letterOutline), juce::PathStrokeType::mitered));

    return icon;
}
} // namespace artwork
