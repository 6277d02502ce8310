/*
 * Pairs controls with parameters and listens for mouse-downs on each. A popup-menu click is
 * matched to the first registered control that contains it, and that parameter's host menu is
 * shown at the click point in editor coordinates. The destructor unregisters from every control,
 * so each control must still exist at that point.
 */
#include "gui/HostParameterMenu.h"

HostParameterMenu::HostParameterMenu (juce::AudioProcessorEditor& e) : editor (e)
{
}

HostParameterMenu::~HostParameterMenu()
{
    for (const auto& [control, parameter] : controls)
        control->removeMouseListener (this);
}

void HostParameterMenu::add (juce::Component& control, const juce::AudioProcessorParameter& parameter)
{
    controls.emplace_back (&control, &parameter);
    // Clicks on nested children, such as a slider's text box, also reach mouseDown.
    control.addMouseListener (this, true);
}

void HostParameterMenu::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        return;

    auto* context = editor.getHostContext();

    for (const auto& [control, parameter] : controls)
    {
        if (control != event.eventComponent && ! control->isParentOf (event.eventComponent))
            continue;

        if (context != nullptr)
            if (const auto menu = context->getContextMenuForParameter (parameter))
                menu->showNativeMenu (event.getEventRelativeTo (&editor).getPosition());

        return;
    }
}
