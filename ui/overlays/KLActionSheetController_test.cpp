// The bottom action sheet shown over the window: its rows, gaps, colours, text block, title
// row and blur, what an action and the cancel row do, on the virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIVisualEffectView.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

namespace modal = UIViewController_ModalPresent;

// Fixture that puts sheets over a plain navigation controller and reads back the outcome in two
// ways: frames converted to window coordinates, and the titles that tapped actions leave in ran.
// The order is fixed: SetUp installs the navigation as the window's root, present() builds a sheet
// on it and lets the slide finish, and then a test measures or taps. The expected frames count up
// from the bottom of a 375 by 667 window.
class KLActionSheetControllerTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        navigation = kelotest::makePlainNavigation();
        window->setRootViewController(navigation);
        ui.settle();
    }

    // The handler records the title of the action it is given, not the title captured here, so a
    // sheet that passed the wrong action would show up in ran. It never closes the sheet, which
    // lets a test see what the sheet does by itself.
    KLActionSheetActionRef action(const std::string& title, bool highlight = false) {
        auto a = alloc<KLActionSheetAction>();
        a->initWithTitleAndAction(title, [this](const KLActionSheetActionRef& tapped) { ran.push_back(tapped->title()); });
        a->setHighlight(highlight);
        return a;
    }
    std::shared_ptr<KLActionSheetController> present(const std::string& title, std::vector<KLActionSheetActionRef> actions,
                                                     std::optional<std::string> content = std::nullopt) {
        auto sheet = alloc<KLActionSheetController>();
        sheet->initWithTitleActions(title, std::move(actions));
        // Has to come before presenting: the sheet builds its text block when its view loads, and
        // a later content would not appear.
        sheet->setContent(std::move(content));
        modal::presentModalController(navigation, sheet);
        // Lets the slide end, so frames read by the tests are the resting ones.
        ui.settle();
        return sheet;
    }
    // A view's frame in the window.
    CGRect onScreen(const UIViewRef& view) const { return view->convertRectToView(view->bounds(), window); }
    // A missing colour counts as a mismatch instead of being dereferenced.
    static bool colourIs(const UIColorRef& colour, const UIColorRef& expected) {
        return colour && colour->isEqual(expected.get());
    }

    std::shared_ptr<KLBaseNavigationController> navigation;
    // Titles in the order their handlers ran; actions within one test need different titles to be
    // told apart.
    std::vector<std::string> ran;
};

TEST_F(KLActionSheetControllerTest, TwoActionsAndCancelStackOnTheBottomEdge) {
    // The null sits between two real actions, so leaving it out must also keep the order and add
    // no extra gap.
    auto sheet = present("", {action("拍照"), nullptr, action("从相册选择")});
    ASSERT_EQ(sheet->actions().size(), 2u) << "nil left out";
    EXPECT_EQ(sheet->titleLabel(), nullptr);
    EXPECT_EQ(sheet->contentLabel(), nullptr);
    ASSERT_EQ(sheet->actionButtons().size(), 2u);
    const CGRect cancel = onScreen(sheet->cancelBtn());
    const CGRect second = onScreen(sheet->actionButtons()[1]);
    const CGRect first = onScreen(sheet->actionButtons()[0]);
    // Worked upwards from 667: cancel starts at 617, the second action at 562 after the 5 point
    // gap, and the first at 511.5 after the 0.5 gap.
    EXPECT_EQ(cancel, CGRectMake(0, 667 - 50, 375, 50));
    EXPECT_EQ(second, CGRectMake(0, 667 - 50 - 5 - 50, 375, 50));
    EXPECT_EQ(first, CGRectMake(0, CGRectGetMinY(second) - 0.5 - 50, 375, 50));
    EXPECT_EQ(sheet->actionButtons()[0]->titleForState(UIControlStateNormal), "拍照") << "the first action on top";
    // Exactly three rows: the buttons of the sheet.
    int rows = 0;
    // Counts the real child buttons, because actionButtons() would not reveal a row that was added
    // to the view but not recorded.
    for (const auto& sub : sheet->contentView()->subviews()) rows += std::dynamic_pointer_cast<UIButton>(sub) ? 1 : 0;
    EXPECT_EQ(rows, 3);
    for (const auto& row : {sheet->cancelBtn(), sheet->actionButtons()[0], sheet->actionButtons()[1]}) {
        EXPECT_TRUE(colourIs(row->backgroundColor(), KLPalette::pageBackground()));
        EXPECT_TRUE(colourIs(row->titleColorForState(UIControlStateNormal), KLPalette::textMain()));
    }
    // The blur lies at the back of view(), so an opaque content view would cover it in the gaps
    // between rows.
    EXPECT_TRUE(colourIs(sheet->contentView()->backgroundColor(), UIColor::clearColor()));
    EXPECT_EQ(sheet->cancelBtn()->titleForState(UIControlStateNormal), "取消");
}

TEST_F(KLActionSheetControllerTest, TitleTextBlockHighlightAndBlur) {
    auto sheet = present("选择操作", {action("举报"), action("删除", true)}, "举报后我们会尽快核实，核实后将对该用户进行处理，感谢您的支持。");
    window->setBackgroundColor(UIColor::whiteColor());
    check(ui.screenshot(kelotest::testOutputPath("ui", "action-sheet.png")));

    EXPECT_TRUE(colourIs(sheet->actionButtons()[1]->titleColorForState(UIControlStateNormal), KLPalette::accent()));
    EXPECT_TRUE(colourIs(sheet->actionButtons()[0]->titleColorForState(UIControlStateNormal), KLPalette::textMain()));

    const auto& text = sheet->contentLabel();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->font()->pointSize(), 12);
    EXPECT_TRUE(colourIs(text->textColor(), KLPalette::textSecondary()));
    EXPECT_EQ(text->textAlignment(), NSTextAlignmentLeft);
    EXPECT_EQ(text->numberOfLines(), 0);
    EXPECT_EQ(text->textEdgeInsets(), UIEdgeInsetsMake(20, 35, 18, 35));
    // Measures the same text in a label without insets, to get the expected height independently
    // of the sheet's own label.
    auto bare = alloc<UILabel>();
    bare->initWithFrame(CGRectZero);
    bare->setFont(text->font());
    bare->setNumberOfLines(0);
    bare->setText(text->text());
    // The side insets of 35 each leave 375 - 70 = 305 points for the text to wrap in.
    const CGFloat wrapped = bare->sizeThatFits(CGSizeMake(375 - 70, 10000)).height;
    EXPECT_GT(wrapped, 20) << "two lines or more";
    // 38 is the top inset of 20 plus the bottom inset of 18; the tolerance of 1 leaves room for
    // rounding.
    EXPECT_NEAR(onScreen(text).size.height, wrapped + 38, 1);
    EXPECT_EQ(onScreen(text).size.width, 375);
    EXPECT_EQ(CGRectGetMaxY(onScreen(text)), CGRectGetMinY(onScreen(sheet->actionButtons()[0])) - 0.5);

    const auto& title = sheet->titleLabel();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "选择操作");
    EXPECT_EQ(title->textAlignment(), NSTextAlignmentCenter);
    EXPECT_EQ(onScreen(title).size.height, 50);
    EXPECT_EQ(CGRectGetMaxY(onScreen(title)), CGRectGetMinY(onScreen(text))) << "right on the text block";

    const auto& blur = sheet->background();
    ASSERT_TRUE(blur);
    EXPECT_EQ(sheet->view()->subviews().front(), blur) << "behind everything";
    EXPECT_EQ(std::dynamic_pointer_cast<UIBlurEffect>(blur->effect())->style(), UIBlurEffectStyleLight);
    // The height is one 0.5 gap, two action rows and the cancel row, 150.5 in all, so the blur
    // starts at 516.5. The 5 points above cancel are not a term of this sum.
    EXPECT_EQ(onScreen(blur), CGRectMake(0, 667 - (0.5 + 50 * 2 + 50), 375, 0.5 + 50 * 2 + 50));
}

TEST_F(KLActionSheetControllerTest, TheTitleRowSitsAboveTheRowsByTheirGap) {
    struct Case {
        const char* name;
        int actions;
        CGFloat gap;
    };
    // The title takes the gap of whatever row is under it: 0.5 above an action, 5 above cancel.
    // The blur's height follows, 100.5 in the first case and 55 in the second.
    for (const Case& c : {Case{"with actions", 1, 0.5}, Case{"only cancel", 0, 5}}) {
        SCOPED_TRACE(c.name);
        std::vector<KLActionSheetActionRef> actions;
        if (c.actions) actions.push_back(action("分享"));
        auto sheet = present("更多", actions);
        const UIViewRef top = c.actions ? UIViewRef(sheet->actionButtons()[0]) : UIViewRef(sheet->cancelBtn());
        EXPECT_EQ(CGRectGetMaxY(onScreen(sheet->titleLabel())), CGRectGetMinY(onScreen(top)) - c.gap);
        ASSERT_TRUE(sheet->background());
        EXPECT_EQ(onScreen(sheet->background()).size.height, c.gap + 50 * c.actions + 50);
        // Closes this case's sheet before the next one is presented on the same navigation
        // controller.
        tap("取消");
        ui.settle();
    }
}

TEST_F(KLActionSheetControllerTest, NoBlurBeforeIOS8) {
    // Set before presenting, so the sheet already sees this version while it builds its views.
    platform::settings().foundationVersionNumber = 1047.25;
    auto sheet = present("", {action("拍照")});
    EXPECT_EQ(sheet->background(), nullptr);
}

TEST_F(KLActionSheetControllerTest, AnActionRunsAndTheSheetStaysCancelRunsItsActionThenCloses) {
    auto sheet = present("选择操作", {action("拍照"), action("从相册选择")});
    tap("从相册选择");
    EXPECT_EQ(ran, std::vector<std::string>{"从相册选择"}) << "the handler gets its action";
    ui.settle();
    EXPECT_EQ(modal::modalPresentedController(navigation), sheet) << "a handler that does not close leaves it up";

    bool linkedWhileCancelling = false;
    // Captures by reference, so the sheet does not hold a shared pointer to itself through its own
    // cancel action.
    sheet->setCancelAction([&] { linkedWhileCancelling = modal::modalPresentedController(navigation) == sheet; });
    sheet->setCancelTxt("");
    EXPECT_EQ(sheet->cancelBtn()->titleForState(UIControlStateNormal), "取消") << "empty shows 取消";
    sheet->setCancelTxt("不了");
    EXPECT_EQ(sheet->cancelBtn()->titleForState(UIControlStateNormal), "不了") << "retitled at once";
    tap("不了");
    // Checked before settling: the flag is already set by the tap itself, while closing needs the
    // clock to run on.
    EXPECT_TRUE(linkedWhileCancelling) << "the action runs before the sheet slides away";
    ui.settle();
    EXPECT_EQ(modal::modalPresentedController(navigation), nullptr);
    EXPECT_FALSE(shows("选择操作"));
    // Cancel runs cancelAction and no action's handler, so the list has not grown.
    EXPECT_EQ(ran, std::vector<std::string>{"从相册选择"});
}

TEST_F(KLActionSheetControllerTest, TapsOutsideTheRowsDoNothing) {
    auto sheet = present("选择操作", {action("拍照")});
    // With one action and a title the rows begin at 511.5, so a point at y 100 is far above them,
    // over the backdrop.
    ui.tap(CGPointMake(187, 100));
    ui.settle();
    EXPECT_EQ(modal::modalPresentedController(navigation), sheet);
    EXPECT_TRUE(ran.empty());
}

}  // namespace
