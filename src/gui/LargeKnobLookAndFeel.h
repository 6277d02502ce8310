#pragma once

#include <JuceHeader.h>

/** Look of the large Decay knob: a blue disc with a white rim and a white thumb on an invisible arc. */
class LargeKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LargeKnobLookAndFeel();
    ~LargeKnobLookAndFeel() override;

    /** Draws the disc, the (transparent) arcs, the thumb and the rim. */
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** The toolkit's standard slider layout. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LargeKnobLookAndFeel)
};
