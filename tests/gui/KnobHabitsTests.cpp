#include "EditorTestSupport.h"

namespace
{
using guitest::OnScreenEditorTest;
using Events = std::vector<std::string>;

constexpr float wheelNotch = 50.0f / 256.0f; // one notch of a mouse wheel on X11

/** Holds Shift down (as the desktop reports it to mouse events) for the object's lifetime. */
struct ShiftHeld
{
    ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    ~ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

/** True when every value the editor sent for the parameter lies inside a begin/end gesture pair. */
bool everyChangeInsideAGesture (const Events& events, const std::string& id)
{
    bool inside = false;

    for (const auto& event : events)
    {
        if (event == "begin " + id)
            inside = true;
        else if (event == "end " + id)
            inside = false;
        else if (event.rfind ("set " + id + " ", 0) == 0 && ! inside)
            return false;
    }

    return ! inside;
}

class KnobHabits : public OnScreenEditorTest
{
protected:
    /** The middle of a control, in editor pixels, whatever the window's size. */
    juce::Point<float> centreOf (const juce::String& parameterID)
    {
        const auto& s = slider (parameterID);
        return editor->getLocalArea (&s, s.getLocalBounds().toFloat()).getCentre();
    }

    /** Presses at a point, moves by the offset in steps of a few pixels and releases. */
    void drag (juce::Point<float> from, juce::Point<float> offset)
    {
        mouse (from, false);
        mouse (from, true);

        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i)
            mouse (from + offset * ((float) i / steps), true);

        mouse (from + offset, false);
        pauseBetweenClicks();
    }

    /** A parameter's value as a fraction of its range. */
    float proportionOf (const juce::String& parameterID) const { return parameter (parameterID).getValue(); }
};

struct DefaultCase
{
    const char* parameterID;
    int page;
    int percent; // window size
};

void PrintTo (const DefaultCase& c, std::ostream* out)
{
    *out << c.parameterID << " at " << c.percent << " %";
}

class DoubleClick : public KnobHabits, public ::testing::WithParamInterface<DefaultCase>
{
};

TEST_P (DoubleClick, ReturnsTheParameterToItsDefaultInsideAGesture)
{
    const auto& c = GetParam();
    setFromHost ("pageNum", (float) c.page);
    editor->setSize (8 * c.percent, 4 * c.percent);
    settle();

    auto& p = parameter (c.parameterID);
    p.setValueNotifyingHost (0.8f);
    const auto defaultValue = p.convertFrom0to1 (p.getDefaultValue());
    ASSERT_GT (std::abs (valueOf (c.parameterID) - defaultValue), 1e-3f);

    guitest::ParameterLog log (processor);
    doubleClick (centreOf (c.parameterID));

    EXPECT_NEAR (valueOf (c.parameterID), defaultValue, 1e-4f);
    EXPECT_EQ (log.events.back(), "end " + std::string (c.parameterID));
    EXPECT_TRUE (everyChangeInsideAGesture (log.events, c.parameterID));
}

INSTANTIATE_TEST_SUITE_P (Controls, DoubleClick,
                          ::testing::Values (DefaultCase { "decay", 0, 100 }, DefaultCase { "colorAir", 0, 100 },
                                             DefaultCase { "mix", 0, 100 }, DefaultCase { "eqLoCut", 1, 150 },
                                             DefaultCase { "outputGain", 0, 200 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.parameterID); });

TEST_F (KnobHabits, ShiftDragTurnsAKnobATenthAsFar)
{
    const auto start = centreOf ("colorAir");
    const juce::Point<float> up { 0.0f, -40.0f };

    setFromHost ("colorAir", 30.0f);
    drag (start, up);
    const auto normal = proportionOf ("colorAir") - 0.3f;
    ASSERT_GT (normal, 0.05f);

    setFromHost ("colorAir", 30.0f);
    guitest::ParameterLog log (processor);
    {
        ShiftHeld shift;
        drag (start, up);
    }
    EXPECT_NEAR (proportionOf ("colorAir") - 0.3f, normal * 0.1f, normal * 0.01f);
    EXPECT_TRUE (everyChangeInsideAGesture (log.events, "colorAir"));

    // Shift pressed halfway: the first half at full speed, the second at a tenth.
    setFromHost ("colorAir", 30.0f);
    mouse (start, true);
    mouse (start + up * 0.5f, true);
    {
        ShiftHeld shift;
        mouse (start + up, true);
        mouse (start + up, false);
    }
    EXPECT_NEAR (proportionOf ("colorAir") - 0.3f, normal * 0.55f, normal * 0.01f);
}

TEST_F (KnobHabits, ShiftDragMovesASliderATenthAsFarWithoutJumpingToTheMouse)
{
    // The MIX thumb follows the mouse; with Shift the press does not move it and the drag moves it a
    // tenth as far, even when the press is beside the thumb.
    setFromHost ("mix", 30.0f);
    const auto& mix = slider ("mix");
    const juce::Point<float> thumb { mix.getX() + 15.0f + 0.3f * (mix.getWidth() - 30.0f), centreOf ("mix").y };
    const juce::Point<float> right { 40.0f, 0.0f };

    drag (thumb, right);
    const auto normal = proportionOf ("mix") - 0.3f;
    EXPECT_NEAR (normal, 40.0f / (mix.getWidth() - 30.0f), 0.01f);

    setFromHost ("mix", 30.0f);
    {
        ShiftHeld shift;
        drag (thumb.translated (5.0f, 0.0f), right);
    }
    EXPECT_NEAR (proportionOf ("mix") - 0.3f, normal * 0.1f, normal * 0.01f);
}

TEST_F (KnobHabits, WheelStepsTheValueAndShiftMakesTheStepATenth)
{
    setFromHost ("colorAir", 50.0f);
    const auto at = centreOf ("colorAir");
    guitest::ParameterLog log (processor);

    wheel (at, wheelNotch);
    const auto step = valueOf ("colorAir") - 50.0f;
    EXPECT_GT (step, 0.5f); // a noticeable step of the 0..100 range, but a step
    EXPECT_LT (step, 5.0f);
    EXPECT_TRUE (everyChangeInsideAGesture (log.events, "colorAir"));

    wheel (at, -wheelNotch);
    EXPECT_NEAR (valueOf ("colorAir"), 50.0f, 1e-3f);

    {
        ShiftHeld shift;
        wheel (at, wheelNotch);
    }
    EXPECT_NEAR (valueOf ("colorAir") - 50.0f, step * 0.1f, step * 0.01f);
}

//==============================================================================
/** A host that offers a context menu for every parameter and records where it was asked to show it. */
struct RecordingHost : juce::AudioProcessorEditorHostContext
{
    struct Menu : juce::HostProvidedContextMenu
    {
        Menu (RecordingHost& h, juce::String id) : host (h),
                                                   parameterID (std::move (id)) {}
        juce::PopupMenu getEquivalentPopupMenu() const override { return {}; }
        void showNativeMenu (juce::Point<int> position) const override { host.shown.emplace_back (parameterID, position); }

        RecordingHost& host;
        juce::String parameterID;
    };

    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (
        const juce::AudioProcessorParameter* parameter) const override
    {
        const auto* withID = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter);
        return std::make_unique<Menu> (const_cast<RecordingHost&> (*this), withID != nullptr ? withID->getParameterID() : "?");
    }

    std::vector<std::pair<juce::String, juce::Point<int>>> shown;
};

TEST_F (KnobHabits, RightClickOpensTheHostsMenuForTheParameterAndChangesNothing)
{
    RecordingHost host;
    editor->setHostContext (&host);
    editor->setSize (1200, 600);
    settle();
    guitest::ParameterLog log (processor);
    const auto before = valueOf ("decay");

    const auto onDecay = centreOf ("decay") + juce::Point<float> (0.0f, 30.0f);
    const auto onMix = centreOf ("mix") + juce::Point<float> (30.0f, 0.0f);
    const auto onPresets = editor->getLocalArea (&presetBox(), presetBox().getLocalBounds().toFloat()).getCentre();

    for (const auto point : { onDecay, onMix, onPresets })
        rightClick (point);

    using Shown = std::vector<std::pair<juce::String, juce::Point<int>>>;
    EXPECT_EQ (host.shown, (Shown { { "decay", onDecay.roundToInt() }, { "mix", onMix.roundToInt() }, { "verbAlgo", onPresets.roundToInt() } }));
    EXPECT_EQ (valueOf ("decay"), before);
    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()); // neither the size menu nor the preset list

    editor->setHostContext (nullptr);
}

TEST_F (KnobHabits, WithoutAHostMenuARightClickOrRightDragDoesNothing)
{
    setFromHost ("colorAir", 50.0f);
    guitest::ParameterLog log (processor);
    const auto start = centreOf ("colorAir");
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    mouse (start, right);
    mouse (start.translated (0.0f, -40.0f), right);
    mouse (start.translated (0.0f, -40.0f), juce::ModifierKeys());
    pauseBetweenClicks();
    rightClick (centreOf ("mix") + juce::Point<float> (40.0f, 0.0f));

    EXPECT_EQ (valueOf ("colorAir"), 50.0f);
    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}
} // namespace
