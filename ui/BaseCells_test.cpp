// The base cells and the select row: one bottom line whatever the way of making the cell, the
// top line and line colours, the highlight, the tappable cell, the 500-unit text box (cut at
// whole characters), the card, and the select row's flash.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/text/NSString.h"
#include "platform/host/LayoutCheck.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISwitch.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLCardViewCell.h"
#include "ui/KLCommonSelectView.h"
#include "ui/KLDaseCellTableViewCell.h"
#include "ui/KLNormalSwitchCell.h"
#include "ui/KLTableViewCell.h"
#include "ui/KLTapableCell.h"
#include "ui/KLTextViewTableViewCell.h"

namespace {

// Builds cells in code or from their nibs, gives them fixed sizes so that the expected frames are
// plain numbers, and drives them with taps, typing and the test clock. Small recorders stand in
// for the delegates and are owned by the tests. The text box tests share a fixture that starts
// with the box focused, and the select row's flash is followed both in its final values and in
// what is on screen midway.
bool colorIs(const UIColorRef& a, const UIColorRef& b) { return a && b && a->isEqual(b.get()); }

// Takes the grey level from 0 to 255 and uses it for all three channels.
UIColorRef baseCellsGrey(CGFloat white) { return UIColor::colorWithRed(white / 255, white / 255, white / 255, 1); }

// Gives the nib's first top-level object, or null when the nib is empty or that object is not a T.
// A base class will do for T: the tappable cell's nib is also loaded as a plain KLTableViewCell.
template <class T>
std::shared_ptr<T> loadBaseCell(const std::string& nib) {
    auto objects = UINib::nibWithNibName(nib, nullptr)->instantiateWithOwner(nullptr, {});
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<T>(objects.front());
}

// The lines among the cell's own subviews.
std::size_t baseCellLineCount(const UIView& cell) {
    // A line is known by its height of half a point alone. Only direct subviews are looked at, so
    // nothing inside the content view counts, and a line that has no frame yet is missed.
    std::size_t n = 0;
    for (const auto& view : cell.subviews()) {
        if (view->frame().size.height == 0.5f || view->frame().size.height == 0.5) ++n;
    }
    return n;
}

class BaseCellsTest : public kelotest::UIDriverTest {
protected:
    // The cell laid out in a 320 x 44 row of the window.
    template <class T>
    std::shared_ptr<T> placed(const std::shared_ptr<T>& cell, CGFloat height = 44) {
        // Lays out at once, so frames can be read as soon as this returns, and hands back the same
        // cell so that loading and placing fit in one expression.
        cell->setFrame(CGRectMake(0, 100, 320, height));
        window->addSubview(cell);
        window->layoutIfNeeded();
        return cell;
    }
};

TEST_F(BaseCellsTest, EveryWayOfMakingACellGivesOneBottomLine) {
    struct Case {
        const char* name;
        std::shared_ptr<KLTableViewCell> cell;
    };
    auto styled = alloc<KLTableViewCell>();
    styled->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "cell");
    auto framed = alloc<KLTableViewCell>();
    framed->initWithFrame(CGRectMake(0, 0, 320, 44));
    auto plain = alloc<KLTableViewCell>();
    plain->init();
    auto twice = alloc<KLTableViewCell>();
    twice->initWithStyleReuseIdentifier(UITableViewCellStyleSubtitle, "cell");
    // Both routes set up the bottom line, so the second must notice the first or the cell would
    // end up with two.
    twice->awakeFromNib();  // made in code, then also woken as from a nib
    const Case cases[] = {{"style", styled},
                          {"frame", framed},
                          {"init", plain},
                          {"code and nib", twice},
                          {"nib", loadBaseCell<KLTableViewCell>("KLTapableCell")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.cell);
        auto cell = placed(c.cell);
        ASSERT_TRUE(cell->bottomLine());
        EXPECT_EQ(baseCellLineCount(*cell), 1u);
        // The line sits inside the row at its lower edge: 44 - 0.5 = 43.5.
        EXPECT_EQ(cell->bottomLine()->frame(), CGRectMake(0, 43.5, 320, 0.5));
        EXPECT_TRUE(colorIs(cell->bottomLine()->backgroundColor(), baseCellsGrey(236)));
        EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyleNone);
        // Takes the row away so that the next case is alone in the window.
        cell->removeFromSuperview();
    }
}

TEST_F(BaseCellsTest, TheTopLineComesOnceAndGoesAndTheLinesTakeTheColour) {
    auto cell = alloc<KLTableViewCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "cell");
    placed(cell);
    cell->setHasTopLine(false);
    EXPECT_EQ(baseCellLineCount(*cell), 1u) << "NO without a top line changes nothing";
    cell->setHasTopLine(true);
    // The repeat must add nothing: the count below is the bottom line and one top line, not three.
    cell->setHasTopLine(true);
    window->layoutIfNeeded();
    ASSERT_TRUE(cell->topLine());
    EXPECT_EQ(baseCellLineCount(*cell), 2u);
    EXPECT_EQ(cell->topLine()->frame(), CGRectMake(0, 0, 320, 0.5));

    cell->setLineColor(UIColor::redColor());
    EXPECT_TRUE(colorIs(cell->topLine()->backgroundColor(), UIColor::redColor()));
    EXPECT_TRUE(colorIs(cell->bottomLine()->backgroundColor(), UIColor::redColor()));
    cell->setHasTopLine(false);
    EXPECT_FALSE(cell->topLine());
    EXPECT_EQ(baseCellLineCount(*cell), 1u);
    // This top line is made after the colour was set, so the cell has to remember the colour and
    // not just paint the lines it had.
    cell->setHasTopLine(true);
    EXPECT_TRUE(colorIs(cell->topLine()->backgroundColor(), UIColor::redColor())) << "a later line takes the colour";
}

TEST_F(BaseCellsTest, TheHighlightIsGrey231OnlyWhenAskedAndWhiteOtherwise) {
    auto cell = alloc<KLTableViewCell>();
    cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "cell");
    cell->setBackgroundColor(UIColor::blueColor());  // a subclass's own colour
    auto label = alloc<UILabel>();
    label->init();
    cell->contentView()->addSubview(label);
    cell->setHighlighted(true, false);
    // Without the opt-in the highlight still writes the background, as white, so the blue set
    // above is lost.
    EXPECT_TRUE(colorIs(cell->backgroundColor(), UIColor::whiteColor()));
    cell->setHasHighlighted(true);
    cell->setHighlighted(true, false);
    EXPECT_TRUE(colorIs(cell->backgroundColor(), baseCellsGrey(231)));
    // A table view cell normally highlights the labels in it as well; this one changes only its
    // own background.
    EXPECT_FALSE(label->isHighlighted()) << "the change is not passed on";
    cell->setHighlighted(false, true);
    // Read without moving the clock: the background is white at once even though the change was
    // asked for as animated.
    EXPECT_TRUE(colorIs(cell->backgroundColor(), UIColor::whiteColor()));
}

// Keeps the cell that each tap came with, so a test can check which cell reported and how often.
class TapRecorder : public KLTapableCellDelegate {
public:
    void tapGesInCell(const std::shared_ptr<UITapGestureRecognizer>& recognizer,
                      const std::shared_ptr<KLTapableCell>& cell) override {
        taps.push_back(cell);
        EXPECT_TRUE(recognizer);
    }
    std::vector<std::shared_ptr<KLTapableCell>> taps;
};

TEST_F(BaseCellsTest, TheTappableCellReportsATapToItsDelegate) {
    auto cell = placed(loadBaseCell<KLTapableCell>("KLTapableCell"));
    ASSERT_TRUE(cell);
    check(ui.tap(UIViewRef(cell)));  // no delegate: nothing
    auto recorder = std::make_shared<TapRecorder>();
    cell->setTapDelegate(recorder);
    check(ui.tap(UIViewRef(cell)));
    // One, not two: the tap made before there was a delegate is neither reported nor saved up for
    // later.
    ASSERT_EQ(recorder->taps.size(), 1u);
    EXPECT_EQ(recorder->taps[0], cell);
    EXPECT_EQ(baseCellLineCount(*cell), 1u);

    // The delegate (the screen that owns the table) is not kept by its cell.
    std::weak_ptr<TapRecorder> released = recorder;
    // Lets go of the test's only pointer to the recorder. Had the cell kept its delegate, the weak
    // pointer would still be alive.
    recorder.reset();
    EXPECT_TRUE(released.expired());
    // The cell must notice that its delegate is gone; this tap reaches nobody.
    check(ui.tap(UIViewRef(cell)));
    EXPECT_FALSE(cell->tapDelegate());
}

class ChangeRecorder : public TextViewCellDelegate {
public:
    // Notes the length in UTF-16 units at the moment of the call, which shows whether the delegate
    // hears of the text before or after the cut.
    void textViewDidChange(const UITextViewRef& textView) override { lengths.push_back(NSString::length(textView->text())); }
    std::vector<NSUInteger> lengths;
};

class TextViewCellTest : public BaseCellsTest {
protected:
    void SetUp() override {
        BaseCellsTest::SetUp();
        cell = placed(loadBaseCell<KLTextViewTableViewCell>("KLTextViewTableViewCell"), 150);
        ASSERT_TRUE(cell);
        recorder = std::make_shared<ChangeRecorder>();
        cell->setTextViewCellDelegate(recorder);
        cell->textViewPlaceholder()->setText("请输入申诉理由");
        // The tap starts editing, so a test can paste or type straight away.
        check(ui.tap(UIViewRef(cell->textView())));
    }
    std::string text() const { return cell->textView()->text(); }
    std::string counter() const { return cell->currentNumLabel()->text(); }

    std::shared_ptr<KLTextViewTableViewCell> cell;
    std::shared_ptr<ChangeRecorder> recorder;
};

TEST_F(TextViewCellTest, AnOverlongPasteIsCutTo500AndTheCounterFollows) {
    EXPECT_TRUE(cell->textView()->isFirstResponder());
    // Editing alone hides the placeholder; the box is still empty here.
    EXPECT_TRUE(cell->textViewPlaceholder()->isHidden());
    EXPECT_EQ(cell->maxNumLabel()->text(), "/500");
    check(ui.paste(std::string(600, 'x')));
    EXPECT_EQ(text(), std::string(500, 'x'));
    EXPECT_EQ(counter(), "500");
    // One call for one paste, made after the cut: an earlier call would have noted 600.
    EXPECT_EQ(recorder->lengths, std::vector<NSUInteger>{500});
    check(ui.screenshot(kelotest::testOutputPath("ui", "text-view-cell-500.png")));
}

// A character that would straddle the limit is kept whole or not at all.
TEST_F(TextViewCellTest, TheCutNeverSplitsACharacter) {
    struct Case {
        const char* name;
        std::string paste;
        std::string kept;
    };
    const std::string a499(499, 'a');
    const std::string a498(498, 'a');
    // Lengths are in UTF-16 units. An emoji takes 2, so 499 + 2 = 501 is over and the text falls
    // back to 499. The keycap is a digit and two marks, 498 + 3 = 501, and the flag is two pairs,
    // 499 + 4 = 503; both go whole. In the last case 498 + 2 is exactly 500, so the emoji stays
    // and only the c is lost.
    const Case cases[] = {
        {"an emoji over 499..501", a499 + "😀b", a499},
        {"a keycap over 498..501", a498 + "1\xEF\xB8\x8F\xE2\x83\xA3", a498},
        {"a flag over 499..503", a499 + "🇨🇳", a499},
        {"an emoji ending at 500", a498 + "😀c", a498 + "😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is for the whole text, so each case has to start from an empty box.
        cell->textView()->setText("");
        check(ui.paste(c.paste));
        EXPECT_EQ(text(), c.kept);
        EXPECT_EQ(counter(), std::to_string(NSString::length(c.kept)));
    }
}

TEST_F(TextViewCellTest, AnOpenCompositionIsCutOnlyWhenItEnds) {
    check(ui.paste(std::string(498, 'a')));
    check(ui.compose("zhong"));
    // 498 + 5 letters. Cutting here would take letters from the input method while the word is
    // still being composed, so text and counter may pass 500 for a while.
    EXPECT_EQ(NSString::length(text()), 503u) << "not cut while composing";
    EXPECT_EQ(counter(), "503");
    // The three characters replace the five letters: 498 + 3 = 501, one over, so the last one is
    // cut.
    check(ui.commitComposition("中国人"));
    EXPECT_EQ(text(), std::string(498, 'a') + "中国");
    EXPECT_EQ(counter(), "500");
}

TEST_F(TextViewCellTest, ReturnClosesTheKeyboardAndThePlaceholderFollowsTheText) {
    check(ui.type("ab"));
    // Return is taken as the end of editing and never reaches the text.
    check(ui.pressReturn());
    EXPECT_EQ(text(), "ab") << "no line break";
    EXPECT_FALSE(cell->textView()->isFirstResponder());
    EXPECT_TRUE(cell->textViewPlaceholder()->isHidden()) << "there is text";

    check(ui.tap(UIViewRef(cell->textView())));
    check(ui.deleteBackward(2));
    // The placeholder needs both an empty text and the end of editing, so deleting the two letters
    // is followed by giving up the focus.
    cell->textView()->resignFirstResponder();
    EXPECT_FALSE(cell->textViewPlaceholder()->isHidden()) << "empty again";
}

TEST_F(BaseCellsTest, TheCardSitsInsideTheCellOnAClearBackground) {
    auto cell = placed(loadBaseCell<KLCardViewCell>("KLCardViewCell"), 80);
    ASSERT_TRUE(cell && cell->cardView());
    // In a cell of 320 by 80 the card leaves 8 points at each side, 5 above and 2 below: 320 - 16
    // = 304 and 80 - 7 = 73.
    EXPECT_EQ(cell->cardView()->frame(), CGRectMake(8, 5, 304, 73));
    EXPECT_EQ(cell->subviews().front(), cell->cardView()) << "behind everything";
    EXPECT_TRUE(colorIs(cell->backgroundColor(), UIColor::clearColor()));
    const auto& layer = cell->cardView()->layer();
    EXPECT_EQ(layer->cornerRadius(), 4);
    // The opacity is a float and 0.1 has no exact value in binary, hence the comparison with a
    // tolerance.
    EXPECT_FLOAT_EQ(layer->shadowOpacity(), 0.1f);
    EXPECT_EQ(layer->shadowRadius(), 0.5);
    EXPECT_EQ(layer->shadowOffset(), CGSizeMake(0, 1));

    auto dase = loadBaseCell<KLDaseCellTableViewCell>("KLDaseCellTableViewCell");
    ASSERT_TRUE(dase && dase->title() && dase->titleDesc());
}

TEST_F(BaseCellsTest, TheSelectRowShowsTextOrPlaceholderAndFlashesOnATap) {
    auto row = addView<KLCommonSelectView>(CGRectMake(0, 200, 375, 50));
    row->setLeftIcon(UIImage::imageNamed("B1_icon_arrow_small"));
    row->setPlaceHolder("选择话题");
    // With no text set, text gives the placeholder, so only the colour tells the two apart: grey
    // 179 for the placeholder, 51 for a real text.
    EXPECT_EQ(row->text(), "选择话题");
    EXPECT_TRUE(colorIs(row->textShowLabel()->textColor(), baseCellsGrey(179)));
    window->layoutIfNeeded();
    // The icon ends 15 points from the right edge and is centred in the height: (50 - 12) / 2 =
    // 19.
    EXPECT_EQ(row->rightIconHolder()->frame(), CGRectMake(375 - 15 - 7, 19, 7, 12));
    EXPECT_EQ(row->textShowLabel()->frame(), CGRectMake(62, 0, 375 - 15 - 2 - 62, 50));
    check(ui.screenshot(kelotest::testOutputPath("ui", "select-row-placeholder.png")));

    check(ui.tap(UIViewRef(row)));  // no block: a flash and nothing else
    // The view's own alpha takes the final value as soon as the animation starts; what is on
    // screen is read from the presentation layer further down.
    EXPECT_NEAR(row->mask()->alpha(), 0.1, 1e-9);
    advance(0.8);
    EXPECT_NEAR(row->mask()->alpha(), 0, 1e-9);

    std::vector<std::shared_ptr<KLCommonSelectView>> selected;
    row->setSelected([&](const std::shared_ptr<KLCommonSelectView>& view) { selected.push_back(view); });
    row->setText("旅行");
    EXPECT_TRUE(colorIs(row->textShowLabel()->textColor(), baseCellsGrey(51)));
    check(ui.tap(UIViewRef(row)));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], row);
    // The flash rises to 0.1 and falls back in about 0.4 seconds each way. After 0.2 it is near
    // 0.05, after 0.6 it is halfway down, and after 0.8 it is gone.
    advance(0.2);
    EXPECT_NEAR(row->mask()->layer()->presentationLayer()->opacity(), 0.05, 0.02) << "halfway up";
    advance(0.4);
    // The alpha is already 0 because the way back has begun, while the presentation layer still
    // shows part of the flash.
    EXPECT_NEAR(row->mask()->alpha(), 0, 1e-9) << "on its way back";
    EXPECT_GT(row->mask()->layer()->presentationLayer()->opacity(), 0.03);
    advance(0.2);
    EXPECT_NEAR(row->mask()->layer()->presentationLayer()->opacity(), 0, 1e-6);
}

// A switch row's text runs up to its switch: the privacy settings' longest text reads whole at
// both widths, with nothing the layout check finds on the row.
TEST_F(BaseCellsTest, TheSwitchRowsTextRunsUpToItsSwitch) {
    for (CGFloat width : {375.0, 320.0}) {
        SCOPED_TRACE(width);
        auto cell = loadBaseCell<KLNormalSwitchCell>(kKLNormalSwitchCellNib);
        ASSERT_TRUE(cell && cell->leftLabel() && cell->switchBtn());
        cell->setFrame(CGRectMake(0, 100, width, 45));
        window->addSubview(cell);
        cell->leftLabel()->setText("抢单前可以通过手机号码联系到我");
        window->layoutIfNeeded();
        commit();
        // Asks for a gap of at least 10 points, with half a point allowed for rounding: for a
        // switch starting at 311 the label may end at 301.5 at most.
        EXPECT_LE(CGRectGetMaxX(cell->leftLabel()->frame()) + 10, CGRectGetMinX(cell->switchBtn()->frame()) + 0.5);
        std::string found;
        // Joins the findings into one string, so that a failure prints what was found and not just
        // how many.
        for (const auto& f : platform::checkLayout()) found += f.detail + "\n";
        EXPECT_EQ(found, "");
        // The next width must be checked without this row still in the window.
        cell->removeFromSuperview();
    }
}

}  // namespace
