/*
 * Exercises the editor's parameter labels through the fixtures of EditorTestSupport. Dragging a
 * slider turns its label into the value, with two decimals and a unit, until release. Clicking a
 * label opens a text field: Return applies the typed number as one begin/set/end gesture, and
 * Escape changes nothing. Host changes move sliders without touching label text. Tests that send
 * real mouse clicks need the on-screen fixture; the off-screen one drives labels and parameters
 * directly.
 */
#include "EditorTestSupport.h"

#include <thread>

namespace
{
using guitest::EditorTest;
using guitest::OnScreenEditorTest;
using Events = std::vector<std::string>;

class ControlLabel : public OnScreenEditorTest
{
protected:
    /** Clicks the control's label and returns the text field it opens. */
    juce::TextEditor& openField (const juce::String& parameterID)
    {
        // The label is looked up by parameter ID again after the click, because the text field
        // only exists once the click has opened it.
        click (labelOf (parameterID).getBounds().getCentre().toFloat());
        auto* field = labelOf (parameterID).getCurrentTextEditor();

        // A throw stands in for ASSERT_*, which gtest only allows in functions returning void; the
        // uncaught exception still fails the test.
        if (field == nullptr)
            throw std::runtime_error ("clicking the label opened no text field");

        return *field;
    }
};

TEST_F (ControlLabel, DragShowsTheValueAndReleaseShowsTheName)
{
    const auto start = slider ("decay").getBounds().getCentre().toFloat();
    // Moves without the button first and then presses at the same point, so the drag starts on the
    // slider's centre.
    mouse (start, false);
    mouse (start, true);

    // Five upward steps of 4 px end 20 px above the start; dragging up raises the value.
    for (float dy = 4.0f; dy <= 20.0f; dy += 4.0f)
        mouse (start.translated (0.0f, -dy), true);

    const auto dragged = slider ("decay").getValue();
    EXPECT_GT (dragged, 1.5);
    EXPECT_NEAR (valueOf ("decay"), dragged, 1e-4);
    // While dragging, the label shows the slider's value to two decimals with its unit, so 1.73
    // shows as "1.73 s".
    EXPECT_EQ (labelOf ("decay").getText(), juce::String (dragged, 2) + " s");

    // Releasing at the last drag point means the release itself moves nothing.
    mouse (start.translated (0.0f, -20.0f), false);
    EXPECT_EQ (labelOf ("decay").getText(), "Decay");
}

// One typed-entry case: the page that shows the control, the label's name, the unit suffix the
// field shows, the text typed and the value it should produce.
struct TypedEntry
{
    int page;
    const char* parameterID;
    const char* name;
    const char* suffix;
    const char* typed;
    float expected;
};

// Lets gtest name a failing case by its ID and typed text rather than by raw bytes.
void PrintTo (const TypedEntry& entry, std::ostream* out)
{
    *out << entry.parameterID << " \"" << entry.typed << "\"";
}

class TypedEntryCase : public ControlLabel, public ::testing::WithParamInterface<TypedEntry>
{
};

TEST_P (TypedEntryCase, ReturnAppliesTheClampedNumberInOneGestureThenTheNameReturns)
{
    const auto& c = GetParam();
    // The page is set first so the control's label is on screen and can be clicked.
    setFromHost ("pageNum", (float) c.page);
    auto& field = openField (c.parameterID);

    // The field holds the current value, all selected, so typing replaces it.
    EXPECT_EQ (field.getText(), juce::String (valueOf (c.parameterID), 2) + c.suffix);
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, field.getText().length()));

    // The log starts only after the field has opened, so it records just the edit that Return
    // causes.
    guitest::ParameterLog log (processor);
    type (c.typed, juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_NEAR (valueOf (c.parameterID), c.expected, 1e-4f);
    EXPECT_NEAR (slider (c.parameterID).getValue(), c.expected, 1e-4);
    const std::string id = c.parameterID;
    // The set event carries the value to two decimals, so 8000 is logged as "set dampingHiFreq
    // 8000.00".
    EXPECT_EQ (log.events, (Events { "begin " + id, "set " + id + " " + juce::String (c.expected, 2).toStdString(),
                                     "end " + id }));
    EXPECT_EQ (labelOf (c.parameterID).getText(), c.name);
    EXPECT_EQ (labelOf (c.parameterID).getCurrentTextEditor(), nullptr);
}

// The expected values follow from reading the leading number and clamping it to the range: "-30"
// becomes -24 dB, and "1.2.3" reads as 1.2.
INSTANTIATE_TEST_SUITE_P (
    Cases, TypedEntryCase,
    ::testing::Values (TypedEntry { 1, "dampingHiFreq", "Freq", " Hz", "8000", 8000.0f },
                       TypedEntry { 1, "eqHiCut", "HiCut", " Hz", "12.5k", 1000.0f }, // reads 12.5, clamped
                       TypedEntry { 0, "inputGain", "IN", " dB", "-30", -24.0f },
                       TypedEntry { 0, "decay", "Decay", " s", "1.2.3", 1.2f },
                       TypedEntry { 0, "mix", "MIX", " %", "none", 0.0f }), // no digits reads as 0
    [] (const auto& testInfo) { return std::string (testInfo.param.parameterID); });

TEST_F (ControlLabel, EscapeLeavesTheParameterAndShowsTheName)
{
    setFromHost ("pageNum", 1.0f);
    const auto before = valueOf ("dampingHiMult");
    openField ("dampingHiMult");
    guitest::ParameterLog log (processor);

    type ("0.25", juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_EQ (valueOf ("dampingHiMult"), before);
    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (labelOf ("dampingHiMult").getText(), "Mult");
    EXPECT_EQ (labelOf ("dampingHiMult").getCurrentTextEditor(), nullptr);
}

//==============================================================================
using ControlLabelOffScreen = EditorTest;

TEST_F (ControlLabelOffScreen, ClosingTheEditorBeforeTheNameReturnsIsSafe)
{
    auto& label = labelOf ("modRate");
    label.showEditor();
    label.getCurrentTextEditor()->setText ("2", false);
    label.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // The window closes after the entry is applied but before the name's return comes round.
    juce::MessageManager::callAsync ([this] { editor.reset(); });
    // Runs the queued reset together with whatever the label still has pending; the test passes
    // when nothing touches the destroyed editor and the value 2 stays.
    guitest::runPendingMessages();

    EXPECT_EQ (editor, nullptr);
    EXPECT_EQ (valueOf ("modRate"), 2.0f);
}

TEST_F (ControlLabelOffScreen, HostAutomationMovesTheSliderButLeavesTheName)
{
    // Set on the test's own thread, the slider follows at once; set from another thread, it
    // follows only once messages run, hence runMessagesUntil.
    setFromHost ("mix", 25.0f);
    EXPECT_NEAR (slider ("mix").getValue(), 25.0, 1e-4);
    EXPECT_EQ (labelOf ("mix").getText(), "MIX");

    std::thread host ([this] { setFromHost ("mix", 60.0f); });
    host.join();
    EXPECT_TRUE (guitest::runMessagesUntil ([this] { return std::abs (slider ("mix").getValue() - 60.0) < 1e-4; }));
    EXPECT_EQ (labelOf ("mix").getText(), "MIX");
}

// Three labels from both pages stand for all of them; each must use the embedded typeface at
// height 18 with a kerning factor of 0.1.
TEST_F (ControlLabelOffScreen, EveryLabelUsesTheEmbeddedFontAtHeight18)
{
    for (const auto* id : { "decay", "roomSize", "inputGain" })
    {
        const auto font = labelOf (id).getFont();
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Manrope") << id;
        EXPECT_FLOAT_EQ (font.getHeight(), 18.0f) << id;
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f) << id;
    }
}
} // namespace
