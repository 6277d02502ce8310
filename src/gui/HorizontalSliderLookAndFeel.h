#pragma once

#include <JuceHeader.h>

/** Look of the IN, MIX and OUT sliders: a thin grey track, white up to the value, and a white thumb. */
class HorizontalSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HorizontalSliderLookAndFeel();
    ~HorizontalSliderLookAndFeel() override;

    /** Draws the track, its value part and the round thumb. */
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;

    /** 15 for every slider: the thumb's diameter and the track's inset at each end. */
    int getSliderThumbRadius (juce::Slider& slider) override;

    /** The toolkit's standard slider layout. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSliderLookAndFeel)
};
