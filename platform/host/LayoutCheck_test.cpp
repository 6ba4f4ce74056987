/*
 * Builds small view trees with known faults, runs checkLayout over them and compares the kinds of
 * the findings, in order, with those expected. The table tests hand their cases to expectEach,
 * which empties the shared page, builds the case, commits it and only then checks, so a case sees
 * nothing of the one before it. A faulty tree usually stands beside a sound one that differs in a
 * single size, view or property, which pins down where a rule starts to apply. The tests of
 * floating windows, tab bars, keyboards and JSON build their own scenes and commit them before
 * they check. Frames are plain points on a page of 375 by 667, so each expected result can be
 * worked out by hand.
 */
#include "platform/host/LayoutCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/text/UITextField.h"
#include "tests/support/UIDriverTest.h"

namespace {

using Kind = platform::LayoutFinding::Kind;
using Kinds = std::vector<std::string>;

// Fixture with one white page for the cases to build on, and helpers that turn the findings into
// something short to compare or to print.
class LayoutCheckTest : public kelotest::UIDriverTest {
protected:
    // The base set-up has to run first, since the page is added with its helper. The page starts
    // at 0, 0, so a frame given in the page can be read directly as a place in the window.
    void SetUp() override {
        UIDriverTest::SetUp();
        page = addView({0, 0, 375, 667});
        page->setBackgroundColor(UIColor::whiteColor());
    }
    // checkLayout goes over every visible window, so a floating window left showing would add its
    // findings to later tests. The pointer is null in the tests that make no such window.
    void TearDown() override {
        if (floating) floating->setHidden(true);
        UIDriverTest::TearDown();
    }

    // The frame is in the parent's coordinates. The line limit, break mode and clipping stay at
    // the label's defaults, and a case that depends on one of them sets it on the returned label.
    std::shared_ptr<UILabel> label(const std::string& text, const CGRect& frame, const UIViewRef& parent, CGFloat size = 14) {
        auto l = addView<UILabel>(frame, parent);
        l->setFont(UIFont::systemFontOfSize(size));
        l->setText(text);
        return l;
    }
    // A plain opaque red square at scale 1, so its side in pixels is also its side in points. It
    // is there to make an image view or a button count as drawing something.
    static UIImageRef picture(CGFloat side) {
        return UIImage::imageWithCGImage(platform::makeSolidImage(static_cast<int>(side), static_cast<int>(side), {255, 0, 0, 255}), 1,
                                         UIImageOrientationUp);
    }
    // A height that one line of the font needs with room to spare.
    static CGFloat roomy(CGFloat size) { return std::ceil(UIFont::systemFontOfSize(size)->lineHeight()) + 4; }

    // Keeps the order and the repeats of the findings: four empty pictures give four entries. The
    // comparison with a case's expected kinds is therefore exact, and an extra finding fails the
    // case as surely as one too few.
    Kinds kinds() {
        Kinds out;
        for (const auto& finding : platform::checkLayout()) out.push_back(platform::layoutFindingKindName(finding.kind));
        return out;
    }
    // Runs the check a second time to describe the findings. It is streamed into the expectations,
    // and GoogleTest evaluates that part only on failure, so a passing case does not pay for it.
    std::string report() {
        std::string out;
        for (const auto& f : platform::checkLayout()) out += "  " + std::string(platform::layoutFindingKindName(f.kind)) + " " + f.path + ": " + f.detail + "\n";
        return out;
    }

    // The build function adds its views to the emptied page. The cases capture locals such as
    // line14 by reference, so a table must be run in the test that made it.
    struct Case {
        const char* name;
        std::function<void()> build;
        Kinds expected;
    };
    // Each case on an empty page.
    void expectEach(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The list is copied, because removing a subview changes the page's own list while the
            // loop walks it. Clearing comes before each case and not after the last, so the last
            // tree stays on the page when the function returns.
            const auto old = page->subviews();
            for (const auto& sub : old) sub->removeFromSuperview();
            c.build();
            commit();
            EXPECT_EQ(kinds(), c.expected) << report();
        }
    }

    // An order page's header box of the height given, holding a block 110 high with the end
    // address at its foot and a route button 5 under it, and the map's area below the box.
    UIViewRef orderHeader(CGFloat height) {
        // In header coordinates the block ends at 110 and the button at 115 + 30 = 145, so a
        // height of 145 holds both. At 86 the end address, which starts at 86, and the button lie
        // wholly outside, while the first address ends at 84 and stays in: two findings, not
        // three.
        auto header = addView({0, 64, 375, height}, page);
        auto block = addView({70, 0, 205, 110}, header);
        label("中关村广场", {20, 64, 180, 20}, block);
        label("国贸大厦", {20, 86, 180, 20}, block);
        auto route = addView<UIButton>({70, 115, 290, 30}, header);
        route->setBackgroundImage(picture(8), UIControlStateNormal);
        // Starts at the header's foot and ends at 64 + 603 = 667 for any height. It is added last,
        // so it is painted over whatever runs out of the header.
        addView({0, 64 + height, 375, 603 - height}, page)->setBackgroundColor(UIColor::whiteColor());
        return header;
    }

    // A line of 14 points far wider than the screen.
    static constexpr const char* kLongLine = "完善资料，车主更愿抢单，完善资料，车主更愿抢单，完善资料，车主更愿抢单";

    UIViewRef page;
    std::shared_ptr<UIWindow> floating;
};

// Each kind of finding on the smallest tree that shows it, beside the same tree laid out
// right; a label's own "…" is no finding.
TEST_F(LayoutCheckTest, FindsEachKindAndLeavesTheRightLayoutAlone) {
    // Tall enough for one line with a little to spare, so a case using it as its height cannot
    // fail for a line taller than its frame. Cases on height use fractions or multiples of it
    // instead.
    const CGFloat line14 = roomy(14);
    const std::vector<Case> cases = {
        {"a label with room", [&] { label("我(乘客小王)", {20, 100, 200, line14}, page); }, {}},
        // Texts cut.
        {"a line taller than the frame of a label that clips (a 14-point name in 10 points)",
         [&] { label("我(乘客小王)", {20, 100, 200, 10}, page)->setClipsToBounds(true); }, {"text-cut"}},
        {"a line taller than its frame, drawn whole over its edges (an 11-point notice in 11 points)",
         [&] { label("提现金额不能小于10元哦", {17.5, 100, 340, 11}, page, 11); }, {}},
        {"a line drawn over its frame's edges onto the text under it",
         [&] {
             // The two frames only touch, the first ending at 100 + 12 = 112 where the second
             // begins. The overlap comes from the ink: a 30-point line centred in 12 points stands
             // well over both edges and reaches into the text below.
             label("提现金额不能小于10元哦", {17.5, 100, 340, 12}, page, 30);
             label("有疑问请查看《提现规则》", {17.5, 112, 340, line14}, page);
         },
         {"overlap"}},
        {"lines beyond its height left out with its own \"…\"",
         [&] {
             // A limit of 0 means the label sets no number of lines it must show, so ending in "…"
             // after what fits is its own choice. With a limit of 2 and room for one line, the
             // frame would be at fault.
             auto l = label("完善资料，车主更愿抢单，完善资料，车主更愿抢单", {20, 100, 120, line14 * 1.5}, page);
             l->setNumberOfLines(0);
         },
         {}},
        {"a second paragraph left out without \"…\" (a tip of two lines in a frame of one and a half)",
         [&] {
             // The first paragraph has 18 full-width characters, about 18 * 14 = 252 points, and
             // fits in 335. The line that is shown therefore needs no "…", and nothing tells the
             // reader that a second one was dropped.
             auto l = label("暂无订单，系统会持续搜索至出发时间，\n乘客也有可能主动联系您哦", {20, 100, 335, line14 * 1.5}, page);
             l->setNumberOfLines(2);
         },
         {"text-cut"}},
        {"a clipping line wider than its frame",
         [&] { label("完善资料，车主更愿抢单", {20, 100, 60, line14}, page)->setLineBreakMode(NSLineBreakByClipping); }, {"text-cut"}},
        {"a wrapping label of one line that drops its end",
         [&] { label("完善资料，车主更愿抢单", {20, 100, 60, line14}, page)->setLineBreakMode(NSLineBreakByWordWrapping); },
         {"text-cut"}},
        {"its own tail truncation across the whole row", [&] { label(kLongLine, {20, 100, 335, line14}, page); }, {}},
        {"its own middle truncation across the whole row",
         [&] { label(kLongLine, {20, 100, 335, line14}, page)->setLineBreakMode(NSLineBreakByTruncatingMiddle); }, {}},
        {"two lines of its own with the rest cut by \"…\"",
         [&] {
             // The frame has room for both lines the limit allows, so only text beyond the label's
             // own limit is cut, and that cut shows "…".
             auto l = label("完善资料，车主更愿抢单，完善资料，车主更愿抢单，完善资料", {20, 100, 100, line14 * 2}, page);
             l->setNumberOfLines(2);
         },
         {}},
        // Overlaps.
        {"two texts on one spot",
         [&] {
             // Four characters of 14 points take about 56, so the first text spans 20 to 76 and
             // the second 40 to 96, only 2 points lower: their ink crosses.
             label("离我最近", {20, 100, 100, line14}, page);
             label("顺路的人", {40, 102, 100, line14}, page);
         },
         {"overlap"}},
        {"two texts on lines one under the other", [&] {
             label("离我最近", {20, 100, 100, line14}, page);
             label("顺路的人", {20, 100 + line14, 100, line14}, page);
         }, {}},
        {"an arrow drawn over a title (an option menu's triangle)",
         [&] {
             auto button = addView<UIButton>({20, 100, 120, 30}, page);
             button->setTitle("离我最近", UIControlStateNormal);
             button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
             button->setImage(picture(8), UIControlStateNormal);
             // The image pushed right by less than the title's width lands on it.
             button->setTitleEdgeInsets(UIEdgeInsetsMake(0, -8, 0, 8));
             // The left and right insets cancel out, so the picture moves 30 points to the right
             // without being squeezed. The title's insets move it 8 to the left in the same way.
             button->setImageEdgeInsets(UIEdgeInsetsMake(0, 30, 0, -30));
         },
         {"overlap"}},
        {"a title beside its arrow",
         [&] {
             auto button = addView<UIButton>({20, 100, 120, 30}, page);
             button->setTitle("离我最近", UIControlStateNormal);
             button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
             button->setImage(picture(8), UIControlStateNormal);
         },
         {}},
        {"a text on a picture that holds it", [&] {
             addView<UIImageView>({10, 90, 300, 60}, page)->setImage(picture(8));
             label("拼成可返20%", {20, 100, 200, line14}, page);
         }, {}},
        {"a text on a card over a picture it pokes past (a name over a skyline)", [&] {
             // The picture starts at 104, 4 points below the top of the label's frame, so it does
             // not hold the whole text and would count as an overlap by itself. The opaque card
             // between them does hold it, from 57 to 317 across, and that settles the case.
             addView<UIImageView>({0, 104, 375, 160}, page)->setImage(picture(8));
             auto card = addView({57, 0, 260, 270}, page);
             card->setBackgroundColor(UIColor::whiteColor());
             label("背包客老王", {87, 100, 85, line14}, card);
         }, {}},
        {"a text half on a picture beside it", [&] {
             // The picture ends at x = 70 while the text starts at 40 and runs past 100, so the
             // picture is no background that holds the whole text.
             addView<UIImageView>({10, 90, 60, 60}, page)->setImage(picture(8));
             label("拼成可返20%", {40, 100, 200, line14}, page);
         }, {"overlap"}},
        {"a text cut by the opaque bar painted over it (the 1+1 line under the action bar)",
         [&] {
             // The bar's top at 610 falls inside the label, which starts at 600, so part of the
             // text still shows. In the next case the panel starts at 590 and hides the text
             // entirely, which counts as meant.
             label("拼成可返20%", {20, 600, 200, line14}, page);
             addView({0, 610, 375, 57}, page)->setBackgroundColor(UIColor::whiteColor());
         },
         {"overlap"}},
        {"a text wholly under an opaque panel is not seen",
         [&] {
             label("拼成可返20%", {20, 600, 200, line14}, page);
             addView({0, 590, 375, 77}, page)->setBackgroundColor(UIColor::whiteColor());
         },
         {}},
        // An order page's header box and the map below it: the passenger's block (110 high)
        // and the route button 5 under it, in a header of 86 or of 145.
        {"a header too short for its block: the end address and the route button under the map",
         [&] { orderHeader(86); }, {"covered", "covered"}},
        {"the same header clipping what it cannot hold: the map in their place",
         [&] { orderHeader(86)->setClipsToBounds(true); }, {"covered", "covered"}},
        {"a header as tall as its block, the map below it", [&] { orderHeader(145); }, {}},
        {"a header too short under a sheet's panel laid over the whole page",
         [&] {
             orderHeader(86);
             addView({0, 0, 375, 667}, page)->setBackgroundColor(UIColor::whiteColor());
         },
         {}},
        {"a text partly run out into the map is an overlap",
         [&] {
             // The header ends at 84. The text starts at 64 + 10 = 74 and crosses that edge, so it
             // is partly covered and reported as an overlap; only a text wholly run out of its
             // holder is reported as covered.
             auto header = addView({0, 64, 375, 20}, page);
             label("国贸大厦", {70, 10, 200, line14}, header);
             addView({0, 84, 375, 583}, page)->setBackgroundColor(UIColor::whiteColor());
         },
         {"overlap"}},
        {"a text run out of its box into a tinted view is seen through it",
         [&] {
             // Here the text starts at 64 + 30 = 94, wholly below the header's end at 84, as in
             // the covered cases. What changes the result is the neighbour's colour: at an alpha
             // of 0.3 it is not opaque.
             auto header = addView({0, 64, 375, 20}, page);
             label("国贸大厦", {70, 30, 200, line14}, header);
             addView({0, 84, 375, 583}, page)->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
         },
         {}},
        {"a dimming layer between the screen's text and a panel's over it",
         [&] {
             // The order of the three views is the point. The two texts share the spot used in the
             // overlap case above, but the layer lies over the first and under the second, so the
             // first is no longer checked.
             label("离我最近", {20, 100, 100, line14}, page);
             addView({0, 0, 375, 667}, page)->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
             label("顺路的人", {40, 102, 100, line14}, page);
         },
         {}},
        // Edges.
        {"a button's picture partly outside the window",
         [&] { addView<UIButton>({360, 100, 30, 30}, page)->setBackgroundImage(picture(8), UIControlStateNormal); },
         {"outside-window"}},
        {"a picture cut by an ancestor that clips",
         [&] {
             // The picture spans 80 to 120 in a box 100 wide, so 20 points are cut off. The scroll
             // view case after it uses the same numbers and expects nothing, because there the
             // hidden part can be scrolled into view.
             auto box = addView({20, 100, 100, 40}, page);
             box->setClipsToBounds(true);
             addView<UIImageView>({80, 10, 40, 20}, box)->setImage(picture(8));
         },
         {"clipped"}},
        {"a picture scrolled half out of its scroll view",
         [&] {
             auto scroll = addView<UIScrollView>({20, 100, 100, 40}, page);
             scroll->setContentSize(CGSizeMake(200, 40));
             addView<UIImageView>({80, 10, 40, 20}, scroll)->setImage(picture(8));
         },
         {}},
        // Scroll views.
        {"a list running under the bar at its bottom",
         [&] {
             // The view ends at 64 + 603 = 667 and the bar starts at 618. Scrolled as far as it
             // goes, the content's end stands at 667, with its last 49 points under the bar.
             auto scroll = addView<UIScrollView>({0, 64, 375, 603}, page);
             scroll->setContentSize(CGSizeMake(375, 1200));
             addView({0, 618, 375, 49}, page)->setBackgroundColor(UIColor::whiteColor());
         },
         {"scroll-end"}},
        {"the same list inset by the bar's height",
         [&] {
             auto scroll = addView<UIScrollView>({0, 64, 375, 603}, page);
             scroll->setContentSize(CGSizeMake(375, 1200));
             // The inset adds 49 points of travel, from 1200 - 603 = 597 to 646, which lifts the
             // content's end to 618, exactly the top of the bar.
             scroll->setContentInset(UIEdgeInsetsMake(0, 0, 49, 0));
             addView({0, 618, 375, 49}, page)->setBackgroundColor(UIColor::whiteColor());
         },
         {}},
        {"a list reaching below the window",
         [&] {
             // The view reaches 64 + 700 = 764, which is 97 points below the page's foot at 667,
             // so the last 97 points of content can never be brought onto the screen.
             auto scroll = addView<UIScrollView>({0, 64, 375, 700}, page);
             scroll->setContentSize(CGSizeMake(375, 1200));
         },
         {"scroll-end"}},
        {"the same list under a sheet's dimming layer",
         [&] {
             auto scroll = addView<UIScrollView>({0, 64, 375, 700}, page);
             scroll->setContentSize(CGSizeMake(375, 1200));
             addView({0, 0, 375, 667}, page)->setBackgroundColor(UIColor::colorWithWhite(0.1, 0.4));
             addView({0, 517, 375, 150}, page)->setBackgroundColor(UIColor::whiteColor());
         },
         {}},
    };
    expectEach(cases);
}

// What the check finds beyond cut and overlapping texts, each beside the sound case: a title cut
// by its own "…", a view wider than its holder, a picture that never came, a caption with
// nothing after it.
TEST_F(LayoutCheckTest, FindsCutTitlesTooWideViewsEmptyPicturesAndLoneCaptions) {
    const CGFloat line14 = roomy(14);
    const CGFloat line13 = roomy(13);
    // Two lines of 13 points: a point short of their height, and with room to spare.
    const CGFloat twoLines13 = 2 * UIFont::systemFontOfSize(13)->lineHeight();
    // The font is set to 16 points so the width can be worked out: the ten-character title used
    // below needs about 160 points, more than a frame of 120 gives and less than one of 200.
    auto button = [&](const std::string& title, const CGRect& frame) {
        auto b = addView<UIButton>(frame, page);
        b->setTitle(title, UIControlStateNormal);
        b->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        b->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        return b;
    };
    auto emptyImage = [&](const CGRect& frame) { return addView<UIImageView>(frame, page); };
    const std::vector<Case> cases = {
        // Titles.
        {"a button's title cut by its own \"…\" (\"摇一摇发… 小伙伴\")", [&] { button("摇一摇发现顺路小伙伴", {120, 300, 120, 34}); },
         {"title-cut"}},
        {"the same button wide enough", [&] { button("摇一摇发现顺路小伙伴", {87, 300, 200, 34}); }, {}},
        {"a one-line text cut by its own \"…\" though its row is free",
         [&] { label("抢单前可以通过手机号码联系到我", {15, 100, 150, line14}, page); }, {"title-cut"}},
        {"the same text up to the switch that ends its row",
         [&] {
             // Fifteen characters of 14 points need about 210, so the whole text would reach from
             // 15 to 225. The switch at 180 stands in the way and the "…" is accepted; in the case
             // before, the row was free and it was a fault.
             label("抢单前可以通过手机号码联系到我", {15, 100, 150, line14}, page);
             addView<UIButton>({180, 96, 51, 31}, page)->setBackgroundImage(picture(8), UIControlStateNormal);
         },
         {}},
        {"an explanation of two lines shown in one, with \"…\"",
         [&] {
             // The text has 33 characters of 13 points, about 429, so it needs two lines in a
             // width of 345. The frame is a point or more short of two lines, so one line is shown
             // where the label's limit asks for two.
             auto l = label("如果您认为这条评价不符合事实，请选择申诉原因，我们核实后会给您答复", {15, 100, 345, std::floor(twoLines13) - 1}, page, 13);
             l->setNumberOfLines(2);
         },
         {"text-cut"}},
        {"the same explanation with room for both lines",
         [&] {
             auto l = label("如果您认为这条评价不符合事实，请选择申诉原因，我们核实后会给您答复", {15, 100, 345, std::ceil(twoLines13) + 1}, page, 13);
             l->setNumberOfLines(2);
         },
         {}},
        // Views wider than their holders.
        {"a sheet's title laid out twice the sheet's width",
         [&] {
             auto sheet = addView({10, 300, 150, 40}, page);
             // Centred in 300 points, the text of about 84 spans 108 to 192, past the sheet's edge
             // at 150. Aligned left in the same frame it would end near 84 and stay inside, which
             // is why the later case with that frame expects nothing.
             label("请上传行驶证", {0, 0, 300, 40}, sheet)->setTextAlignment(NSTextAlignmentCenter);
         },
         {"too-wide"}},
        {"the same title as wide as its sheet",
         [&] {
             auto sheet = addView({10, 300, 150, 40}, page);
             label("请上传行驶证", {0, 0, 150, 40}, sheet)->setTextAlignment(NSTextAlignmentCenter);
         },
         {}},
        {"a title wider than its sheet whose text stays inside it",
         [&] { label("请上传行驶证", {0, 0, 300, 40}, addView({10, 300, 150, 40}, page)); }, {}},
        {"a separator running past its row into the accessory",
         [&] { addView({0, 43.5, 375, 0.5}, addView({0, 300, 352, 44}, page))->setBackgroundColor(UIColor::grayColor()); }, {}},
        {"a picture in a holder of no size that only places it",
         [&] { addView<UIImageView>({0, 0, 60, 60}, addView({100, 300, 0, 0}, page))->setImage(picture(8)); }, {}},
        // Pictures.
        {"a row of thumbnails with no picture", [&] {
             // Each picture is 60 points a side, above kEmptyImageSide, and is reported by itself,
             // hence four findings. The 28 by 14 slot further down is below that limit and is
             // skipped.
             for (int i = 0; i < 4; ++i) emptyImage({15 + 65.0 * i, 300, 60, 60});
         }, {"empty-image", "empty-image", "empty-image", "empty-image"}},
        {"the thumbnails with their pictures", [&] {
             for (int i = 0; i < 4; ++i) emptyImage({15 + 65.0 * i, 300, 60, 60})->setImage(picture(8));
         }, {}},
        {"an icon slot a state leaves empty (a tag, a logo)", [&] { emptyImage({322, 89, 28, 14}); }, {}},
        {"an image view whose constraints leave its size to its image",
         [&] {
             // The starting frame is large enough to be checked, but it does not last. With the
             // autoresizing mask off and only the right and top edges constrained, the size comes
             // from the image, and there is none.
             auto type = emptyImage({0, 300, 360, 45});
             type->setTranslatesAutoresizingMaskIntoConstraints(false);
             NSLayoutConstraint::activateConstraints(
                 {NSLayoutConstraint::constraintWithItem(type, NSLayoutAttributeRight, NSLayoutRelationEqual, page, NSLayoutAttributeRight, 1, -15),
                  NSLayoutConstraint::constraintWithItem(type, NSLayoutAttributeTop, NSLayoutRelationEqual, page, NSLayoutAttributeTop, 1, 300)});
         },
         {}},
        // Captions.
        {"\"距我\" with no distance after it", [&] { label("距我", {300, 100, 60, line13}, page, 13); }, {"caption-alone"}},
        {"\"距我\" with its distance", [&] { label("距我1.2km", {290, 100, 70, line13}, page, 13); }, {}},
        {"\"距我\" with nothing after it but the row's counts at its far end",
         [&] {
             // The caption's ink ends near 66 + 26 = 92 and the next text starts at 275, far more
             // than two line heights away, so it is not taken for the caption's value. In the case
             // after this one the value starts at 96 and is.
             label("距我", {66, 300, 60, line13}, page, 13);
             label("2", {275, 300, 20, line13}, page, 13);
             label("留言", {335, 300, 30, line13}, page, 13);
         },
         {"caption-alone"}},
        {"\"距我\" and its distance in a label of their own right after it",
         [&] {
             label("距我", {66, 300, 28, line13}, page, 13);
             label("1.2km", {96, 300, 50, line13}, page, 13);
         },
         {}},
        {"a colon with nothing after it", [&] { label("出发时间:", {30, 100, 70, line14}, page); }, {"caption-alone"}},
        {"a colon with its value beside it",
         [&] {
             label("出发时间:", {30, 100, 70, line14}, page);
             label("08:30", {105, 100, 60, line14}, page);
         },
         {}},
        {"a colon with its paragraph under it",
         [&] {
             // The paragraph's frame starts right where the caption's ends, so it counts as
             // following the colon although nothing stands beside it on the same line.
             label("温馨提示：", {15, 100, 100, line14}, page);
             label("车主接单后取消将扣除信用分", {15, 100 + line14, 300, line14}, page);
         },
         {}},
    };
    expectEach(cases);
}

// A floating button in a window of its own over a list's text: a fault while the list cannot
// move the text clear of it, none once it can (a tall enough end of the list).
TEST_F(LayoutCheckTest, AFloatingButtonOverAListIsAFaultOnlyWhereTheListCannotScrollClear) {
    const CGFloat line = roomy(12);
    auto list = addView<UIScrollView>({0, 64, 375, 554}, page);
    // Under the button at rest (the list starts 64 points down).
    label("留言 3", {300, 470, 60, line}, list, 12);
    // Kept in the fixture's field and not in a local, so that TearDown can hide it even when an
    // expectation in the test fails.
    floating = alloc<UIWindow>();
    floating->initWithFrame(CGRectMake(316, 562 - 44, 44, 44));
    auto button = alloc<UIButton>();
    button->initWithFrame(CGRectMake(0, 0, 44, 44));
    button->setBackgroundImage(picture(8), UIControlStateNormal);
    floating->addSubview(button);
    floating->setHidden(false);
    window->makeKeyAndVisible();
    // The list is 554 high, so a content of 554 cannot move. The text starts at 64 + 470 = 534 and
    // the button at 518, so lifting the text by 16 plus its own height clears it, and 120 points
    // of travel are more than enough.
    for (CGFloat contentHeight : {554.0, 554.0 + 120}) {
        SCOPED_TRACE(contentHeight);
        list->setContentSize(CGSizeMake(375, contentHeight));
        commit();
        EXPECT_EQ(kinds(), contentHeight > 554 ? Kinds{} : Kinds{"overlap"}) << report();
    }
}

// A tab's child whose view stops short of the tab bar leaves a band no view covers; the
// containers around it (the content view it was put in) do not count.
TEST_F(LayoutCheckTest, ABandAboveTheTabBarThatNoViewCoversIsFound) {
    // The page fills the whole window with white and would cover the very band this test looks
    // for.
    page->removeFromSuperview();
    auto home = alloc<UIViewController>();
    home->init();
    auto tabs = alloc<UITabBarController>();
    tabs->init();
    tabs->setViewControllers({home});
    window->setRootViewController(tabs);
    // Lets the tab controller lay out its child first, because the content view below takes its
    // size from the bounds of home's view.
    commit();
    // Opaque and as large as home's view, so it would hide the band if it counted as cover. It
    // holds the child controller's view, which makes it one of the containers the check looks
    // past.
    auto content = addView(home->view()->bounds(), home->view());
    content->setBackgroundColor(UIColor::grayColor());
    auto child = alloc<UIViewController>();
    child->init();
    home->addChildViewController(child);
    content->addSubview(child->view());
    child->didMoveToParentViewController(home);
    const CGFloat tabTop = CGRectGetMinY(tabs->tabBar()->frame());
    for (CGFloat shortBy : {60.0, 0.0}) {
        SCOPED_TRACE(shortBy);
        // The child's view ends 60 points above the tab bar in the first pass, so the band must be
        // exactly 60 high. In the second it reaches the bar and no band is left.
        child->view()->setFrame(CGRectMake(0, 0, 375, tabTop - shortBy));
        commit();
        const auto findings = platform::checkLayout();
        if (shortBy > 0) {
            // Stops the test here on a wrong count, since the next lines read the first finding
            // and would run past the end of an empty list.
            ASSERT_EQ(findings.size(), 1u) << report();
            EXPECT_EQ(findings[0].kind, Kind::UncoveredBand);
            EXPECT_DOUBLE_EQ(findings[0].frame.size.height, shortBy);
        } else {
            EXPECT_TRUE(findings.empty()) << report();
        }
    }
}

// A badge drawn by the last tab stays inside its button, and its findings name the badge.
TEST_F(LayoutCheckTest, ABadgeOnTheLastTabStaysInsideTheWindow) {
    page->removeFromSuperview();
    std::vector<UIViewControllerRef> five;
    for (int i = 0; i < 5; ++i) {
        auto c = alloc<UIViewController>();
        c->init();
        c->tabBarItem()->setImage(picture(26));
        five.push_back(c);
    }
    auto tabs = alloc<UITabBarController>();
    tabs->init();
    tabs->setViewControllers(five);
    window->setRootViewController(tabs);
    five[4]->tabBarItem()->setBadgeValue("new");
    commit();
    auto badge = tabs->tabBar()->badgeFrameForItem(five[4]->tabBarItem());
    // Proves that a badge is really laid out. Without one, the empty list of findings below would
    // say nothing about where badges go.
    ASSERT_TRUE(badge.has_value());
    EXPECT_TRUE(platform::checkLayout().empty()) << report();
}

// A view that draws a text of its own in drawRect.
class DrawnText : public UIView {
public:
    // Read when the view draws, so it has to be set before the commit.
    std::string text;
    void drawRect(const CGRect&) override {
        NSStringDrawing::drawAtPoint(text, CGPointMake(2, 2), {{NSFontAttributeName, UIFont::systemFontOfSize(14)}});
    }
};

// A character no font of the app covers is drawn as a box: found on whatever draws it, a
// label, a view's own drawing under a dimming layer, the keyboard's keys.
TEST_F(LayoutCheckTest, ACharacterNoFontHasIsFoundWhereverItIsDrawn) {
    const CGFloat line14 = roomy(14);
    const std::vector<Case> cases = {
        {"a label with a globe", [&] { label("切换语言🌐", {20, 100, 200, line14}, page); }, {"no-glyph"}},
        {"a label of what the fonts hold", [&] { label("切换语言 ABC《》￥5", {20, 100, 200, line14}, page); }, {}},
        {"a view's own drawing under a dimming layer",
         [&] {
             auto drawn = addView<DrawnText>({20, 100, 200, line14}, page);
             drawn->text = "🌐";
             // A text wholly under a tinted layer is skipped by the other checks. The expected
             // finding shows that a character without a glyph is still reported there.
             addView({0, 0, 375, 667}, page)->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
         },
         {"no-glyph"}},
    };
    expectEach(cases);
    // Checks the tree the last case left on the page, so the case with DrawnText must stay at the
    // end of the table.
    const auto findings = platform::checkLayout();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].detail.find("\"🌐\" (U+1F310)"), std::string::npos) << findings[0].detail;
    EXPECT_NE(findings[0].path.find("DrawnText"), std::string::npos) << findings[0].path;

    // Every keyboard, the letter keyboards' language key included, draws what the fonts hold.
    const auto old = page->subviews();
    // Takes away the view with the missing character, which would otherwise be found again with
    // every keyboard.
    for (const auto& sub : old) sub->removeFromSuperview();
    auto field = addView<UITextField>({20, 100, 200, line14}, page);
    for (UIKeyboardType type : {UIKeyboardTypeDefault, UIKeyboardTypeASCIICapable, UIKeyboardTypeNumberPad, UIKeyboardTypeDecimalPad,
                                UIKeyboardTypePhonePad, UIKeyboardTypeNumbersAndPunctuation, UIKeyboardTypeURL, UIKeyboardTypeEmailAddress}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The field gives up focus before its type changes, so each pass asks anew for a keyboard,
        // of the type just set. In the first pass the field has no focus yet.
        field->resignFirstResponder();
        field->setKeyboardType(type);
        field->becomeFirstResponder();
        commit();
        // With no keyboard on the screen, the empty result expected next would prove nothing about
        // its keys.
        ASSERT_TRUE(platform::KeyboardController::shared()->isVisible());
        EXPECT_EQ(kinds(), Kinds{}) << report();
    }
    // The keyboard controller is shared, so the keyboard is put away before other tests run.
    field->resignFirstResponder();
}

TEST_F(LayoutCheckTest, FindingsAreWrittenAsJson) {
    // Ten points of height for a 14-point line, with clipping on, give the one text-cut finding
    // the strings below are looked for in.
    label("我(乘客小王)", {20, 100, 200, 10}, page)->setClipsToBounds(true);
    commit();
    const std::string json = platform::layoutFindingsJson(platform::checkLayout());
    EXPECT_NE(json.find("\"kind\":\"text-cut\""), std::string::npos) << json;
    // Only the start of the array is compared: the x of the drawn text, which is the label's own
    // 20 since it is aligned left. The other numbers depend on the font's measures.
    EXPECT_NE(json.find("\"frame\":[20.0"), std::string::npos) << json;
    EXPECT_NE(json.find("UILabel[0]"), std::string::npos) << json;
}

}  // namespace
