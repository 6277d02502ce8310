#include "EditorTestSupport.h"

#include "gui/EditorSizePreference.h"

// The toolkit's own message-loop step (defined by juce_events; no public header declares it).
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace guitest
{
void runPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done() && juce::Time::getMillisecondCounter() < deadline)
    {
        runPendingMessages();
        juce::Thread::sleep (5);
    }

    return done();
}

//==============================================================================
ParameterLog::ParameterLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
ParameterLog::~ParameterLog() { processor.removeListener (this); }

juce::String ParameterLog::idOf (int index) const
{
    if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
        return withID->getParameterID();

    return "#" + juce::String (index);
}

void ParameterLog::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    const auto value = ranged != nullptr ? ranged->convertFrom0to1 (newValue) : newValue;
    events.push_back (("set " + idOf (index) + " " + juce::String (value, 2)).toStdString());
}

void ParameterLog::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    events.push_back (("begin " + idOf (index)).toStdString());
}

void ParameterLog::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    events.push_back (("end " + idOf (index)).toStdString());
}

//==============================================================================
namespace
{
/** Gives the whole test program a private home and configuration folder, so that the editor's size
    preference is read from and written to a temporary folder, never the user's own settings. */
class PrivateSettingsFolders : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("auralith-gui-home");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_EQ (setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1), 0);
        ASSERT_EQ (setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1), 0);
    }

    void TearDown() override { folder.deleteRecursively(); }

private:
    juce::File folder;
};

[[maybe_unused]] auto* const privateSettingsFolders = ::testing::AddGlobalTestEnvironment (new PrivateSettingsFolders);
} // namespace

void EditorTest::SetUp()
{
    // Every test starts with no size remembered.
    auralith::gui::sizepreference::settingsFile().deleteFile();
    editor = std::make_unique<AuralithAudioProcessorEditor> (processor, processor.valueTreeState);
}

void EditorTest::TearDown()
{
    editor.reset();
    runPendingMessages();
}

void EditorTest::reopenEditor()
{
    editor.reset();
    editor = std::make_unique<AuralithAudioProcessorEditor> (processor, processor.valueTreeState);
}

juce::Slider& EditorTest::slider (const juce::String& parameterID) const
{
    for (auto* child : editor->getChildren())
        if (auto* s = dynamic_cast<juce::Slider*> (child); s != nullptr && s->getName() == parameterID)
            return *s;

    throw std::runtime_error ("no slider for " + parameterID.toStdString());
}

juce::Label& EditorTest::labelOf (const juce::String& parameterID) const
{
    const auto index = editor->getIndexOfChildComponent (&slider (parameterID));

    if (auto* label = dynamic_cast<juce::Label*> (editor->getChildComponent (index + 1)))
        return *label;

    throw std::runtime_error ("no label after the slider for " + parameterID.toStdString());
}

juce::ComboBox& EditorTest::presetBox() const
{
    for (auto* child : editor->getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            return *box;

    throw std::runtime_error ("no preset box");
}

juce::Button& EditorTest::pageNav() const
{
    for (auto* child : editor->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == "pageNav")
            return *button;

    throw std::runtime_error ("no page switch");
}

juce::RangedAudioParameter& EditorTest::parameter (const juce::String& parameterID) const
{
    auto* p = processor.valueTreeState.getParameter (parameterID);

    if (p == nullptr)
        throw std::runtime_error ("no parameter " + parameterID.toStdString());

    return *p;
}

float EditorTest::valueOf (const juce::String& parameterID) const
{
    return processor.valueTreeState.getRawParameterValue (parameterID)->load();
}

void EditorTest::setFromHost (const juce::String& parameterID, float value)
{
    auto& p = parameter (parameterID);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

int EditorTest::visibleControls() const
{
    int count = 0;

    // The window's resize corner is not a control.
    for (auto* child : editor->getChildren())
        if (child->isVisible() && child != &pageNav() && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            ++count;

    return count;
}

juce::Image EditorTest::snapshot() const
{
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

//==============================================================================
void OnScreenEditorTest::SetUp()
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (ctest runs this through run_with_xvfb.sh)";

    EditorTest::SetUp();
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    ASSERT_TRUE (runMessagesUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));

    // The server's own pointer is parked away from the window, so that no real pointer event (which
    // would carry the server's position and button state) mixes with the test's events; the window is
    // brought to the front and focused now, so that the first click changes neither.
    juce::Desktop::setMousePosition ({ 1270, 1020 });
    editor->toFront (true);
    ASSERT_TRUE (runMessagesUntil ([this] { return editor->getPeer()->isFocused(); }));
    settle();

    // Far from any earlier click, so no two clicks of a test count as a double click.
    eventTime = juce::Time::currentTimeMillis() + 100000;
}

void OnScreenEditorTest::settle()
{
    // Long enough for a button's 100 ms click flash to end.
    const auto end = juce::Time::getMillisecondCounter() + 250;

    while (juce::Time::getMillisecondCounter() < end)
    {
        runPendingMessages();
        juce::Thread::sleep (5);
    }
}

void OnScreenEditorTest::mouse (juce::Point<float> position, bool buttonDown)
{
    mouse (position, buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys());
}

void OnScreenEditorTest::mouse (juce::Point<float> position, juce::ModifierKeys buttons)
{
    // Keyboard modifiers (Shift) come from juce::ModifierKeys::currentModifiers, as on a real desktop.
    eventTime += 50;
    editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                         juce::MouseInputSource::defaultPressure,
                                         juce::MouseInputSource::defaultOrientation, eventTime);
    runPendingMessages();
}

void OnScreenEditorTest::click (juce::Point<float> position)
{
    mouse (position, false);
    mouse (position, true);
    mouse (position, false);

    // A click too quick to be painted makes a button flash its pressed look on a timer, which then
    // updates its state; that must be over before the next click.
    settle();
}

void OnScreenEditorTest::rightClick (juce::Point<float> position)
{
    mouse (position, juce::ModifierKeys());
    mouse (position, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    mouse (position, juce::ModifierKeys());
    settle();
}

void OnScreenEditorTest::doubleClick (juce::Point<float> position)
{
    for (const bool down : { false, true, false, true, false })
        mouse (position, down);

    settle();
}

void OnScreenEditorTest::wheel (juce::Point<float> position, float deltaY)
{
    eventTime += 50;
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    editor->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, eventTime, details);
    runPendingMessages();
}

void OnScreenEditorTest::pauseBetweenClicks()
{
    eventTime += 5000;
}

void OnScreenEditorTest::type (const juce::String& text, const juce::KeyPress& finalKey)
{
    for (const auto character : text)
    {
        editor->getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));
        runPendingMessages();
    }

    editor->getPeer()->handleKeyPress (finalKey);
    runPendingMessages();
}
} // namespace guitest
