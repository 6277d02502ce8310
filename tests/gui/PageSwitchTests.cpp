/*
 * Checks that the pageNum parameter and the visible page agree, whether the page is switched by
 * the nav button, a real mouse click, the host on another thread or a newly opened editor. The
 * pages are told apart by which of decay and roomSize is visible and by where the nav button sits.
 */
#include "EditorTestSupport.h"

#include <thread>

namespace
{
using guitest::EditorTest;
using Events = std::vector<std::string>;

/** What both page-switch fixtures can see of the page shown. */
template <typename Base>
class PageSwitchFixture : public Base
{
protected:
    using Base::pageNav;
    using Base::slider;

    // The advanced page puts the nav button at the left, spanning 10 to 154 px across.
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

using PageSwitch = PageSwitchFixture<EditorTest>;
using PageSwitchOnScreen = PageSwitchFixture<guitest::OnScreenEditorTest>;

TEST_F (PageSwitch, ClickTogglesPageNumInOneGestureAndThePageFollows)
{
    ASSERT_TRUE (showsFrontPage());
    guitest::ParameterLog log (processor);

    // triggerClick posts the click, so pending messages must run before anything is checked.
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

TEST_F (PageSwitchOnScreen, MouseClicksOnThePageTextsGoBackAndForth)
{
    // (720, 27) lies inside the front page's nav bounds, 655 to 791 across; (80, 27) lies inside
    // the advanced page's, 10 to 154.
    click ({ 1440.0f * 0.5f, 54.0f * 0.5f }); // on "Advanced ▸"
    EXPECT_TRUE (showsAdvancedPage());

    click ({ 160.0f * 0.5f, 54.0f * 0.5f }); // on "◂ Dashboard"
    EXPECT_TRUE (showsFrontPage());
    EXPECT_EQ (valueOf ("pageNum"), 0.0f);
}

TEST_F (PageSwitch, HostChangeFromAnotherThreadSwitchesThePage)
{
    std::thread host ([this] { setFromHost ("pageNum", 1.0f); });
    host.join();

    EXPECT_TRUE (guitest::runMessagesUntil ([this] { return showsAdvancedPage(); }));

    // Set on the message thread, the page switches without running any messages.
    setFromHost ("pageNum", 0.0f);
    EXPECT_TRUE (showsFrontPage());
}

TEST_F (PageSwitch, NewEditorOpensOnTheStoredPage)
{
    setFromHost ("pageNum", 1.0f);
    // A new editor takes its page from the stored pageNum, not from the editor it replaces.
    reopenEditor();
    EXPECT_TRUE (showsAdvancedPage());

    setFromHost ("pageNum", 0.0f);
    reopenEditor();
    EXPECT_TRUE (showsFrontPage());
}
} // namespace
