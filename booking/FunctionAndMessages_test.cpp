// The function bar (columns, states, the fee chooser, the friend, the voice hint), the
// leave-a-message screen (the commit rule, phrases, the voice row) and the message chips.

#include "booking/BookingTest_test.h"
#include "booking/KLFunctionView.h"
#include "booking/KLMessagesCollectionCell.h"
#include "booking/KLPriceView.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLMessageEditorLink.h"
#include "tests/support/LeavingRoads.h"
#include "ui/KLBarButtonItem.h"
#include "ui/media/CustomButton.h"
#include "ui/media/KLVoiceMsgButton.h"
#include "ui/screens/KLBaseController.h"
#include "ui/text/KLTextInputView.h"

namespace bookingtest {
namespace {

// Each test puts real views into the fixture's window, drives them by taps or direct calls, and
// then reads three kinds of result: what the views show, what the delegates were told, and which
// requests and usage events went out. The function bar is added straight to the window, while the
// message screen is presented from a plain root controller, so that a commit or a cancel has
// something to dismiss back to. Delegate calls land in recorders, which keep them in order so that
// their number can be checked too. Tests that open several message screens in a loop empty the
// window after each round.
class MessageRecorder : public KLMessageDelegate {
public:
    // Keeps only whether a voice note came, not its bytes. The address stays optional, so a
    // missing address and an empty one remain different in a report.
    void messageDidFinishedVoiceRecordDurationURL(const std::string& text, const std::optional<NSData>& voice, double duration,
                                                  const std::optional<std::string>& url) override {
        reports.push_back({text, voice.has_value(), duration, url});
    }
    // Appends rather than overwrites, so comparing with a one-element vector also shows that there
    // was exactly one call.
    void voiceMessageNeedSetToPersonal(bool needSet) override { personal.push_back(needSet); }
    struct Report {
        std::string text;
        bool voice;
        double duration;
        std::optional<std::string> url;
    };
    std::vector<Report> reports;
    std::vector<bool> personal;
};

// Keeps the text of each tap in order, repeats included, so two taps on the same chip show up as
// two entries.
class ChipRecorder : public KLMessagesViewDelegate {
public:
    void messageViewDidAddMsg(const std::shared_ptr<KLMessagesView>&, const std::string& msg) override { taps.push_back(msg); }
    std::vector<std::string> taps;
};

class FunctionAndMessagesTest : public BookingTest {
protected:
    // Lays the bar out before returning it, so a test can read the column frames at once, without
    // settling the ui.
    KLFunctionViewRef bar(CGFloat width = 375) {
        auto view = alloc<KLFunctionView>();
        view->initWithFrame(CGRectMake(0, 300, width, 75));
        window->addSubview(view);
        view->layoutIfNeeded();
        return view;
    }
    // With tips false the price has no tip_info at all, which is how the bar sees a price without
    // fee rules. A fee of 0 means that none is chosen yet, so the chooser falls back to the
    // recommended one.
    static KLPriceViewRef priceWithTips(bool tips, float fee = 0) {
        auto panel = alloc<KLPriceView>();
        panel->initWithFrame(CGRectMake(0, 0, 375, 73));
        auto price = alloc<PriceEntity>();
        if (tips) {
            // These rules give the chooser 0 and then 3 to 30 in steps of 1, which makes 29
            // entries.
            price->tip_info = alloc<TipInfoEntity>();
            price->tip_info->min = 3;
            price->tip_info->max = 30;
            price->tip_info->incrby = 1;
            price->tip_info->recommend_price = 5;
        }
        panel->setPriceEntity(price);
        panel->setThanksfee(fee);
        return panel;
    }
    // The message screen presented in a navigation controller from a plain first screen.
    KLLeaveMessageControllerRef openMessages(std::int64_t type, bool asDriver, const std::function<void(KLLeaveMessageController&)>& setUp = {}) {
        // setUp runs after the init but before the presentation, so the values it hands in are
        // already there when the screen first appears. Changes made on the returned screen count
        // as the user's edits.
        auto screen = alloc<KLLeaveMessageController>();
        screen->initWithRideTypeAsDriver(type, asDriver);
        screen->setDelegate(recorder);
        if (setUp) setUp(*screen);
        present(screen);
        return screen;
    }
    // Kept apart from openMessages so that a screen made elsewhere, as by the links, can be shown
    // in the same way. Each call replaces the root, and tests check that root presents nothing to
    // see that the screen has closed.
    void present(const KLLeaveMessageControllerRef& screen) {
        root = alloc<KLBaseController>();
        root->init();
        window->setRootViewController(root);
        auto nav = alloc<UINavigationController>();
        nav->initWithRootViewController(screen);
        root->presentViewController(nav, false, nullptr);
        ui.settle();
    }
public:
    // Public because the lambdas of the commit table call it through a FunctionAndMessagesTest
    // reference: a test body belongs to a derived class, and C++ lets that class reach protected
    // members only through its own type. The tap comes first to give the input the focus before
    // typing.
    void typeText(const KLLeaveMessageControllerRef& screen, const std::string& text) {
        check(ui.tap(UIViewRef(screen->inputText()->textInputView())));
        if (!text.empty()) check(ui.type(text));
        ui.settle();
    }

protected:
    std::shared_ptr<KLBaseController> root;
    // Held by the fixture for the whole test and shared by the screens opened in it, so its counts
    // run on from one screen to the next.
    std::shared_ptr<MessageRecorder> recorder = alloc<MessageRecorder>();
    // The price that the fee block passes to the chooser. The block reads it at the moment of the
    // tap, so giving it a new value changes what the next tap opens.
    KLPriceViewRef lastPrice;
};

TEST_F(FunctionAndMessagesTest, ColumnsOfTheBarWithAndWithoutTheMessage) {
    struct Case {
        CGFloat width;
        // One column is a third of the bar in whole points: 375 / 3 = 125, and 320 / 3 = 106.67
        // becomes 107. In the narrow bar the three columns therefore add up to 321, one point more
        // than its width.
        CGFloat w;
    } cases[] = {{375, 125}, {320, 107}};
    for (const auto& c : cases) {
        auto view = bar(c.width);
        // The columns are centred in the height of 75: (75 - 50) / 2 = 12.5 for the buttons and
        // (75 - 40) / 2 = 17.5 for the lines.
        EXPECT_EQ(view->notiBtn()->frame(), CGRectMake(0, 12.5, c.w, 50));
        EXPECT_EQ(view->thanksfeeBtn()->frame(), CGRectMake(c.w, 12.5, c.w, 50));
        EXPECT_EQ(view->messageBtn()->frame(), CGRectMake(2 * c.w, 12.5, c.w, 50));
        EXPECT_EQ(view->seperatedLine1()->frame(), CGRectMake(c.w, 17.5, 0.5, 40));
        EXPECT_EQ(view->seperatedLine2()->frame(), CGRectMake(2 * c.w, 17.5, 0.5, 40));
        // Without the message the two columns left share the bar: the first line moves to the
        // middle and the buttons to the quarter points.
        view->setNeedShowLeaveMessage(false);
        EXPECT_TRUE(view->messageBtn()->isHidden());
        EXPECT_TRUE(view->seperatedLine2()->isHidden());
        EXPECT_EQ(view->seperatedLine1()->center().x, c.width / 2);
        // The centre is rounded down to a whole point: 375 / 4 = 93.75 gives 93 and 375 * 3 / 4 =
        // 281.25 gives 281, while 320 gives exactly 80 and 240.
        EXPECT_EQ(view->notiBtn()->center().x, std::floor(c.width / 4));
        EXPECT_EQ(view->thanksfeeBtn()->center().x, std::floor(c.width * 3 / 4));
        view->removeFromSuperview();
    }
}

TEST_F(FunctionAndMessagesTest, ColumnStatesForTheFeeTheMessageAndTheFriend) {
    auto view = bar();
    EXPECT_EQ(view->thanksfeeBtn()->currentTitle(), "感谢费");
    view->updateThanksFee(5);
    EXPECT_EQ(view->thanksfeeBtn()->currentTitle(), "5元");
    EXPECT_EQ(view->thanksfeeBtn()->imageForState(UIControlStateNormal), UIImage::imageNamed("b2_icon_cost_successful"));
    // A fee of 0 is the same as no fee: both the title and the icon go back, rather than showing a
    // zero amount.
    view->updateThanksFee(0);
    EXPECT_EQ(view->thanksfeeBtn()->currentTitle(), "感谢费");
    EXPECT_EQ(view->thanksfeeBtn()->imageForState(UIControlStateNormal), UIImage::imageNamed("b2_icon_cost"));

    // Text, voice data or an address is each enough on its own to mark the message as left. Empty
    // strings count as absent, as the second row shows.
    struct Message {
        std::optional<std::string> text;
        std::optional<NSData> voice;
        std::optional<std::string> url;
        const char* title;
    } messages[] = {{std::nullopt, std::nullopt, std::nullopt, "自由留言"},
                    {"", std::nullopt, "", "自由留言"},
                    {std::nullopt, NSData::fromString("#!AMR\n"), std::nullopt, "已留言"},
                    {std::nullopt, std::nullopt, "http://v/1.amr", "已留言"},
                    {"路边等", std::nullopt, std::nullopt, "已留言"}};
    for (const auto& m : messages) {
        // All three are set in every round, nullopt included, so that what one row left behind
        // cannot decide the title of the next.
        view->setInitiatorComment(m.text);
        view->setVoiceMessage(m.voice);
        view->setVoiceURL(m.url);
        EXPECT_EQ(view->messageBtn()->currentTitle(), m.title);
    }

    // No record has a usable picture address: the first is empty and the others have none, so the
    // icon follows the gender. Only 1 gives the male picture here; 2 and the text "x" both give
    // the female one.
    struct Friend {
        ValueDictionary record;
        const char* icon;
    } friends[] = {{{{"cid", "c1"}, {"name", "小李"}, {"gender", 1}, {"logourl", ""}}, "F0_default_male_colour"},
                   {{{"cid", "c2"}, {"name", "小张"}, {"gender", 2}}, "F0_default_female_colour"},
                   {{{"cid", "c3"}, {"name", "小周"}, {"gender", "x"}}, "F0_default_female_colour"}};
    for (const auto& f : friends) {
        // The friend's record is nested under selectFriendInfo beside the message, and the column
        // takes its name and icon from the nested part.
        view->setInformFriendDic(ValueDictionary{{"selectFriendInfo", f.record}, {"message", "同路"}});
        EXPECT_EQ(view->notiBtn()->iconImage->image(), UIImage::imageNamed(f.icon));
        EXPECT_EQ(view->notiBtn()->titleLabel->text(), f.record["name"].description());
    }
    view->setInformFriendDic(std::nullopt);
    EXPECT_EQ(view->notiBtn()->titleLabel->text(), "通知拼友");

    // The chooser's answer: a friend other than the one shown is logged.
    UsageAnalytics::primary()->clearReports();
    // No friend is set at this point, so c1 is new and logged. The second c1 matches the one shown
    // and is not, and c2 differs again: three answers make two events.
    view->selectedFriend(ValueDictionary{{"selectFriendInfo", ValueDictionary{{"cid", "c1"}, {"name", "小李"}}}});
    view->selectedFriend(ValueDictionary{{"selectFriendInfo", ValueDictionary{{"cid", "c1"}, {"name", "小李"}}}});
    view->selectedFriend(ValueDictionary{{"selectFriendInfo", ValueDictionary{{"cid", "c2"}, {"name", "小张"}}}});
    EXPECT_EQ(events(), (std::vector<std::string>{"p_inform_friends_order", "p_inform_friends_order"}));
    // An answer without a friend clears the stored one instead of leaving c2 in place.
    view->selectedFriend(std::nullopt);
    EXPECT_FALSE(view->informFriendDic());

    // Taps report; the notify column goes dead when told.
    int friendTaps = 0;
    // The first tap comes before any call to setInformBtnEnable and the second after enabling, and
    // both count. The third, after disabling, does not, so the total is 2.
    view->setBlockAtFriendsTouched([&] { ++friendTaps; });
    view->notiBtn()->tapButton();
    view->setInformBtnEnable(true);
    view->notiBtn()->tapButton();
    view->setInformBtnEnable(false);
    view->notiBtn()->tapButton();
    EXPECT_EQ(friendTaps, 2);
}

TEST_F(FunctionAndMessagesTest, TheFeeChooserNeedsTheServersRulesAndOpensOnTheFee) {
    auto view = bar();
    std::vector<float> fees;
    // The bar only reports the touch; opening the chooser is left to the owner of the block, which
    // has the price.
    view->setBlockThanksFeeTouched([&] { view->showPickerWithType(3, lastPrice); });
    view->setBlockThanksFeeSetted([&](float fee) { fees.push_back(fee); });
    UsageAnalytics::primary()->clearReports();
    lastPrice = priceWithTips(false);
    check(ui.tap(UIViewRef(view->thanksfeeBtn())));
    // The tap is logged even though no chooser opens, so these events count touches and not
    // openings.
    EXPECT_EQ(events(), (std::vector<std::string>{"p_sub_addtips_city", "taxi_passenger_addtips"}));
    EXPECT_FALSE(view->thanksFeePicker()) << "no rules before the first price";

    lastPrice = priceWithTips(true);
    check(ui.tap(UIViewRef(view->thanksfeeBtn())));
    ui.settle();
    // This pointer is used again further down, after the sheet has been confirmed and reopened.
    auto sheet = view->thanksFeePicker();
    ASSERT_TRUE(sheet);
    // The chooser is tied to a hidden text field: the field is first responder while the sheet is
    // up and gives that up on confirmation.
    EXPECT_TRUE(view->hidePricePickerTF()->isFirstResponder());
    EXPECT_EQ(sheet->metaData()->currentNum(), 5) << "the recommended fee";
    EXPECT_EQ(sheet->metaData()->numbers().front(), 0);
    EXPECT_EQ(sheet->metaData()->numbers().back(), 30);
    EXPECT_TRUE(std::dynamic_pointer_cast<KLNumberChooseInterCityPriceMetaData>(sheet->metaData())) << "the large table for type 3";
    EXPECT_EQ(sheet->explanatinoLabel->text(), "5块10块也是爱");
    // The fees are 0, 3, 4, ... 30: the eleventh is 12.
    sheet->chooseView()->returnToBasicPositionWithDistance(10 * sheet->chooseView()->numberViewCellWidth());
    sheet->sureclicked();
    // Ten cell widths from the start lead to index 10. After the leading 0 the fee at index i is i
    // + 2, hence 12.
    EXPECT_EQ(fees, std::vector<float>{12});
    EXPECT_FALSE(view->hidePricePickerTF()->isFirstResponder());
    EXPECT_EQ(events().back(), "taxi_passenger_addtips_success");

    // A fee chosen before: the chooser opens on it.
    lastPrice = priceWithTips(true, 8);
    view->showPickerWithType(3, lastPrice);
    // The chosen fee of 8 wins over the recommended 5. It is read through the sheet of the first
    // opening, so reopening must refill that same sheet.
    EXPECT_EQ(sheet->metaData()->currentNum(), 8);
    // The class names mislead here: type 3 gets the InterCity table, while type 7 gets the plain
    // price one and must not get the other.
    EXPECT_TRUE(std::dynamic_pointer_cast<KLNumberChoosePriceMetaData>(KLFunctionView::metaDataInThanksFeePickerWithRideType(7)));
    EXPECT_FALSE(std::dynamic_pointer_cast<KLNumberChooseInterCityPriceMetaData>(KLFunctionView::metaDataInThanksFeePickerWithRideType(7)))
        << "the small table for intercity";
}

TEST_F(FunctionAndMessagesTest, TheVoiceHintShowsOncePerInstallation) {
    auto first = bar();
    // Hiding the bar and showing it again makes it appear afresh, and the hint is looked for after
    // that change.
    first->setHidden(true);
    first->setHidden(false);
    ui.settle();
    EXPECT_TRUE(shows("留言可以录制语音啦，赶紧来试试"));
    // Checked while the hint is still up, so the flag has to be stored when the hint is shown and
    // not only once it is dismissed.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey(kVoiceInformGuideKey));
    ui.tap(CGPointMake(10, 650));  // a touch anywhere dismisses it
    ui.settle();
    EXPECT_FALSE(shows("留言可以录制语音啦，赶紧来试试"));
    auto second = bar();
    second->setHidden(true);
    second->setHidden(false);
    ui.settle();
    EXPECT_FALSE(shows("留言可以录制语音啦，赶紧来试试"));
    // The guide is asked directly as well, so the once-only rule must hold in the guide itself and
    // not just in the way the bar calls it.
    KLVoiceInformGuide again;
    EXPECT_FALSE(again.show(second->messageBtn()));
}

// The hint floats over the window: it goes when its bar's screen goes, by any road, and
// leaves the next screen its taps.
TEST_F(FunctionAndMessagesTest, TheVoiceHintGoesWithItsScreenByEveryRoad) {
    const std::string hint = "留言可以录制语音啦，赶紧来试试";
    // Declared outside the loop because the roads are built once and their lambdas capture it by
    // reference; each round puts its own navigation controller into it.
    std::shared_ptr<UINavigationController> nav;
    const auto roads = kelotest::leavingRoads([&] { nav->popViewControllerAnimated(false); }, ui, [&](const UIViewControllerRef& next) { nav->pushViewController(next, false); });
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Without clearing the flag the hint would appear on the first road only, and the later
        // rounds would stop at the assertion that it shows.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kVoiceInformGuideKey);
        // A screen below the form, so that a pop has somewhere to land.
        auto first = alloc<KLBaseController>();
        first->init();
        nav = alloc<UINavigationController>();
        nav->initWithRootViewController(first);
        window->setRootViewController(nav);
        auto form = alloc<KLBaseController>();
        form->init();
        nav->pushViewController(form, false);
        ui.settle();
        auto functions = alloc<KLFunctionView>();
        functions->initWithFrame(CGRectMake(0, 300, 375, 75));
        form->view()->addSubview(functions);
        functions->setHidden(true);
        functions->setHidden(false);
        ui.settle();
        ASSERT_TRUE(shows(hint));
        road.leave();
        ui.settle();
        // Makes sure that the road really left the form; otherwise the check on the hint would say
        // nothing about leaving.
        EXPECT_NE(nav->topViewController(), form);
        EXPECT_FALSE(shows(hint));
        const CGRect screen = window->bounds();
        // A view left floating over the window would catch this touch in the middle of the screen,
        // even if it no longer showed the text.
        auto hit = window->hitTest(CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen)), nullptr);
        EXPECT_TRUE(hit && hit->isDescendantOfView(nav->topViewController()->view())) << "the next tap is the next screen's";
    }
}

// Typed text must have 1 to 50 characters and not consist of spaces alone. Emptying the text
// counts as a change if one was handed in and may be erased. A handed voice note enables the
// button without any edit.
TEST_F(FunctionAndMessagesTest, TheCommitRuleOverTextVoiceAndWhatWasHandedIn) {
    struct Case {
        const char* what;
        std::string handedText;
        bool handedVoice;
        bool canNotErase;
        // Runs once the screen is up. Text set by setText is followed by checkCommitEnable, which
        // brings the button up to date, while typed text needs no such call.
        std::function<void(FunctionAndMessagesTest&, const KLLeaveMessageControllerRef&)> act;
        bool enabled;
    } cases[] = {
        {"nothing", "", false, false, [](auto&, auto&) {}, false},
        {"one letter", "", false, false, [](FunctionAndMessagesTest& t, auto& s) { t.typeText(s, "a"); }, true},
        {"only spaces", "", false, false, [](FunctionAndMessagesTest& t, auto& s) { t.typeText(s, "   "); }, false},
        {"51 characters", "", false, false, [](auto&, auto& s) { s->inputText()->setText(std::string(51, 'x')); s->checkCommitEnable(); }, false},
        {"50 characters", "", false, false, [](auto&, auto& s) { s->inputText()->setText(std::string(50, 'x')); s->checkCommitEnable(); }, true},
        {"51 with a recorded note and no text handed in", "", false, false,
         [](auto&, auto& s) {
             // The note arrives after opening, without an address. With no text handed in, it
             // lifts the limit and 51 characters may be committed; the next case starts from a
             // handed text and a handed note, and there the limit still holds.
             s->voiceMsgSettedWithDataDurationURL(NSData::fromString("#!AMR\n"), 3, nullptr);
             s->inputText()->setText(std::string(51, 'x'));
             s->checkCommitEnable();
         },
         true},
        {"51 with a note when a text was handed in", "路边等", true, false,
         [](auto&, auto& s) { s->inputText()->setText(std::string(51, 'x')); s->checkCommitEnable(); }, false},
        {"erasing a handed text", "路边等", false, false,
         [](auto&, auto& s) { s->inputText()->setText(""); s->checkCommitEnable(); }, true},
        {"erasing when it may not be erased", "路边等", false, true,
         [](auto&, auto& s) { s->inputText()->setText(""); s->checkCommitEnable(); }, false},
        {"a handed voice note alone", "", true, false, [](auto&, auto&) {}, true},
    };
    for (const auto& c : cases) {
        auto screen = openMessages(3, false, [&](KLLeaveMessageController& s) {
            // An empty string is handed in as well and counts as no text, which is why the first
            // case stays disabled.
            s.setMsg(c.handedText);
            if (c.handedVoice) s.setVoiceURLDuration("http://v/1.amr", 4);
            s.setCanNotErase(c.canNotErase);
        });
        EXPECT_EQ(screen->title(), "留言");
        c.act(*this, screen);
        EXPECT_EQ(screen->commitItem()->enable(), c.enabled) << c.what;
        // Takes this round's screen out of the window before the next case opens its own.
        window->setRootViewController(nullptr);
    }
}

TEST_F(FunctionAndMessagesTest, CommitReportsEverythingCancelNothing) {
    auto screen = openMessages(3, false, [](KLLeaveMessageController& s) {
        s.setMsg("路边等");
        // Hands in the recording itself, whereas setVoiceURLDuration hands in an address.
        s.setVoiceDuration(NSData::fromString("#!AMR\n"), 5);
    });
    EXPECT_EQ(screen->inputText()->text(), "路边等");
    screen->inputText()->setText("");
    screen->checkCommitEnable();
    // This flag reaches the delegate through a method of its own and is not part of the report.
    screen->voiceMsgNeedSetToPersonal(true);
    screen->commit();
    ui.settle();
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0].text, "") << "an erased message is a valid change";
    EXPECT_TRUE(recorder->reports[0].voice);
    EXPECT_EQ(recorder->reports[0].duration, 5);
    EXPECT_EQ(recorder->personal, std::vector<bool>{true});
    // Committing also closes the screen, after the report has been made.
    EXPECT_EQ(root->presentedViewController(), nullptr);

    auto again = openMessages(3, false);
    // Something is typed first, so that leaving has a change to throw away.
    typeText(again, "b");
    again->back();
    ui.settle();
    EXPECT_EQ(recorder->reports.size(), 1u) << "取消 reports nothing";
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// The route forms of home open the driver's editor through the links, with what the form holds.
TEST_F(FunctionAndMessagesTest, TheLinkMakesTheDriversEditorFromWhatTheFormHolds) {
    auto screen = std::dynamic_pointer_cast<KLLeaveMessageController>(
        KLLinks::messageEditor({.rideType = 3,
                                .asDriver = true,
                                .message = "准时出发",
                                .voice = NSData::fromString("#!AMR\n"),
                                .voiceDuration = 4,
                                .delegate = recorder}));
    ASSERT_TRUE(screen);
    present(screen);
    EXPECT_EQ(screen->inputText()->text(), "准时出发");
    // The request path shows that asDriver got through the link: a passenger's editor asks a
    // different path for its phrases.
    EXPECT_FALSE(sent("/Route/getRouteBaseCommentList").empty()) << "the driver's phrases";
    // Nothing was edited, so the report must repeat the text, voice and duration that were handed
    // in.
    screen->commit();
    ui.settle();
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0].text, "准时出发");
    EXPECT_TRUE(recorder->reports[0].voice);
    EXPECT_EQ(recorder->reports[0].duration, 4);
}

TEST_F(FunctionAndMessagesTest, PhrasesByKindJoinedWithAFullWidthSemicolon) {
    // The middle entry has no content and must be skipped, which leaves two phrases out of three
    // entries.
    answer(kTakeAWordListPath, {{"list", {{{"content", "我在路边等"}}, {{"other", 1}}, {{"content", "有行李"}}}}});
    answer(kRouteBaseCommentListPath, {{"list", {{{"content", "准时出发"}}}}});
    logIn("cid-3");
    // For a passenger the ride type is mapped to a phrase type: 1 and 22 to 0, 7 to 2, 21 to 3. A
    // driver's request goes to the other path and carries the ride type as it is.
    struct Case {
        std::int64_t type;
        bool driver;
        const char* path;
        const char* key;
        const char* value;
    } cases[] = {{1, false, kTakeAWordListPath, "type", "0"},
                 {7, false, kTakeAWordListPath, "type", "2"},
                 {21, false, kTakeAWordListPath, "type", "3"},
                 {22, false, kTakeAWordListPath, "type", "0"},
                 {7, true, kRouteBaseCommentListPath, "route_type", "7"}};
    for (const auto& c : cases) {
        // Drops the requests of earlier rounds, so that exactly one is expected below.
        net().clearLog();
        auto screen = openMessages(c.type, c.driver);
        // Waits for the phrases and not just for the request, so the answer has been taken in
        // before the log is read.
        ASSERT_TRUE(runUntil([&] { return !screen->messages().empty(); })) << c.type;
        auto asked = sent(c.path);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0][c.key], c.value) << c.type;
        EXPECT_EQ(asked[0]["user_cid"], "cid-3");
        window->setRootViewController(nullptr);
    }
    auto screen = openMessages(3, false);
    ASSERT_TRUE(runUntil([&] { return screen->messages().size() == 2; }));
    EXPECT_EQ(screen->messages(), (std::vector<std::string>{"我在路边等", "有行李"}));
    ui.settle();
    // A tapped chip adds its phrase to the text. The separator goes between two phrases only, so
    // the first one stands without it.
    check(ui.tap(ViewQuery::text("我在路边等")));
    check(ui.tap(ViewQuery::text("有行李")));
    EXPECT_EQ(screen->inputText()->text(), "我在路边等；有行李");
    EXPECT_TRUE(screen->commitItem()->enable());

    // A failed fetch is silent: no chips, no toast.
    net().reset();
    net().install();
    KLHttpClient::setHostRecord("api.kelo.test", platform::Clock::wallTime() + 1e8);
    answer(kTakeAWordListPath, {{"code", 500}, {"message", "服务器走神了"}});
    auto failed = openMessages(3, false);
    // No phrases will come to wait for, so this waits for the request, and running until idle then
    // lets the error be handled before the silence is checked.
    ASSERT_TRUE(runUntil([&] { return !sent(kTakeAWordListPath).empty(); }));
    runUntilIdle();
    ui.settle();
    EXPECT_TRUE(failed->messages().empty());
    EXPECT_FALSE(shows("服务器走神了"));
}

TEST_F(FunctionAndMessagesTest, TheVoiceRowAfterTheEditor) {
    // Without an address asked for, the row takes the data and drops an address.
    auto screen = openMessages(3, false, [](KLLeaveMessageController& s) { s.setVoiceURLDuration("http://v/1.amr", 4); });
    // The row starts with an address and 4 seconds; the new recording replaces both, so an old
    // address cannot stay beside new data.
    screen->voiceMsgSettedWithDataDurationURL(NSData::fromString("#!AMR\nnew"), 6, nullptr);
    EXPECT_TRUE(screen->voiceRow()->voiceData());
    EXPECT_FALSE(screen->voiceRow()->URL());
    EXPECT_EQ(screen->voiceRow()->duration(), 6);
    window->setRootViewController(nullptr);
    // With an address asked for, a note whose upload failed (no address) is dropped.
    auto uploading = openMessages(3, false, [](KLLeaveMessageController& s) { s.setNeedGetURL(true); });
    uploading->voiceMsgSettedWithDataDurationURL(NSData::fromString("#!AMR\n"), 3, nullptr);
    EXPECT_FALSE(uploading->voiceRow()->voiceData());
    EXPECT_FALSE(uploading->voiceRow()->URL());
    // The same recording is kept once it comes with an address, and then the row holds both.
    uploading->voiceMsgSettedWithDataDurationURL(NSData::fromString("#!AMR\n"), 3, NSURL::URLWithString("http://v/2.amr"));
    EXPECT_TRUE(uploading->voiceRow()->voiceData());
    EXPECT_EQ(uploading->voiceRow()->URL(), std::optional<std::string>("http://v/2.amr"));
    // The same mapping as in the phrase request, where type 7 is sent as "2".
    EXPECT_EQ(KLLeaveMessageController::messageTypeWithRideType(7), 2);
}

TEST_F(FunctionAndMessagesTest, ChipsAreSizedByMeasurementAndReportEveryTap) {
    ValueDictionary attributes{{NSFontAttributeName, Value(UIFont::systemFontOfSize(13))}};
    for (const std::string phrase : {"我在路边等", "可以走高速", "a"}) {
        // The width of 1e6 keeps the phrase on one line, so the measured width is that of the
        // whole text.
        const CGRect measured = NSStringDrawing::boundingRectWithSize(phrase, CGSizeMake(1e6, 30), NSStringDrawingUsesLineFragmentOrigin, attributes);
        // The chip adds 17 points across and 10 down to the measured text at size 13.
        EXPECT_EQ(KLMessagesCollectionCell::sizeWithMsg(phrase), CGSizeMake(measured.size.width + 17, measured.size.height + 10)) << phrase;
    }
    auto chips = alloc<KLMessagesView>();
    chips->initWithFrame(CGRectMake(0, 200, 375, 300));
    window->addSubview(chips);
    auto taps = alloc<ChipRecorder>();
    chips->setDelegate(taps);
    chips->setMsgs({});
    ui.settle();
    EXPECT_EQ(chips->collectionView()->numberOfItemsInSection(0), 0);
    chips->setMsgs({"我在路边等", "有行李"});
    ui.settle();
    check(ui.tap(ViewQuery::text("有行李")));
    check(ui.tap(ViewQuery::text("有行李")));
    EXPECT_EQ(taps->taps, (std::vector<std::string>{"有行李", "有行李"}));
    // A new list replaces the old chips instead of adding to them.
    chips->setMsgs({"可以走高速"});
    ui.settle();
    EXPECT_FALSE(shows("有行李"));
    EXPECT_TRUE(shows("可以走高速"));
    // The list bounces even when, as now, a single chip is far from filling it.
    EXPECT_TRUE(chips->collectionView()->alwaysBounceVertical());
}

}  // namespace
}  // namespace bookingtest
