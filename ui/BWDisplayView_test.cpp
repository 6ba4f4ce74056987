// The folding text view: a text that fits, ten lines folded to three with the ellipsis and the
// open text (cut so that three lines hold it), a third line ending in a line feed, unfolding
// once by a tap on the open text, the head text's taps, a new text starting over, and whole
// characters kept whole.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/text/NSString.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/BWDisplayView.h"
#include "ui/text/NSMutableAttributedString+CTFrameRef.h"

namespace {

// Sizes the view as its owner would and reads the result back from the Core Text frame, the shown
// string and the calls a recording delegate gathers. The fixture starts the view at zero height,
// so each test sets its limit, open text and text first and lays the text out through fit before
// it counts lines or taps a character. Where a text is cut is proved by laying out a text one
// character longer, not by a fixed number.
constexpr CGFloat kDisplayViewTestWidth = 300;

class DisplayRecorder : public BWDisplayViewDelegate {
public:
    void displayViewHeadString(const std::shared_ptr<BWDisplayView>&, const std::string& head) override {
        heads.push_back(head);
    }
    void displayViewOpenHeight(const std::shared_ptr<BWDisplayView>&, double height) override { heights.push_back(height); }
    std::vector<std::string> heads;
    std::vector<double> heights;
};

class BWDisplayViewTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        view = alloc<BWDisplayView>();
        view->initWithFrame(CGRectMake(0, 100, kDisplayViewTestWidth, 0));
        // The view holds its delegate weakly, so the fixture's own pointer is what keeps the
        // recorder alive through the test.
        recorder = std::make_shared<DisplayRecorder>();
        view->setDelegate(recorder);
        window->addSubview(view);
    }
    // Sizes the view as its owner does.
    void fit() {
        // The zero height is no limit: the text is laid out for the width, and the height comes
        // back in the result.
        const CGSize size = view->sizeThatFits(CGSizeMake(kDisplayViewTestWidth, 0));
        view->setFrame(CGRectMake(0, 100, size.width, size.height));
        ui.runUntilIdle();
    }
    std::size_t shownLines() const { return CTFrameGetLines(view->frameRef()).size(); }
    std::string shown() const { return view->currentAttString()->string(); }
    // The lines the text takes at the view's width without a limit.
    static std::size_t linesOf(const NSAttributedStringRef& text) {
        // A Core Text frame holds only the lines that fit its path, so the height is far beyond
        // any text here and no line is lost from the count.
        auto frame = NSMutableAttributedString_CTFrameRef::createFrameWithFramesetter(
            CTFramesetterCreateWithAttributedString(text), kDisplayViewTestWidth, 1e7);
        return CTFrameGetLines(frame).size();
    }
    // Taps the middle of a character of the shown text.
    void tapCharacter(NSUInteger index) {
        // Finds the line whose string range holds the index, then turns the character's place in
        // that line into a window point. The frame must be laid out and the view already sized to
        // it.
        const auto lines = CTFrameGetLines(view->frameRef());
        std::vector<CGPoint> origins(lines.size());
        // A range of length zero asks for the origins from the start to the last line, so the
        // vector needs one slot for each line.
        CTFrameGetLineOrigins(view->frameRef(), CFRangeMake(0, 0), origins.data());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const CFRange range = CTLineGetStringRange(lines[i]);
            // The range is half open: a line at 20 with length 20 holds 20 to 39, and 40 belongs
            // to the next.
            if (static_cast<CFIndex>(index) < range.location || static_cast<CFIndex>(index) >= range.location + range.length) {
                continue;
            }
            const CGFloat left = CTLineGetOffsetForStringIndex(lines[i], static_cast<CFIndex>(index), nullptr);
            const CGFloat right = CTLineGetOffsetForStringIndex(lines[i], static_cast<CFIndex>(index) + 1, nullptr);
            const CGFloat x = origins[i].x + (left + right) / 2;
            // Core Text measures origins up from the bottom, the view down from its top. With a
            // height of 60 and a baseline origin of 4 the baseline is at 56, and 3 points above
            // it, at 53, the tap lands in the glyph.
            const CGFloat y = view->bounds().size.height - origins[i].y - 3;
            ui.tap(view->convertPointToView(CGPointMake(x, y), nullptr));
            return;
        }
        ADD_FAILURE() << "no character " << index << " on screen";
    }

    std::shared_ptr<BWDisplayView> view;
    std::shared_ptr<DisplayRecorder> recorder;
};

// Many lines at 300 points.
std::string tenLinesOfText() {
    // Ten times 24 characters are 240; at 15 points a character about 20 fit a line, so the text
    // takes about 12 lines, well over the limits used here.
    std::string text;
    for (int i = 0; i < 10; ++i) text += "拼车出行安全第一请系好安全带谢谢合作祝您一路顺风";
    return text;
}

TEST_F(BWDisplayViewTest, ATextThatFitsIsShownWhole) {
    view->setNumberOfLines(3);
    view->setOpenStringTextColor("全文", UIColor::blueColor());
    view->setText("今晚七点从软件园出发，还有两个空位。");
    fit();
    EXPECT_EQ(shown(), "今晚七点从软件园出发，还有两个空位。");
    EXPECT_EQ(shownLines(), 1u);
    // Folded means that the shown string is the very object of the folded copy, so a text within
    // its limit must not be showing such a copy.
    EXPECT_FALSE(view->isFolded());
    EXPECT_EQ(view->frame().size.height,
              NSMutableAttributedString_CTFrameRef::prepareDisplayViewHeightWithWidth(view->currentAttString(), kDisplayViewTestWidth));
}

TEST_F(BWDisplayViewTest, TenLinesFoldToThreeEndingInTheOpenText) {
    view->setNumberOfLines(3);
    view->setOpenStringTextColor("全文", UIColor::blueColor());
    const std::string text = tenLinesOfText();
    view->setText(text);
    fit();
    ASSERT_TRUE(view->isFolded());
    const std::string folded = shown();
    EXPECT_TRUE(folded.ends_with("…全文")) << folded;
    EXPECT_EQ(shownLines(), 3u);
    EXPECT_EQ(view->moreRange(), NSString::rangeOfString(folded, "全文"));
    // As much of the text as three lines hold: one more character would need a fourth.
    const NSUInteger kept = NSString::length(folded) - 3;
    EXPECT_EQ(NSString::substringToIndex(folded, kept), NSString::substringToIndex(text, kept));
    // The comparison is fair only with the view's own font and paragraph style. The style is
    // applied to this string in place, which is why the returned text is dropped below.
    auto longer = NSMutableAttributedString::attributedStringWithString(
        NSString::substringToIndex(text, kept + 1) + "…全文", {{NSFontAttributeName, UIFont::systemFontOfSize(15)}});
    view->parseAttributedWithAttributedString(longer);
    EXPECT_EQ(linesOf(longer), 4u);
    check(ui.screenshot(kelotest::testOutputPath("ui", "display-view-folded.png")));

    // A tap on the open text unfolds the whole text, once.
    tapCharacter(view->moreRange().location);
    EXPECT_FALSE(view->isFolded());
    EXPECT_EQ(shown(), text);
    EXPECT_EQ(view->currentNumberOfLines(), shownLines());
    EXPECT_GT(shownLines(), 9u);
    ASSERT_EQ(recorder->heights.size(), 1u);
    EXPECT_EQ(recorder->heights[0],
              NSMutableAttributedString_CTFrameRef::prepareDisplayViewHeightWithWidth(view->currentAttString(), kDisplayViewTestWidth));
    // The owner's part after unfolding. The next tap needs it too, since tapCharacter works out
    // its y from the height of the bounds.
    view->setFrame(CGRectMake(0, 100, kDisplayViewTestWidth, recorder->heights[0]));
    ui.runUntilIdle();
    check(ui.screenshot(kelotest::testOutputPath("ui", "display-view-open.png")));
    // Wherever the range points once the text is open, a tap there must not fold or report again.
    tapCharacter(view->moreRange().location);
    EXPECT_EQ(recorder->heights.size(), 1u) << "no folding back, no second unfolding";
}

TEST_F(BWDisplayViewTest, AThirdLineEndingInALineFeedEndsInTheOpenTextAlone) {
    view->setNumberOfLines(3);
    view->setOpenStringTextColor("全文", UIColor::blueColor());
    view->setText("第一行\n第二行\n第三行\n第四行\n第五行");
    fit();
    // The third line is complete, so its line feed is dropped and the open text follows with no
    // ellipsis.
    EXPECT_EQ(shown(), "第一行\n第二行\n第三行全文");
    EXPECT_EQ(shownLines(), 3u);
}

TEST_F(BWDisplayViewTest, TheDefaultNeverFoldsAndZeroLinesKeepsEverything) {
    view->setOpenStringTextColor("全文", UIColor::blueColor());
    view->setText(tenLinesOfText());
    fit();
    EXPECT_EQ(view->numberOfLines(), BWDisplayView::kNeverFold);
    EXPECT_EQ(shown(), tenLinesOfText());
    EXPECT_GT(shownLines(), 9u);
    EXPECT_FALSE(view->isFolded());
}

TEST_F(BWDisplayViewTest, TheHeadTextReportsItsTaps) {
    // Set before the text, because a head text applies only to texts set after it.
    view->setHeadStringHeadTextColor("#周末拼车#", UIColor::orangeColor());
    view->setNumberOfLines(2);
    view->setOpenStringTextColor("全文", UIColor::blueColor());
    view->setText(tenLinesOfText());
    fit();
    EXPECT_TRUE(shown().starts_with("#周末拼车#拼车出行"));
    EXPECT_EQ(view->headStringRange(), NSMakeRange(0, 6));
    // Index 2 lies in the head's 0 to 5. Index 10, tapped next, is the fifth character of the text
    // behind it.
    tapCharacter(2);
    EXPECT_EQ(recorder->heads, std::vector<std::string>{"#周末拼车#"});
    tapCharacter(10);  // plain text: nothing
    EXPECT_EQ(recorder->heads.size(), 1u);
    EXPECT_TRUE(recorder->heights.empty());
}

TEST_F(BWDisplayViewTest, MixedTextsFoldAndANewTextStartsOver) {
    view->setNumberOfLines(3);
    view->setOpenStringTextColor("展开", UIColor::blueColor());
    std::string mixed;
    for (int i = 0; i < 12; ++i) mixed += "Carpool 拼车 from 软件园 to Airport T3, 08:30 出发. ";
    view->setText(mixed);
    fit();
    EXPECT_EQ(shownLines(), 3u);
    EXPECT_TRUE(shown().ends_with("…展开"));

    view->setText("短文本");
    // Setting a text drops the old frame at once; there is none to count or tap until the view is
    // sized again.
    EXPECT_FALSE(view->frameRef()) << "laid out anew";
    fit();
    EXPECT_EQ(shown(), "短文本");
    EXPECT_EQ(shownLines(), 1u);
    view->setText(std::nullopt);
    EXPECT_EQ(view->sizeThatFits(CGSizeMake(kDisplayViewTestWidth, 0)), CGSizeZero);
}

TEST_F(BWDisplayViewTest, FoldingKeepsCharactersWhole) {
    view->setNumberOfLines(2);
    view->setOpenStringTextColor("全文", UIColor::blueColor());
    std::string emoji;
    for (int i = 0; i < 60; ++i) emoji += "👍🏻";  // a base and a modifier, four units
    view->setText(emoji);
    fit();
    EXPECT_EQ(shownLines(), 2u);
    const std::string folded = shown();
    // These bytes are U+FFFD, which stands in for half a surrogate pair when a string is converted
    // to UTF-8.
    EXPECT_EQ(folded.find("\xEF\xBF\xBD"), std::string::npos) << "no half characters";
    const std::string body = NSString::substringToIndex(folded, NSString::length(folded) - 3);
    // Catches what the check above can't: a cut after 42 units would leave a base without its
    // modifier, yet no broken pair.
    EXPECT_EQ(NSString::length(body) % 4, 0u);
}

}  // namespace
