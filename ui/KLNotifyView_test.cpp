// Toasts on the virtual clock: how long one stays, and show times that are no length of time.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/VirtualClockTest.h"
#include "ui/KLNotifyView.h"

namespace {

class NotifyViewTest : public kelotest::VirtualClockTest {};

TEST_F(NotifyViewTest, AToastLeavesAfterItsShowTimeAndANewOneReplacesIt) {
    auto manager = KLNotifyViewManager::sharedManager();
    auto first = KLNotifyView::initWithMessage("已发送");
    first->show();
    // The first toast would end at second 2. The second starts at second 1 and so ends at second
    // 3.
    advance(1);
    auto second = KLNotifyView::initWithMessage("已取消");
    second->show();
    EXPECT_EQ(manager->currentView(), second);
    // The clock is now at 2.5, past the first toast's end but before the second's.
    advance(1.5);
    EXPECT_EQ(manager->currentView(), second) << "the first one's time does not end the second";
    // This brings the clock to 3.01, just past the second toast's end.
    advance(0.51);
    EXPECT_EQ(manager->currentView(), nullptr);
    EXPECT_EQ(manager->shownMessages(), (std::vector<std::string>{"已发送", "已取消"}));
}

TEST_F(NotifyViewTest, ShowTimesThatAreNoLengthOfTime) {
    struct Case {
        double showTime;
        bool upAfterAnHour;
    };
    // NaN ends at once because std::max(0.0, NaN) compares 0.0 < NaN, which is false, and so
    // returns 0.0.
    const Case cases[] = {
        {-5, false},
        {std::nan(""), false},
        {1e300, true},
        {INFINITY, true},
    };
    auto manager = KLNotifyViewManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showTime);
        auto toast = KLNotifyView::initWithMessage("提示");
        toast->setShowTime(c.showTime);
        toast->show();
        // Even a show time of zero length goes through the queue, so the toast is up until the
        // clock advances.
        EXPECT_EQ(manager->currentView(), toast);
        advance(3600);
        EXPECT_EQ(manager->currentView() == toast, c.upAfterAnHour);
        kelotest::resetRunLoopState();
    }
}

}  // namespace
