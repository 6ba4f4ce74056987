// The order reminder choosers and the reminder settings screen: what they show, what they
// report, the settings' copy with its confirmations, and the request they send.

#include <gtest/gtest.h>

#include <functional>

#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLUser.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISwitch.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "shell/push/KLNotificationSetController.h"
#include "shell/push/KLRepeatViewController.h"
#include "shell/push/KLSelectNotifyItemViewController.h"
#include "shell/push/PushTest_test.h"
#include "tests/support/TestOutput.h"
#include "ui/KLAlertManager.h"
#include "ui/KLAlertView.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLNormalSwitchCell.h"

namespace {

// Stands in as the delegate of both choosers. It appends every report instead of keeping the last,
// so a test can tell one report from two and none from one.
class ChooserRecorder : public NSObject, public KLSelectNotifyItemDelegate, public RepeatDelegate {
public:
    void onBackSelectedItemWithType(int type, int index) override { items.emplace_back(type, index); }
    void repeatValueChanged(const std::shared_ptr<KLRepeatViewController>& chooser) override {
        // The callback carries the chooser and no value, so the days are read from it at the
        // moment it reports.
        days.push_back(chooser->repeatDays());
    }
    std::vector<std::pair<int, int>> items;
    std::vector<std::int64_t> days;
};

// Adds to the push fixture the steps these tests share: loading a screen from its storyboard,
// giving the user a profile, working the settings table and answering the dialog. Sections 0, 1
// and 2 of that table each begin with a switch: watched orders, same-way orders and sound.
class ReminderTest : public pushtest::PushTest {
protected:
    template <class T>
    std::shared_ptr<T> scene(const char* storyboard, const char* identifier) {
        auto board = UIStoryboard::storyboardWithName(storyboard, nullptr);
        // An unknown storyboard, an unknown identifier and a controller of another class all end
        // as nullptr, which the caller has to check.
        return std::dynamic_pointer_cast<T>(board ? board->instantiateViewControllerWithIdentifier(identifier) : nullptr);
    }
    template <class T>
    void show(const std::shared_ptr<T>& screen) {
        // A failed assertion here returns from this helper only, so the calling test carries on
        // after it.
        ASSERT_TRUE(screen);
        nav->pushViewController(screen, false);
        ui.settle();
    }
    // A user whose profile holds the given settings (none: no profile at all).
    void user(const std::string& profileJson) {
        // Updates merge: the settings of an earlier profile are cleared first.
        KLUser::currentUser()->refreshWithEntities(pushtest::payload(
            R"({"user_profile_info":{"push_watched":null,"message_push_state":null,"push_time_preference":null,)"
            R"("push_days":null,"push_voice":null}})"));
        ValueDictionary record = pushtest::payload(R"({"cid":"1001","name":"司机"})");
        // With an empty argument the key is left out altogether, which is how a test gets a user
        // without settings.
        if (!profileJson.empty()) record.set("user_profile_info", Value(pushtest::payload(profileJson)));
        KLUser::currentUser()->refreshWithEntities(record);
    }
    std::shared_ptr<KLNotificationSetController> openSettings() {
        auto screen = scene<KLNotificationSetController>(kKLNotificationSetStoryboard, "NotificationSet");
        show(screen);
        return screen;
    }
    // Settling first lets a pending reload finish, so the cell belongs to the current rows. The
    // arguments are section then row, the reverse of the index path call below.
    UITableViewCellRef cell(const std::shared_ptr<KLNotificationSetController>& s, NSInteger section, NSInteger row) {
        ui.settle();
        return s->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, section));
    }
    std::shared_ptr<UISwitch> toggle(const std::shared_ptr<KLNotificationSetController>& s, NSInteger section) {
        // The result is nullptr when the first row is missing or is no switch cell.
        auto c = std::dynamic_pointer_cast<KLNormalSwitchCell>(cell(s, section, 0));
        return c ? c->switchBtn() : nullptr;
    }
    void flip(const std::shared_ptr<KLNotificationSetController>& s, NSInteger section, bool on) {
        auto control = toggle(s, section);
        ASSERT_TRUE(control);
        control->setOn(on);
        // Setting the switch from code does not announce the change, so the event a finger would
        // cause is sent by hand.
        control->sendActionsForControlEvents(UIControlEventValueChanged);
        ui.settle();
    }
    std::string right(const std::shared_ptr<KLNotificationSetController>& s, NSInteger row) {
        auto c = std::dynamic_pointer_cast<KLNotificationNormalCell>(cell(s, 1, row));
        // The marker keeps a missing row or label apart from a label whose text is empty.
        return c && c->rightLabel() ? c->rightLabel()->text() : "<none>";
    }
    // Counts what the peer has received so far. A request travels asynchronously, so tests wait
    // for the count to rise before they read the request.
    std::size_t sent() const { return peer.requestsTo("/V3/User/updatePushConfigs").size(); }
    // The dialog's own buttons (the screen's bar has a "取消" too).
    void answerAlert(bool confirm) {
        auto alert = KLAlertManager::defaultManager()->currentAlert();
        ASSERT_TRUE(alert);
        auto button = confirm ? alert->confirmButton() : alert->cancelButton();
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        ui.settle();
    }
    // Both halves are needed, since the text alone could come from the screen behind the dialog.
    bool alertShows(const std::string& text) { return shows(text) && KLAlertManager::defaultManager()->currentAlert(); }
};

TEST_F(ReminderTest, TheItemChooser) {
    struct Case {
        int type;
        int index;
        const char* title;
        bool firstMarked;
    };
    // The two kinds count differently: type 0 takes index 1 or 2, type 1 takes 0 or 1. So {0, 2}
    // marks the second item and {1, 0} the first, while initIndex() gives 0 or 1 for both kinds.
    const Case cases[] = {{0, 2, "顺路偏好", false}, {0, 1, "顺路偏好", true}, {1, 0, "订单时间偏好", true},
                          {1, 1, "订单时间偏好", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.index));
        auto chooser = scene<KLSelectNotifyItemViewController>(kKLBookDriverHomeStoryboard, "KLSelectNotifyItemViewController");
        ASSERT_TRUE(chooser);
        chooser->setType(c.type);
        chooser->setIndex(c.index);
        show(chooser);
        EXPECT_EQ(chooser->title(), c.title);
        const auto texts = KLSelectNotifyItemViewController::textsForType(c.type);
        EXPECT_EQ(chooser->firstItemLable()->text(), texts.first);
        EXPECT_EQ(chooser->secondItemLable()->text(), texts.second);
        // The flag tells whether a mark is hidden, so it is the opposite of being marked, and
        // exactly one of the two images shows.
        EXPECT_EQ(chooser->firstItemSelectedImage()->isHidden(), !c.firstMarked);
        EXPECT_EQ(chooser->secondItemSelectedImage()->isHidden(), c.firstMarked);
        EXPECT_EQ(chooser->initIndex(), c.firstMarked ? 0 : 1);
        // Each case starts again from the first screen, so choosers do not pile up on the stack.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
    // The texts of both kinds.
    EXPECT_STREQ(KLSelectNotifyItemViewController::textsForType(0).first, "接受更多顺路订单推送");
    EXPECT_STREQ(KLSelectNotifyItemViewController::textsForType(0).second, "仅接受非常顺路的订单推送");
    EXPECT_STREQ(KLSelectNotifyItemViewController::textsForType(1).first, "接受所有出发时间的订单推送");
    EXPECT_STREQ(KLSelectNotifyItemViewController::textsForType(1).second, "仅接受上下班时间的订单推送");

    // A tap reports and pops; the back arrow reports nothing.
    auto recorder = alloc<ChooserRecorder>();
    auto chooser = scene<KLSelectNotifyItemViewController>(kKLBookDriverHomeStoryboard, "KLSelectNotifyItemViewController");
    chooser->setType(0);
    chooser->setIndex(2);
    chooser->setDelegate(recorder);
    show(chooser);
    tap("接受更多顺路订单推送");
    ui.settle();
    // The chooser was opened with index 2, yet tapping its first item reports 0: reports count
    // from 0 even for type 0, whose own index starts at 1.
    EXPECT_EQ(recorder->items, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(stack().size(), 1u);
    chooser = scene<KLSelectNotifyItemViewController>(kKLBookDriverHomeStoryboard, "KLSelectNotifyItemViewController");
    chooser->setDelegate(recorder);
    show(chooser);
    chooser->clickBackBtn();
    ui.settle();
    // The recorder still holds the one report of the first chooser, so an unchanged size shows
    // that the back arrow added none.
    EXPECT_EQ(recorder->items.size(), 1u);
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(ReminderTest, TheWeekdayChooser) {
    struct Row {
        std::int64_t days;
        const char* text;
    };
    // The days are a bit mask with Monday at bit 1 (value 2) and Sunday at bit 7 (value 128).
    // Monday to Friday is 2+4+8+16+32 = 62, adding 64 and 128 gives 254 for the whole week, and 10
    // is 2+8, Monday and Wednesday. Bit 0 names no day, so 1 gives an empty text just as 0 does.
    const Row rows[] = {{62, "工作日"}, {254, "每天"}, {10, "周一 周三"}, {126, "周一 周二 周三 周四 周五 周六"},
                        {0, ""}, {192, "周六 周日"}, {1, ""}};
    for (const auto& row : rows) EXPECT_EQ(KLRepeatViewController::genaralStringOfWeekDays(row.days), row.text) << row.days;

    auto recorder = alloc<ChooserRecorder>();
    auto chooser = scene<KLRepeatViewController>(kKLNotificationSetStoryboard, "KLRepeat");
    ASSERT_TRUE(chooser);
    chooser->setRepeatDays(254);
    chooser->setRepeatDelegate(recorder);
    show(chooser);
    auto table = chooser->tableview();
    for (int row = 0; row < 7; ++row) {
        auto c = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->textLabel()->text(), KLRepeatViewController::weekdayName(row));
        // All seven bits are set in 254, so every row starts with its checkmark.
        EXPECT_EQ(c->accessoryType(), UITableViewCellAccessoryCheckmark);
    }
    tap("每周六");
    tap("每周日");
    ui.settle();
    // Taking Saturday (64) and Sunday (128) from 254 leaves 62. The chooser's own value changes
    // with each tap, before anything is reported.
    EXPECT_EQ(chooser->repeatDays(), 62);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(6, 0))->accessoryType(),
              UITableViewCellAccessoryNone);
    EXPECT_FALSE(ui.screenshot(kelotest::testOutputPath("shell", "push_weekday_chooser.png")));
    chooser->back();
    ui.settle();
    // Two taps still make a single report, because the days are handed back on leaving and not on
    // each tap.
    EXPECT_EQ(recorder->days, std::vector<std::int64_t>{62});
    EXPECT_EQ(stack().size(), 1u);
}

// Every way of leaving hands the chosen days back, once; a swipe given up halfway hands
// nothing back and leaves the chooser where it was.
TEST_F(ReminderTest, TheWeekdayChooserReportsOnEveryWayBack) {
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    // Each way is a closure over the fixture, so the same checks run on a fresh chooser for all
    // three.
    const Way ways[] = {
        {"the back arrow", [this] { tap("返回"); }},
        {"the edge swipe", [this] { ui.drag(CGPointMake(5, 300), CGPointMake(300, 300), 0.3); }},
        {"Escape or a script's back", [this] { EXPECT_TRUE(ui.back()); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto recorder = alloc<ChooserRecorder>();
        auto chooser = scene<KLRepeatViewController>(kKLNotificationSetStoryboard, "KLRepeat");
        chooser->setRepeatDays(254);
        chooser->setRepeatDelegate(recorder);
        show(chooser);
        // Taking Sunday off makes the value differ from the one set at the start: 254 - 128 = 126.
        tap("每周日");
        // This drag covers 55 points from the edge and is given up, while the one that leaves
        // covers 295. Doing it before every way also shows that an abandoned swipe does not use up
        // the later report.
        ui.drag(CGPointMake(5, 300), CGPointMake(60, 300), 0.3);
        ui.settle();
        EXPECT_TRUE(recorder->days.empty());
        // This has to stop the test on failure, since leaving would otherwise act on a different
        // screen.
        ASSERT_EQ(nav->topViewController(), chooser);
        way.leave();
        ui.settle();
        // Comparing the whole list makes a second report fail as well as a wrong value.
        EXPECT_EQ(recorder->days, std::vector<std::int64_t>{126});
        EXPECT_EQ(stack().size(), 1u);
    }
}

TEST_F(ReminderTest, WithoutProfileSettings) {
    user("");
    // A value left on the device would hide the default, so the key is removed before the screen
    // opens. Opening then writes 1, as the next check shows.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(kLocalMessagePushStateKey);
    auto s = openSettings();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(kLocalMessagePushStateKey).integerValue(), 1);
    EXPECT_TRUE(toggle(s, 0)->isOn());
    EXPECT_TRUE(toggle(s, 1)->isOn());
    EXPECT_TRUE(toggle(s, 2)->isOn());
    // While the same-way switch is on, its section holds the switch row and three value rows: way,
    // time and weekdays.
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(1), 4);
    EXPECT_EQ(right(s, 1), "更多顺路订单");
    EXPECT_EQ(right(s, 2), "所有时间");
    EXPECT_EQ(right(s, 3), "每天");
    for (const char* text : {"关注订单提醒", "顺路订单提醒", "顺路偏好", "订单时间偏好", "重复", "订单提醒铃声", "提交", "取消"})
        EXPECT_TRUE(shows(text)) << text << "\n" << screenTexts();
    // Filling in defaults does not count as an edit; otherwise leaving an untouched screen would
    // ask for confirmation.
    EXPECT_FALSE(s->hasEdits());
    // Sections 10 points apart (their headers, no footers); each value ends clear of its arrow.
    auto table = s->tableView();
    for (NSInteger section = 1; section < table->numberOfSections(); ++section) {
        // The last row of the section above has index count - 1, so the distance is taken from its
        // bottom edge to the top of the next section's first row.
        const NSInteger above = table->numberOfRowsInSection(section - 1) - 1;
        const CGRect last = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(above, section - 1));
        const CGRect first = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section));
        EXPECT_EQ(first.origin.y - CGRectGetMaxY(last), 10) << "section " << section;
    }
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)).origin.y, 10);
    for (NSInteger row = 1; row <= 3; ++row) {
        auto c = std::dynamic_pointer_cast<KLNotificationNormalCell>(cell(s, 1, row));
        ASSERT_TRUE(c && c->rightLabel());
        // The label has to end inside the cell's content, and the next check then fixes the exact
        // distance to its edge.
        EXPECT_LT(CGRectGetMaxX(c->rightLabel()->frame()), c->contentView()->bounds().size.width);
        EXPECT_EQ(c->contentView()->bounds().size.width - CGRectGetMaxX(c->rightLabel()->frame()), KLNotificationNormalCell::kValueGap);
    }
    EXPECT_FALSE(ui.screenshot(kelotest::testOutputPath("shell", "push_reminder_settings.png")));
    // Leaving without edits asks nothing.
    s->back();
    ui.settle();
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(ReminderTest, ProfilesWholeOrInPart) {
    struct Case {
        const char* profile;
        bool watched, sameWay, voice;
        const char* time;
        const char* days;
    };
    // The cases are a full profile, one with a single key and one whose state is the string "0",
    // which is read as off. That last case leaves time and days empty because those rows are not
    // shown.
    const Case cases[] = {
        {R"({"push_watched":0,"message_push_state":2,"push_time_preference":1,"push_days":62,"push_voice":0})", false,
         true, false, "仅上下班时间", "工作日"},
        {R"({"push_days":10})", true, true, true, "所有时间", "周一 周三"},  // the rest from the defaults
        {R"({"message_push_state":"0"})", true, false, true, "", ""},
    };
    // The device holds 2 for every case, so the way row follows it whatever state the profile
    // carries.
    NSUserDefaults::standardUserDefaults()->setObject(Value(std::int64_t{2}), kLocalMessagePushStateKey);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        user(c.profile);
        auto s = openSettings();
        EXPECT_EQ(toggle(s, 0)->isOn(), c.watched);
        EXPECT_EQ(toggle(s, 1)->isOn(), c.sameWay);
        EXPECT_EQ(toggle(s, 2)->isOn(), c.voice);
        // Switched off, the section keeps only its switch row.
        EXPECT_EQ(s->tableView()->numberOfRowsInSection(1), c.sameWay ? 4 : 1);
        if (c.sameWay) {
            EXPECT_EQ(right(s, 1), "仅非常顺路的订单");  // this device's last choice
            EXPECT_EQ(right(s, 2), c.time);
            EXPECT_EQ(right(s, 3), c.days);
        } else {
            // Switching on brings the three rows back, and the way comes from the device's 2
            // although the profile said "0".
            flip(s, 1, true);
            EXPECT_EQ(s->tableView()->numberOfRowsInSection(1), 4);
            EXPECT_EQ(right(s, 1), "仅非常顺路的订单");
            EXPECT_TRUE(s->hasEdits());
        }
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// The question comes when the change is submitted, not when the switch is flipped. Both answers
// are tried on the same screen.
TEST_F(ReminderTest, SwitchingTheSameWayReminderOffAsksFirst) {
    user(R"({"push_watched":1,"message_push_state":1,"push_time_preference":0,"push_days":254,"push_voice":1})");
    auto s = openSettings();
    flip(s, 1, false);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(1), 1);
    EXPECT_TRUE(s->hasEdits());
    s->comit();
    ui.settle();
    ASSERT_TRUE(alertShows("关闭顺路订单提醒")) << screenTexts();
    EXPECT_TRUE(shows("关闭后，系统将不会实时提醒新订单，您可以打开APP查看所有订单。"));
    EXPECT_FALSE(ui.screenshot(kelotest::testOutputPath("shell", "push_reminder_switch_off.png")));
    answerAlert(false);
    // Cancelling puts the switch and its rows back as well as holding the request, so the copy
    // agrees with the profile again.
    EXPECT_TRUE(toggle(s, 1)->isOn());
    EXPECT_TRUE(s->isBtnOn());
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(1), 4);
    EXPECT_EQ(sent(), 0u);

    // The cancelled dialog turned the reminder on again, so it has to be switched off once more
    // before the second attempt.
    flip(s, 1, false);
    s->comit();
    ui.settle();
    answerAlert(true);
    ASSERT_TRUE(runUntil([&] { return sent() == 1; }));
    // Values decoded from a form body are strings, hence "0" in quotes. It is the status sent when
    // the reminder is off.
    EXPECT_EQ(form(peer.requestsTo("/V3/User/updatePushConfigs")[0])["push_status"], Value("0"));
}

// The question depends on where the switch ends up, not on its having been off in between. The
// request still goes out although the settings are back where they started.
TEST_F(ReminderTest, OffAndOnAgainSendsWithoutAsking) {
    user(R"({"push_watched":1,"message_push_state":2,"push_time_preference":0,"push_days":254,"push_voice":1})");
    auto s = openSettings();
    flip(s, 1, false);
    flip(s, 1, true);
    s->comit();
    ui.settle();
    EXPECT_FALSE(KLAlertManager::defaultManager()->currentAlert());
    ASSERT_TRUE(runUntil([&] { return sent() == 1; }));
}

// Follows one settings copy through the three choosers and checks that their combined result
// reaches the request. The order matters, because each step starts from what the one before left.
TEST_F(ReminderTest, ChoosersChangeTheCopy) {
    user(R"({"push_watched":1,"message_push_state":1,"push_time_preference":0,"push_days":254,"push_voice":1})");
    NSUserDefaults::standardUserDefaults()->setObject(Value(std::int64_t{1}), kLocalMessagePushStateKey);
    auto s = openSettings();
    // The way chooser: stored on the device at once.
    s->tableViewDidSelectRowAtIndexPath(s->tableView(), NSIndexPath::indexPathForRowInSection(1, 1));
    ui.settle();
    auto way = top<KLSelectNotifyItemViewController>();
    ASSERT_TRUE(way);
    EXPECT_EQ(way->type(), 0);
    // The stored 1 is passed on unchanged as the chooser's index, since type 0 also counts from 1.
    EXPECT_EQ(way->index(), 1);
    tap("仅接受非常顺路的订单推送");
    ui.settle();
    EXPECT_EQ(nav->topViewController(), s);
    // The second item is stored as 2, before anything is submitted.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(kLocalMessagePushStateKey).integerValue(), 2);
    EXPECT_EQ(right(s, 1), "仅非常顺路的订单");
    EXPECT_TRUE(s->hasEdits());

    s->tableViewDidSelectRowAtIndexPath(s->tableView(), NSIndexPath::indexPathForRowInSection(2, 1));
    ui.settle();
    tap("仅接受上下班时间的订单推送");
    ui.settle();
    EXPECT_EQ(right(s, 2), "仅上下班时间");

    // No weekday left: the reminder goes off and the days stay.
    s->tableViewDidSelectRowAtIndexPath(s->tableView(), NSIndexPath::indexPathForRowInSection(3, 1));
    ui.settle();
    auto days = top<KLRepeatViewController>();
    ASSERT_TRUE(days);
    EXPECT_EQ(days->repeatDays(), 254);
    // The mask is set directly instead of tapping seven rows; going back reports it just the same.
    days->setRepeatDays(0);
    days->back();
    ui.settle();
    // An empty set is turned into "off", and 254 stays in the copy so that switching on again
    // finds days to use.
    EXPECT_EQ(s->cachedData()["push_on"].integerValue(), 0);
    EXPECT_EQ(s->cachedData()["push_days"].integerValue(), 254);
    EXPECT_EQ(s->tableView()->numberOfRowsInSection(1), 1);

    // Another set is kept.
    flip(s, 1, true);
    s->tableViewDidSelectRowAtIndexPath(s->tableView(), NSIndexPath::indexPathForRowInSection(3, 1));
    ui.settle();
    // 10 is 2+8, Monday and Wednesday.
    top<KLRepeatViewController>()->setRepeatDays(10);
    top<KLRepeatViewController>()->back();
    ui.settle();
    EXPECT_EQ(right(s, 3), "周一 周三");

    // The request carries every setting.
    s->comit();
    ASSERT_TRUE(runUntil([&] { return sent() == 1; }));
    const ValueDictionary fields = form(peer.requestsTo("/V3/User/updatePushConfigs")[0]);
    EXPECT_EQ(fields["user_cid"], Value("1001"));
    // The status joins the switch and the way: on, with the second way chosen, gives 2. Time and
    // days come from the other two choosers, while sound and watched orders keep the profile's 1.
    EXPECT_EQ(fields["push_status"], Value("2"));
    EXPECT_EQ(fields["push_days"], Value("10"));
    EXPECT_EQ(fields["time_preference"], Value("1"));
    EXPECT_EQ(fields["voice"], Value("1"));
    EXPECT_EQ(fields["watched"], Value("1"));
}

TEST_F(ReminderTest, LeavingWithEditsAsks) {
    user("");
    auto s = openSettings();
    flip(s, 2, false);
    // The flip has reached the screen's copy, which is what makes leaving ask.
    EXPECT_EQ(s->cachedData()["push_voice"].integerValue(), 0);
    s->back();
    ui.settle();
    ASSERT_TRUE(alertShows("已有编辑修改，是否放弃提交"));
    EXPECT_TRUE(shows("提示"));
    answerAlert(false);
    // Declining keeps the screen and its edits, which is why the next attempt to leave asks again.
    EXPECT_EQ(nav->topViewController(), s);
    s->back();
    ui.settle();
    EXPECT_TRUE(shows("放弃"));
    answerAlert(true);
    EXPECT_EQ(stack().size(), 1u);
    // Giving up the edits closes the screen without a request.
    EXPECT_EQ(sent(), 0u);
}

TEST_F(ReminderTest, SendingAndItsAnswers) {
    user(R"({"push_watched":1,"message_push_state":1,"push_time_preference":0,"push_days":254,"push_voice":1})");
    // The device says 2 while the profile says 1, so the state saved at the end shows which of the
    // two is submitted.
    NSUserDefaults::standardUserDefaults()->setObject(Value(std::int64_t{2}), kLocalMessagePushStateKey);
    // A refusal keeps the screen and its edits.
    peer.answer("/V3/User/updatePushConfigs", 200, R"({"code":215,"message":"参数无效"})");
    auto s = openSettings();
    flip(s, 0, false);
    s->comit();
    ASSERT_TRUE(runUntil([&] { return shows("参数无效"); }));
    EXPECT_EQ(nav->topViewController(), s);
    EXPECT_TRUE(s->hasEdits());

    peer.answer("/V3/User/updatePushConfigs", 200, R"({"code":0,"message":"提交成功"})");
    // The same edits go out again without another flip, which works only because the refusal kept
    // them.
    s->comit();
    ASSERT_TRUE(runUntil([&] { return stack().size() == 1; }));
    EXPECT_TRUE(shows("提交成功"));
    const Value profile = KLUser::currentUser()->profileInfo();
    // The profile now carries the device's 2 in place of its earlier 1.
    EXPECT_EQ(profile["message_push_state"].integerValue(), 2);
    EXPECT_EQ(profile["push_watched"].integerValue(), 0);
    // A setting that was not edited comes through the save with its old value.
    EXPECT_EQ(profile["push_days"].integerValue(), 254);
}

TEST_F(ReminderTest, ASavedChangeReachesEachOfTheSixProfileKeys) {
    user(R"({"push_watched":1,"message_push_state":1,"push_time_preference":0,"push_days":254,"push_voice":1})");
    NSUserDefaults::standardUserDefaults()->setObject(Value(std::int64_t{2}), kLocalMessagePushStateKey);
    peer.answer("/V3/User/updatePushConfigs", 200, R"({"code":0,"message":"提交成功"})");
    auto s = openSettings();
    // Every setting changed, so a key saved under another name keeps its old value.
    flip(s, 0, false);
    flip(s, 2, false);
    // Time and weekdays are changed through their choosers, because these rows have no switch to
    // flip.
    s->tableViewDidSelectRowAtIndexPath(s->tableView(), NSIndexPath::indexPathForRowInSection(2, 1));
    ui.settle();
    tap("仅接受上下班时间的订单推送");
    ui.settle();
    s->tableViewDidSelectRowAtIndexPath(s->tableView(), NSIndexPath::indexPathForRowInSection(3, 1));
    ui.settle();
    ASSERT_TRUE(top<KLRepeatViewController>());
    top<KLRepeatViewController>()->setRepeatDays(10);
    top<KLRepeatViewController>()->back();
    ui.settle();

    // Pairs each profile key with its value before and after the save. No step above touches the
    // way, yet message_push_state goes from 1 to 2, because the device's stored choice is what
    // gets saved.
    struct Key {
        const char* name;
        std::int64_t before, after;
    };
    const Key keys[] = {
        {"cid", 0, 1001},  // the profile had none
        {"message_push_state", 1, 2},
        {"push_days", 254, 10},
        {"push_time_preference", 0, 1},
        {"push_voice", 1, 0},
        {"push_watched", 1, 0},
    };
    // Read after the edits and before submitting, so these checks also show that edits stay in the
    // screen's copy until then.
    const Value before = KLUser::currentUser()->profileInfo();
    for (const auto& key : keys) EXPECT_EQ(before[key.name].integerValue(), key.before) << key.name;
    s->comit();
    // The screen closes once the answer has been accepted, so a stack of one marks the moment when
    // the profile can be read.
    ASSERT_TRUE(runUntil([&] { return stack().size() == 1; }));
    const Value after = KLUser::currentUser()->profileInfo();
    for (const auto& key : keys) EXPECT_EQ(after[key.name].integerValue(), key.after) << key.name;
}

// Leaves out the user() step the other tests take, so the screen opens with a saved session but no
// user id to submit for.
TEST_F(ReminderTest, NothingIsSentWithoutAUser) {
    auto s = openSettings();
    // Guards the premise: if another test's user were still present, a request could rightly go
    // out and the checks below would mean nothing.
    ASSERT_FALSE(GlobalObj::userInfoEntity() && !GlobalObj::userInfoEntity()->cid.empty());
    flip(s, 2, false);
    s->comit();
    // A count of zero proves something only after all loads have ended, since a request still
    // under way would not be counted yet.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(sent(), 0u);
    // Submitting without a user leaves the screen open.
    EXPECT_EQ(nav->topViewController(), s);
}

}  // namespace
