/*
 * Builds the two page backgrounds over the cave scene. paintPage copies a background, draws a
 * shadowed dot scale under each knob listed in the layout, then draws every panel frame with its
 * heading and divider over those seats. The front page starts from the coloured scene and adds the
 * title block and the link to the advanced page. The advanced page starts from toGreysOnBlack's
 * version and adds only the link back. All text arrives as paths from TextPainter's fitting calls,
 * placed with placedAt or placedCentred, and is filled like any other shape.
 */
#include "PageArtwork.h"

#include "CaveScene.h"
#include "gui/EditorColours.h"
#include "gui/EditorLayout.h"

namespace artwork
{
namespace
{
namespace L = auralith::gui::layout;
using juce::Rectangle;

// Panels: outer edges of their 3-pixel white outline.
constexpr float panelOutline = 3.0f;
constexpr float panelCorner = 22.0f;
constexpr float headingInkHeight = 21.0f;
constexpr float headingLetterGap = 5.0f;
// For a panel whose top is at 188, the heading ink spans 215–236 and the divider lies at 256.
constexpr float headingTopInset = 27.0f; // from the panel's outer top edge to the heading's ink
constexpr float dividerGap = 20.0f; // from the heading's ink to the line beneath it

// One frame: its heading text and outer rectangle, given as x, y, width and height.
struct Panel
{
    const char* heading;
    Rectangle<float> outer;
};

const Panel frontPanels[] = {
    { "FOCUS", { 136.0f, 188.0f, 238.0f, 479.0f } },
    { "COLOR", { 1226.0f, 188.0f, 238.0f, 479.0f } },
};

const Panel advancedPanels[] = {
    { "SPACE", { 135.0f, 119.0f, 238.0f, 600.0f } },
    { "HI DAMP", { 408.0f, 119.0f, 238.0f, 600.0f } },
    { "LO DAMP", { 680.0f, 119.0f, 238.0f, 600.0f } },
    { "MOD", { 953.0f, 119.0f, 238.0f, 600.0f } },
    { "EQ", { 1225.0f, 119.0f, 238.0f, 600.0f } },
};

// Where the texts of the page tops sit.
const Rectangle<float> logoBox { 30.0f, 40.0f, 20.0f, 28.0f };
constexpr float wordmarkLeft = 64.0f, wordmarkTop = 42.0f, wordmarkInkHeight = 24.0f, wordmarkLetterGap = 9.0f;
const Rectangle<float> titleBox { 484.0f, 32.0f, 631.0f, 64.0f };
constexpr float subtitleTop = 114.0f, subtitleInkHeight = 15.0f, subtitleLetterGap = 9.0f;
const Rectangle<float> advancedLinkBox { 1326.0f, 41.0f, 245.0f, 26.0f };
const Rectangle<float> dashboardLinkBox { 28.0f, 41.0f, 261.0f, 26.0f };

void paintPanel (juce::Graphics& g, const TextPainter& text, const Panel& panel)
{
    // Strokes are centred on their path. Pulling the outline in by half its width puts the 3 px
    // line's outer edge on panel.outer.
    const auto outline = panel.outer.reduced (panelOutline * 0.5f);

    // The panel darkens its backdrop: 50% black at the top easing to 32% at the bottom.
    juce::ColourGradient shade (juce::Colours::black.withAlpha (0.5f), panel.outer.getTopLeft(),
                                juce::Colours::black.withAlpha (0.32f), panel.outer.getBottomLeft(), false);
    g.setGradientFill (shade);
    g.fillRoundedRectangle (outline, panelCorner);

    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (outline, panelCorner, panelOutline);

    const auto headingTop = panel.outer.getY() + headingTopInset;
    g.fillPath (placedCentred (text.fitToHeight (panel.heading, headingInkHeight, headingLetterGap),
                               panel.outer.getCentreX(), headingTop));

    const auto dividerY = headingTop + headingInkHeight + dividerGap;
    // A 1.5 px line inset 24 px on each side, fading from 45% white at its middle to nothing at
    // both ends.
    juce::ColourGradient divider (juce::Colours::white.withAlpha (0.0f), { panel.outer.getX() + 24.0f, dividerY },
                                  juce::Colours::white.withAlpha (0.0f), { panel.outer.getRight() - 24.0f, dividerY },
                                  false);
    divider.addColour (0.5, juce::Colours::white.withAlpha (0.45f));
    g.setGradientFill (divider);
    g.fillRect (panel.outer.getX() + 24.0f, dividerY, panel.outer.getWidth() - 48.0f, 1.5f);
}

/** A soft shadow under a knob and a scale of dots around it, over the knob's travel (clockwise
    from 1.2π to 2.8π, measured from straight up). */
void paintKnobSeat (juce::Graphics& g, L::DesignRect knob)
{
    const juce::Point<float> centre { knob.centreX(), knob.centreY() };
    const auto radius = knob.w * 0.5f;
    // Knobs wider than 200 px get larger dots set further out: 18 px beyond the rim instead of 11.
    const bool large = knob.w > 200.0f;

    // The shadow is shifted 5 px down and fades out at 1.4 × the radius, matching the 2.8 × radius
    // ellipse.
    juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.6f), centre.translated (0.0f, 5.0f),
                                 juce::Colours::black.withAlpha (0.0f), centre.translated (radius * 1.4f, 5.0f), true);
    shadow.addColour (0.62, juce::Colours::black.withAlpha (0.45f));
    g.setGradientFill (shadow);
    g.fillEllipse (Rectangle<float> (radius * 2.8f, radius * 2.8f).withCentre (centre.translated (0.0f, 5.0f)));

    constexpr int ticks = 11;
    const auto tickRadius = radius + (large ? 18.0f : 11.0f);
    // getPointOnCircumference measures clockwise from straight up. The 11 dots run 288° from lower
    // left (216°), over the top, to lower right (504°, which is 144°), 28.8° apart.
    const auto start = 1.2f * juce::MathConstants<float>::pi, end = 2.8f * juce::MathConstants<float>::pi;

    for (int i = 0; i < ticks; ++i)
    {
        const auto angle = start + (end - start) * (float) i / (float) (ticks - 1);
        const auto point = centre.getPointOnCircumference (tickRadius, angle);
        const bool endTick = i == 0 || i == ticks - 1;
        // The two end dots are 35% larger and brighter. On a large knob they are 6.21 px.
        const auto size = (large ? 4.6f : 3.4f) * (endTick ? 1.35f : 1.0f);
        g.setColour (juce::Colours::white.withAlpha (endTick ? 0.8f : 0.42f));
        g.fillEllipse (Rectangle<float> (size, size).withCentre (point));
    }
}

/** A page-switch text with a triangle pointing towards the other page, centred in its box. */
void paintPageLink (juce::Graphics& g, const TextPainter& text, const juce::String& label, Rectangle<float> box,
                    bool arrowAfter)
{
    constexpr float triangleWidth = 15.0f, triangleHeight = 20.0f, arrowGap = 16.0f, letterGap = 3.0f;

    auto textPath = text.fitToHeight (label, box.getHeight(), letterGap);
    // Text, gap and triangle form one group centred in the box. For example, 100 px of text gives
    // a 131 px group. In the advanced link's box, centred at 1448.5, the group starts at 1383 and
    // its triangle at 1499.
    const auto groupWidth = textPath.getBounds().getWidth() + arrowGap + triangleWidth;
    const auto left = box.getCentreX() - groupWidth * 0.5f;
    const auto textLeft = arrowAfter ? left : left + triangleWidth + arrowGap;
    const auto arrowLeft = arrowAfter ? left + groupWidth - triangleWidth : left;
    const auto arrowTop = box.getCentreY() - triangleHeight * 0.5f;

    juce::Path arrow;
    // The triangle points right when it follows the text, and left when it leads.
    if (arrowAfter)
        arrow.addTriangle (arrowLeft, arrowTop, arrowLeft + triangleWidth, box.getCentreY(), arrowLeft,
                           arrowTop + triangleHeight);
    else
        arrow.addTriangle (arrowLeft + triangleWidth, arrowTop, arrowLeft, box.getCentreY(),
                           arrowLeft + triangleWidth, arrowTop + triangleHeight);

    g.setColour (juce::Colours::white);
    g.fillPath (placedAt (textPath, { textLeft, box.getY() }));
    g.fillPath (arrow);
}

void paintTitle (juce::Graphics& g, const TextPainter& text)
{
    const auto glow = auralith::gui::knobBlue().brighter (0.6f);

    // The maker's mark, a cut gem, and its name.
    juce::Path gem;
    // A diamond whose widest line is 30% down the logo box. The girdle and the vertical axis are
    // added as open subpaths, which enclose no area, so they appear only in the stroke.
    gem.startNewSubPath (logoBox.getCentreX(), logoBox.getY());
    gem.lineTo (logoBox.getRight(), logoBox.getY() + logoBox.getHeight() * 0.3f);
    gem.lineTo (logoBox.getCentreX(), logoBox.getBottom());
    gem.lineTo (logoBox.getX(), logoBox.getY() + logoBox.getHeight() * 0.3f);
    gem.closeSubPath();
    gem.startNewSubPath (logoBox.getX(), logoBox.getY() + logoBox.getHeight() * 0.3f);
    gem.lineTo (logoBox.getRight(), logoBox.getY() + logoBox.getHeight() * 0.3f);
    gem.startNewSubPath (logoBox.getCentreX(), logoBox.getY());
    gem.lineTo (logoBox.getCentreX(), logoBox.getBottom());
    g.setColour (glow.withAlpha (0.55f));
    g.fillPath (gem);
    g.setColour (juce::Colours::white);
    g.strokePath (gem, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered));

    const auto wordmark = placedAt (text.fitToHeight ("ORVANE", wordmarkInkHeight, wordmarkLetterGap),
                                    { wordmarkLeft, wordmarkTop });
    g.fillPath (wordmark);
    // The 1 px stroke over the fill thickens the wordmark's letters.
    g.strokePath (wordmark, juce::PathStrokeType (1.0f));

    // Outlined capitals with a blue glow behind them.
    const auto title = text.fillBox ("AURALITH", titleBox);
    juce::DropShadow (glow.withAlpha (0.85f), 22, {}).drawForPath (g, title);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillPath (title);
    g.setColour (juce::Colours::white);
    g.strokePath (title, juce::PathStrokeType (2.6f, juce::PathStrokeType::mitered));

    g.setColour (juce::Colours::white.withAlpha (0.88f));
    g.fillPath (placedCentred (text.fitToHeight ("ROOM REVERB", subtitleInkHeight, subtitleLetterGap),
                               titleBox.getCentreX(), subtitleTop));
}

juce::Image paintPage (const juce::Image& background, const TextPainter& text, const Panel* panels, size_t numPanels,
                       const L::DesignRect* knobs, size_t numKnobs)
{
    // Drawing on a copy leaves the given background untouched, so one scene can back both pages.
    auto page = background.createCopy();
    juce::Graphics g (page);

    // Knob seats go first, so the panels' translucent shading falls over any seat inside a panel.
    for (size_t i = 0; i < numKnobs; ++i)
        paintKnobSeat (g, knobs[i]);

    for (size_t i = 0; i < numPanels; ++i)
        paintPanel (g, text, panels[i]);

    return page;
}
} // namespace

juce::Image paintFrontPage (const juce::Image& caveScene, const TextPainter& text)
{
    // The front page keeps the coloured scene; the title and page link are drawn over the panels.
    auto page = paintPage (caveScene, text, frontPanels, std::size (frontPanels), L::frontKnobs,
                           std::size (L::frontKnobs));
    juce::Graphics g (page);
    paintTitle (g, text);
    paintPageLink (g, text, "Advanced", advancedLinkBox, true);
    return page;
}

juce::Image paintAdvancedPage (const juce::Image& caveScene, const TextPainter& text)
{
    // The advanced page uses the grey version of the scene and has no title block.
    auto page = paintPage (toGreysOnBlack (caveScene), text, advancedPanels, std::size (advancedPanels),
                           L::advancedKnobs, std::size (L::advancedKnobs));
    juce::Graphics g (page);
    paintPageLink (g, text, "Dashboard", dashboardLinkBox, false);
    return page;
}
} // namespace artwork
