/*
 * Paints the large knob by sizing a RotaryKnobGeometry from the knob's inner bounds, with the
 * thumb riding on the arc's centre line, and handing it to the shared paintRotaryKnob. The
 * constructor applies the shared knob colours before any drawing.
 */
#include "gui/LargeKnobLookAndFeel.h"
#include "gui/EditorColours.h"
#include "gui/RotaryKnobPainter.h"

LargeKnobLookAndFeel::LargeKnobLookAndFeel()
{
    auralith::gui::setKnobColours (*this);
}

LargeKnobLookAndFeel::~LargeKnobLookAndFeel() = default;

void LargeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                             juce::Slider& slider)
{
    const auto bounds = auralith::gui::knobInnerBounds (x, y, width, height);

    auralith::gui::RotaryKnobGeometry geometry;
    geometry.discColour = auralith::gui::knobBlue();
    // Example: inner bounds of 44 × 44 give radius 20, line width min(8, 10) = 8, arc radius 16,
    // thumb distance 16 and thumb diameter 16. Below a radius of 16, the half-radius line width is
    // smaller than the 8-pixel cap and is used instead.
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.2f;
    geometry.lineWidth = juce::jmin (8.0f, radius * 0.5f);
    // The thumb rides on the arc's centre line and is as wide as two arc strokes.
    geometry.arcRadius = radius - geometry.lineWidth * 0.5f;
    geometry.thumbDistance = geometry.arcRadius;
    geometry.thumbDiameter = geometry.lineWidth * 2.0f;
    geometry.rimThickness = 1.0f;

    auralith::gui::paintRotaryKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle,
                                    slider, geometry);
}

juce::Slider::SliderLayout LargeKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V2::getSliderLayout (slider);
}
