#include "EditorTestSupport.h"

#include <thread>

namespace
{
using guitest::EditorTest;
using Events = std::vector<std::string>;

class PageSwitch : public EditorTest
{
protected:
    bool showsAdvancedPage() const
    {
        return slider ("roomSize").isVisible() && ! slider ("decay").isVisible()
               && pageNav().getBounds() == juce::Rectangle<int> (10, 13, 144, 29);
    }

    bool showsFrontPage() const
    {
        return slider ("decay").isVisible() && ! slider ("roomSize").isVisible()
               && pageNav().getBounds() == juce::Rectangle<int> (655, 13, 136, 29);
    }
};

TEST_F (PageSwitch, ClickTogglesPageNumInOneGestureAndThePageFollows)
{
    ASSERT_TRUE (showsFrontPage());
    guitest::ParameterLog log (processor);

    pageNav().triggerClick();
    guitest::runPendingMessages();

    EXPECT_EQ (log.events, (Events { "begin pageNum", "set pageNum 1.00", "end pageNum" }));
    EXPECT_EQ (valueOf ("pageNum"), 1.0f);
    EXPECT_TRUE (showsAdvancedPage());

    log.events.clear();
    pageNav().triggerClick();
    guitest::runPendingMessages();

    EXPECT_EQ (log.events, (Events { "begin pageNum", "set pageNum 0.00", "end pageNum" }));
    EXPECT_TRUE (showsFrontPage());
}

TEST_F (PageSwitch, HostChangeFromAnotherThreadSwitchesThePage)
{
    std::thread host ([this] { setFromHost ("pageNum", 1.0f); });
    host.join();

    EXPECT_TRUE (guitest::runMessagesUntil ([this] { return showsAdvancedPage(); }));

    setFromHost ("pageNum", 0.0f);
    EXPECT_TRUE (showsFrontPage());
}

TEST_F (PageSwitch, NewEditorOpensOnTheStoredPage)
{
    setFromHost ("pageNum", 1.0f);
    reopenEditor();
    EXPECT_TRUE (showsAdvancedPage());

    setFromHost ("pageNum", 0.0f);
    reopenEditor();
    EXPECT_TRUE (showsFrontPage());
}
} // namespace
