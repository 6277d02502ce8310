/*
 * Runs the toolkit slider's mouse handling on a virtual drag position: each drag adds the real
 * mouse movement to it, scaled by fineFactor while Shift is held. A popup-menu press makes drag,
 * up and double-click do nothing until the next press.
 */
#include "gui/ParameterSlider.h"

ParameterSlider::ParameterSlider() = default;

ParameterSlider::~ParameterSlider() = default;

void ParameterSlider::mouseDown (const juce::MouseEvent& event)
{
    pressOpensMenu = event.mods.isPopupMenu();

    if (pressOpensMenu)
        return;

    lastMousePosition = dragPosition = event.position;

    // A linear slider jumps to where it is pressed; a fine adjustment starts from its thumb instead.
    if (event.mods.isShiftDown() && ! isRotary())
    {
        // Only the coordinate along the slider's axis moves to the thumb, so the press lands on
        // the thumb.
        const auto thumb = getPositionOfValue (getValue());
        (isHorizontal() ? dragPosition.x : dragPosition.y) = thumb;
    }

    juce::Slider::mouseDown (event.withNewPosition (dragPosition));
}

void ParameterSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (pressOpensMenu)
        return;

    const auto movement = event.position - lastMousePosition;
    lastMousePosition = event.position;
    // A 20-pixel Shift drag adds 2 pixels (20 × 0.1), while the real position is still stored, so
    // the next step counts only new movement.
    dragPosition += movement * (event.mods.isShiftDown() ? fineFactor : 1.0f);
    juce::Slider::mouseDrag (event.withNewPosition (dragPosition));
}

void ParameterSlider::mouseUp (const juce::MouseEvent& event)
{
    if (! pressOpensMenu)
        juce::Slider::mouseUp (event.withNewPosition (dragPosition));
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! pressOpensMenu)
        juce::Slider::mouseDoubleClick (event);
}

void ParameterSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto details = wheel;

    if (event.mods.isShiftDown())
    {
        details.deltaX *= fineFactor;
        details.deltaY *= fineFactor;
    }

    juce::Slider::mouseWheelMove (event, details);
}
