#pragma once

#include <JuceHeader.h>

/** A slider with the habits of plug-in controls: dragging with Shift held moves the value at a tenth
    of the speed, and so does the mouse wheel with Shift held; a right-click never moves the value (it
    belongs to the host's parameter menu, see HostParameterMenu). Double-click to the default (set up
    by the parameter attachment, inside a change gesture) and the wheel's steps are the toolkit's. */
class ParameterSlider : public juce::Slider
{
public:
    ParameterSlider();
    ~ParameterSlider() override;

    /** How much slower the value moves with Shift held. */
    static constexpr float fineFactor = 0.1f;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    // The slider is shown where the mouse would be if every Shift-held movement had been a tenth as
    // long; it follows that position instead of the mouse's.
    juce::Point<float> lastMousePosition, dragPosition;
    bool pressOpensMenu = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
