/*
 * Covers the remembered editor size. The size lives in a settings file under the user's
 * configuration folder, not in the processor's state. It is chosen from the size menu or by
 * resizing, and new editors read it back, including one of another processor instance. With no
 * file the editor opens at 800 by 400 and writes nothing; each damaged file in the table still
 * gives a width between 600 and 1600.
 */
#include "EditorTestSupport.h"

#include "gui/EditorSizePreference.h"

namespace
{
using guitest::EditorTest;
namespace Preference = auralith::gui::sizepreference;

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Runs the action of the menu entry whose text matches exactly, such as "150 %"; FAIL() needs this
// function to return void.
void choose (AuralithAudioProcessorEditor& editor, const juce::String& sizeText)
{
    const auto menu = editor.createSizeMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == sizeText)
            return it.getItem().action();

    FAIL() << "no menu entry " << sizeText;
}

using SizePreference = EditorTest;

TEST_F (SizePreference, WithNothingRememberedTheEditorOpensAt800By400AndWritesNothing)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (800, 400));

    // Reopening and then closing an editor with no size chosen must still leave no file behind.
    reopenEditor();
    editor.reset();
    EXPECT_FALSE (Preference::settingsFile().exists());
}

TEST_F (SizePreference, TheSettingsFileIsInTheUsersConfigurationFolder)
{
    // The test program's private configuration folder stands in for the user's.
    const juce::File configHome (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    ASSERT_TRUE (configHome.isAbsolutePath (configHome.getFullPathName()));
    EXPECT_EQ (Preference::settingsFile(), configHome.getChildFile ("Orvane/Auralith Reverb.settings"));

    // 125 % of the 800 px default is 1000 px, the width the file is expected to contain.
    choose (*editor, "125 %");
    editor.reset();
    ASSERT_TRUE (Preference::settingsFile().existsAsFile());
    EXPECT_TRUE (Preference::settingsFile().loadFileAsString().contains ("1000"));
}

TEST_F (SizePreference, ChosenSizeSurvivesReopeningANewInstanceAndStaysOutOfTheState)
{
    const auto stateBefore = stateOf (processor);

    choose (*editor, "150 %");
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (1200, 600));
    // Choosing a size leaves the processor's saved state byte for byte as before.
    EXPECT_EQ (stateOf (processor), stateBefore);

    reopenEditor();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1200, 600));

    // A separate processor instance reads the same file, so its editor opens at the chosen size
    // too.
    AuralithAudioProcessor another;
    const std::unique_ptr<juce::AudioProcessorEditor> anotherEditor (another.createEditor());
    EXPECT_EQ (anotherEditor->getBounds(), juce::Rectangle<int> (1200, 600));
    EXPECT_EQ (stateOf (processor), stateBefore);
}

// runMessagesUntil is needed because the width is written later, not on each setBoundsConstrained;
// the earlier 900 to 1100 never need to reach the file.
TEST_F (SizePreference, ACornerOrHostResizeIsRememberedOnceTheWindowIsStill)
{
    // As a dragged corner does: a burst of sizes, of which only the last one counts.
    for (const auto width : { 900, 1000, 1100, 1300 })
        editor->setBoundsConstrained ({ width, width / 2 });

    // Another instance opened meanwhile sees it once it is written, with the first editor still open.
    ASSERT_TRUE (guitest::runMessagesUntil ([] { return Preference::loadWidth() == 1300; }));

    AuralithAudioProcessor another;
    const std::unique_ptr<juce::AudioProcessorEditor> anotherEditor (another.createEditor());
    EXPECT_EQ (anotherEditor->getBounds(), juce::Rectangle<int> (1300, 650));
}

// One settings-file case: a name for the test, the file's exact bytes and the width the editor
// should open at.
struct StoredText
{
    const char* name;
    std::string fileContent;
    int expectedWidth;
};

void PrintTo (const StoredText& stored, std::ostream* out)
{
    *out << stored.name;
}

// Builds a property file in the XML layout the preference reads, with the given text as the
// editorWidth value.
std::string settingsWithWidth (const std::string& value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"editorWidth\" val=\"" + value
           + "\"/>\n</PROPERTIES>\n";
}

class DamagedSettings : public EditorTest, public ::testing::WithParamInterface<StoredText>
{
};

TEST_P (DamagedSettings, OpenAtASizeInTheRangeWithoutFailing)
{
    const auto file = Preference::settingsFile();
    // The configuration folder may not exist yet, so it is created before the file is written.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (GetParam().fileContent.data(), GetParam().fileContent.size()));

    reopenEditor();
    // The expected height is half the width, so 1600 means 1600 by 800.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (GetParam().expectedWidth, GetParam().expectedWidth / 2));
}

// Widths above 1600 clamp to 1600 and widths below 600 clamp to 600, so 5000 gives 1600 and 10
// gives 600. Negative, fractional, non-numeric, empty, cut-short, non-XML or binary contents fall
// back to the 800 default.
INSTANTIATE_TEST_SUITE_P (
    Files, DamagedSettings,
    ::testing::Values (StoredText { "Plain", settingsWithWidth ("1000"), 1000 },
                       StoredText { "Wider", settingsWithWidth ("5000"), 1600 },
                       StoredText { "Narrower", settingsWithWidth ("10"), 600 },
                       StoredText { "Huge", settingsWithWidth ("99999999999999999999"), 1600 },
                       StoredText { "Negative", settingsWithWidth ("-1200"), 800 },
                       StoredText { "Fraction", settingsWithWidth ("1200.5"), 800 },
                       StoredText { "Text", settingsWithWidth ("wide"), 800 },
                       StoredText { "Empty", settingsWithWidth (""), 800 },
                       StoredText { "EmptyFile", "", 800 },
                       StoredText { "NotXml", "editorWidth=1200\n", 800 },
                       StoredText { "CutShort", settingsWithWidth ("1200").substr (0, 60), 800 },
                       StoredText { "Binary", std::string ("\x00\xff\x10\x80\x7f\x00\x01", 7), 800 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
