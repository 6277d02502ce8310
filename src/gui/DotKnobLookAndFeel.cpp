/*
 * Paints the small knobs by filling a RotaryKnobGeometry from the knob's bounds and the class's
 * fixed ratios, then handing it to the shared paintRotaryKnob, so disc, arc, dot and rim all scale
 * with the knob's size. The constructor applies the shared knob colours before any drawing.
 */
#include "gui/DotKnobLookAndFeel.h"
#include "gui/EditorColours.h"
#include "gui/RotaryKnobPainter.h"

DotKnobLookAndFeel::DotKnobLookAndFeel()
    : knobColour (auralith::gui::knobBlue())
{
    auralith::gui::setKnobColours (*this);
}

DotKnobLookAndFeel::~DotKnobLookAndFeel() = default;

void DotKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    const auto bounds = auralith::gui::knobInnerBounds (x, y, width, height);
    const auto w = (float) width;

    auralith::gui::RotaryKnobGeometry geometry;
    geometry.discColour = knobColour;
    // Example: inner bounds of 40 × 40 give radius 16 and line width min(8, 8) = 8. The arc inset
    // and dot size use the full width, so with width 50 the arc radius is 16 − 5 = 11 and the dot
    // is 10 across.
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.5f;
    geometry.lineWidth = juce::jmin (8.0f, radius * 0.5f);
    geometry.arcRadius = radius - arcInsetRatio * w;
    // The dot sits one pixel outside the reference radius, near the disc's edge.
    geometry.thumbDistance = radius + 1.0f;
    geometry.thumbDiameter = dotSizeRatio * w;
    geometry.rimThickness = outlineThickness;

    auralith::gui::paintRotaryKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                                    slider, geometry);
}

juce::Slider::SliderLayout DotKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V2::getSliderLayout (slider);
}
