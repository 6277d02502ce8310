/*
 * Draws the plain linear sliders in three layers: a full-length track in the background colour,
 * the part from the track's start to the value in the track colour, and a round thumb centred on
 * the value. The colours set in the constructor are read back through findColour, so colours set
 * on a slider itself take precedence. Bar and multi-value styles fall back to the V4 drawing.
 */
#include "gui/HorizontalSliderLookAndFeel.h"
#include "gui/EditorColours.h"

namespace
{
constexpr int thumbSize = 15;
constexpr float trackWidth = 2.0f;

void strokeTrack (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour)
{
    juce::Path track;
    track.startNewSubPath (from);
    track.lineTo (to);
    g.setColour (colour);
    g.strokePath (track, juce::PathStrokeType (trackWidth, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
}
} // namespace

HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setColour (juce::Slider::backgroundColourId, auralith::gui::trackGrey());
    setColour (juce::Slider::trackColourId, juce::Colours::white);
}

HorizontalSliderLookAndFeel::~HorizontalSliderLookAndFeel() = default;

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bars (a plain fill up to the value) and the two- and three-value styles, which the editor does
    // not use, are drawn the toolkit's way.
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue())
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    const bool horizontal = slider.isHorizontal();
    // Vertical sliders start at the bottom and end at the top, so the value part grows upwards
    // just as a horizontal one grows rightwards.
    const juce::Point<float> start = horizontal ? juce::Point<float> (fx, fy + fh * 0.5f)
                                                : juce::Point<float> (fx + fw * 0.5f, fy + fh);
    const juce::Point<float> end = horizontal ? juce::Point<float> (fx + fw, fy + fh * 0.5f)
                                              : juce::Point<float> (fx + fw * 0.5f, fy);
    // sliderPos is already a pixel coordinate along the slider's axis. For example, a horizontal
    // slider at x 0 with width 290 and sliderPos 145 fills from 0 to 145 at mid-height.
    const juce::Point<float> valuePoint = horizontal ? juce::Point<float> (sliderPos, fy + fh * 0.5f)
                                                     : juce::Point<float> (fx + fw * 0.5f, sliderPos);

    // The background is stroked first so the value part is drawn over it.
    strokeTrack (g, start, end, slider.findColour (juce::Slider::backgroundColourId));
    strokeTrack (g, start, valuePoint, slider.findColour (juce::Slider::trackColourId));

    // The thumb "radius" is used as the diameter here, so every thumb is 15 pixels across.
    const auto thumbDiameter = (float) getSliderThumbRadius (slider);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre (valuePoint));
}

int HorizontalSliderLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return thumbSize;
}

juce::Slider::SliderLayout HorizontalSliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V2::getSliderLayout (slider);
}
