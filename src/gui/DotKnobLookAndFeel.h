#pragma once

#include <JuceHeader.h>

/** Look of the small knobs: a blue disc with a thin white rim and a white dot just outside the arc. */
class DotKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DotKnobLookAndFeel();
    ~DotKnobLookAndFeel() override;

    /** Draws the disc, the (transparent) arcs, the dot and the rim. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** The toolkit's standard slider layout. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    juce::Colour knobColour;
    float outlineThickness = 1.0f;
    float arcInsetRatio = 0.1f; // arc radius is pulled in by this fraction of the knob's width
    float dotSizeRatio = 0.2f; // dot diameter as a fraction of the knob's width

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DotKnobLookAndFeel)
};
