#pragma once

#include <JuceHeader.h>

namespace auralith::gui
{
/** Sizes of one rotary knob drawing, worked out by the knob's look-and-feel. */
struct RotaryKnobGeometry
{
    juce::Colour discColour;
    float lineWidth = 0.0f; ///< stroke width of both arcs
    float arcRadius = 0.0f; ///< radius of both arcs
    float thumbDistance = 0.0f; ///< distance of the thumb's centre from the knob's centre
    float thumbDiameter = 0.0f;
    float rimThickness = 0.0f;
};

/** Gives a knob look-and-feel its colours: white thumb, invisible arcs. */
void setKnobColours (juce::LookAndFeel& lookAndFeel);

/** The drawing area of a knob reduced by 10 pixels on every side; the geometry is based on it. */
juce::Rectangle<float> knobInnerBounds (int x, int y, int width, int height);

/** Draws a knob: disc, background arc, value arc (enabled knobs only), thumb and rim. */
void paintRotaryKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider,
                      const RotaryKnobGeometry& geometry);
} // namespace auralith::gui
