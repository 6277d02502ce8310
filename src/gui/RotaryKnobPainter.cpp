/*
 * Shared drawing for rotary knobs: setKnobColours gives a look-and-feel a white thumb and
 * transparent arcs, and paintRotaryKnob draws one knob from a RotaryKnobGeometry supplied by its
 * caller. The value's angle places both the value arc's end and the thumb. Painting goes disc,
 * arcs, thumb, then rim, so the rim lies on top.
 */
#include "gui/RotaryKnobPainter.h"

namespace auralith::gui
{
namespace
{
constexpr float knobInset = 10.0f;

// The toolkit measures rotary angles clockwise from straight up; y grows downwards.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float distance, float angle)
{
    // Subtracting a quarter turn maps to the cos/sin convention: angle 0 gives (centre.x, centre.y
    // − distance), straight up, and angle π/2 gives a point to the right.
    const auto a = angle - juce::MathConstants<float>::halfPi;
    return { centre.x + distance * std::cos (a), centre.y + distance * std::sin (a) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float arcRadius, float fromAngle, float toAngle,
                float lineWidth, juce::Colour colour)
{
    juce::Path arc;
    // The final true starts a new subpath, so each call strokes a separate arc, and the rounded
    // caps reach half a line width past the end angles.
    arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, fromAngle, toAngle, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
}
} // namespace

void setKnobColours (juce::LookAndFeel& lookAndFeel)
{
    lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    lookAndFeel.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
    lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
}

juce::Rectangle<float> knobInnerBounds (int x, int y, int width, int height)
{
    return juce::Rectangle<int> (x, y, width, height).toFloat().reduced (knobInset);
}

void paintRotaryKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider,
                      const RotaryKnobGeometry& geometry)
{
    // The disc and the rim are placed at (1, 1) in the component, whatever the drawing area.
    const juce::Rectangle<float> disc (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    g.setColour (geometry.discColour);
    g.fillEllipse (disc);

    const auto centre = knobInnerBounds (x, y, width, height).getCentre();
    // sliderPos is a proportion from 0 to 1: with a start of −2.4 and an end of 2.4 radians, 0.5
    // gives angle 0, the thumb straight up.
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    strokeArc (g, centre, geometry.arcRadius, rotaryStartAngle, rotaryEndAngle, geometry.lineWidth,
               slider.findColour (juce::Slider::rotarySliderOutlineColourId));

    if (slider.isEnabled())
        strokeArc (g, centre, geometry.arcRadius, rotaryStartAngle, toAngle, geometry.lineWidth,
                   slider.findColour (juce::Slider::rotarySliderFillColourId));

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (geometry.thumbDiameter, geometry.thumbDiameter)
                       .withCentre (pointOnCircle (centre, geometry.thumbDistance, toAngle)));

    g.setColour (juce::Colours::white);
    g.drawEllipse (disc, geometry.rimThickness);
}
} // namespace auralith::gui
