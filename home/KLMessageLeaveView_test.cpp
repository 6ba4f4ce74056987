// The publish road's small views: the message row's two states and its one-time voice hint,
// the commute header by order type and publish state, and the tip's text.

#include <gtest/gtest.h>

#include "booking/KLFunctionView.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "home/KLMessageLeaveView.h"
#include "home/KLRoutePublishView.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "tests/support/UIDriverTest.h"

namespace {

class PublishViewsTest : public kelotest::UIDriverTest {};

// The cases run in order on one row, so each starts from the state the one before it left. The
// fourth repeats the first to show that an empty report takes the row back from "已留言" to "添加留言".
TEST_F(PublishViewsTest, TheMessageRowShowsWhetherAMessageWasLeft) {
    auto row = alloc<KLMessageLeaveView>();
    row->initWithFrame(CGRectMake(0, 100, 375, 45));
    window->addSubview(row);
    struct Case {
        std::string text;
        std::optional<NSData> voice;
        const char* title;
        const char* icon;
    };
    const Case cases[] = {
        {"", std::nullopt, "添加留言", "b2_icon_talk"},
        {"准时出发", std::nullopt, "已留言", "b2_icon_talk_successful"},
        {"", NSData::fromString("#!AMR\n"), "已留言", "b2_icon_talk_successful"},
        {"", std::nullopt, "添加留言", "b2_icon_talk"},
    };
    for (const Case& c : cases) {
        // Calls the editor's delegate method directly, so text, voice and length arrive as one
        // report, as they do from the editor. The icon is compared by image and the title by text,
        // since the two must change together.
        row->messageDidFinishedVoiceRecordDurationURL(c.text, c.voice, 3, std::nullopt);
        EXPECT_EQ(row->msgLeaveBtn()->titleForState(UIControlStateNormal), c.title);
        EXPECT_EQ(row->iconView()->image(), UIImage::imageNamed(c.icon));
    }
    // The last report carried neither text nor voice but still a length of 3, so the length is
    // stored as given and does not depend on a message being there.
    EXPECT_DOUBLE_EQ(row->duration(), 3);
    int touches = 0;
    row->setBlockMessageLeaveTouch([&] { ++touches; });
    ASSERT_FALSE(ui.tap(std::static_pointer_cast<UIView>(row->msgLeaveBtn())));
    EXPECT_EQ(touches, 1);

    // The voice hint: once per installation, and only where it can point at the row.
    auto away = alloc<KLMessageLeaveView>();
    // This second row is never added to the window. It is asked before the first row, while the
    // hint is still unused, so its refusal comes from being off screen and not from the once-only
    // rule.
    away->initWithFrame(CGRectMake(0, 0, 375, 45));
    EXPECT_FALSE(away->showPopoverView()) << "off screen";
    EXPECT_TRUE(row->showPopoverView());
    // The flag lives in the user defaults, which is what makes the hint last for the installation
    // and not for one row. With it set, the second request on the same visible row must return
    // false.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey(kVoiceInformGuideKey));
    EXPECT_TRUE(shows("留言可以录制语音啦，赶紧来试试"));
    EXPECT_FALSE(row->showPopoverView()) << "not offered again";
}

TEST_F(PublishViewsTest, TheCommuteHeaderAndTheTip) {
    // The session and the profile below carry the same user id, "1001", so the header reads the
    // addresses and times of the user who is logged in.
    KLAuth::saveSession("1001", "t");
    KLUser::currentUser()->refreshWithEntities(ValueDictionary{
        {"cid", "1001"},
        {"user_profile_info", ValueDictionary{{"onwork_time", "08:30"}, {"offwork_time", "18:00"},
                                              {"living_point", ValueDictionary{{"short_address", "望京"}}},
                                              {"working_point", ValueDictionary{{"short_address", "国贸"}}}}}});
    auto header = KLRoutePublishView::publishView();
    struct Case {
        std::int64_t type;
        const char* time;
        const char* start;
        const char* end;
    };
    // Type 1 goes from home to work at 08:30. Types 2 and 5 both go from work to home at 18:00, so
    // the two addresses change places.
    const Case cases[] = {{1, "上班时间：08:30", "望京", "国贸"}, {2, "下班时间：18:00", "国贸", "望京"}, {5, "下班时间：18:00", "国贸", "望京"}};
    for (const Case& c : cases) {
        header->configViewByOrderType(c.type);
        EXPECT_EQ(header->timeLabel()->text(), c.time);
        EXPECT_EQ(header->startAddrLabel()->text(), c.start);
        EXPECT_EQ(header->endAddrLabel()->text(), c.end);
    }
    // Publishing: the rotating picture and the searching text instead of the buttons.
    EXPECT_TRUE(header->loadingImageView()->isHidden());
    header->setPublishState(1);
    EXPECT_FALSE(header->loadingImageView()->isHidden());
    EXPECT_TRUE(header->publishBtn()->isHidden());
    // The animation is kept to compare its identity after the next state change: state 2 must
    // leave the same object running, where a restart would make the picture jump.
    auto turning = header->loadingImageView()->layer()->animationForKey("rotating");
    ASSERT_TRUE(turning);
    header->setPublishState(2);
    EXPECT_EQ(header->loadingImageView()->layer()->animationForKey("rotating"), turning) << "one animation, not a second";
    header->setPublishState(0);
    EXPECT_FALSE(header->loadingImageView()->layer()->animationForKey("rotating"));
    EXPECT_FALSE(header->editeBtn()->isHidden());

    auto tip = KLRoutePublishForTipView::publishView();
    const std::string before = tip->tipLabel()->text();
    // No text means "leave the tip alone": the label keeps its present wording and is not emptied.
    tip->setText(std::nullopt);
    EXPECT_EQ(tip->tipLabel()->text(), before);
    tip->setText(std::string("附近没有订单"));
    EXPECT_EQ(tip->tipLabel()->text(), "附近没有订单");

    // The hall's tip shows whole beside the button, on the bar's second line where the phone is narrow.
    for (const CGFloat width : {375.0, 320.0}) {
        SCOPED_TRACE(width);
        auto bar = KLRoutePublishForTipView::publishView();
        // Only the width is changed; the height stays the one the view was built with.
        bar->setFrame(CGRectMake(0, 0, width, bar->frame().size.height));
        window->addSubview(bar);
        // The label is measured after the commit, when the layout for the new width has been
        // applied.
        commit();
        EXPECT_EQ(bar->tipLabel()->text(), "没有合适的订单？公开行程让乘客找到你");
        EXPECT_TRUE(showsWholeText(*bar->tipLabel()));
        // The label may touch the button's left edge but not run under it.
        EXPECT_LE(CGRectGetMaxX(bar->tipLabel()->frame()), bar->publishBtn()->frame().origin.x);
        bar->removeFromSuperview();
    }
}

}  // namespace
