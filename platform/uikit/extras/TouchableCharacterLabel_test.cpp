/*
 * Checks the mapping from points to characters, then the sequence of delegate calls that simulated
 * fingers cause. Points are not written as fixed glyph positions: centreOf asks the label's own
 * layout where a character is drawn, and the label must map that point back to the same index. For
 * touches, onScreen turns such a point into window coordinates, and a recorder keeps the calls as
 * words so that a whole sequence can be compared at once.
 */
#include "platform/uikit/extras/TouchableCharacterLabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/text/TextLayout.h"
#include "platform/graphics/text/UIFont.h"
#include "tests/support/UIKitTest.h"

namespace {

// What the delegate heard, one line per call: "began 3", "moved -", "ended 0", "cancelled".
class CharacterTouchRecorder : public NSObject, public TouchableCharacterLabelDelegate {
public:
    static std::string word(NSUInteger index) { return index == NSNotFound ? "-" : std::to_string(index); }
    void touchableLabelTouchBeganOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger i) override {
        calls.push_back("began " + word(i));
    }
    void touchableLabelTouchMovedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger i) override {
        calls.push_back("moved " + word(i));
    }
    void touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger i) override {
        calls.push_back("ended " + word(i));
    }
    void touchableLabelTouchCancelled(const std::shared_ptr<TouchableCharacterLabel>&) override { calls.push_back("cancelled"); }
    std::vector<std::string> calls;
};

class TouchableCharacterLabelTest : public kelotest::UIKitTest {
protected:
    std::shared_ptr<TouchableCharacterLabel> makeLabel(const std::string& text, CGRect frame) {
        auto label = addView<TouchableCharacterLabel>(frame);
        label->setFont(UIFont::systemFontOfSize(15));
        label->setText(text);
        return label;
    }
    // The centre of a character as the label draws it, in the label's coordinates.
    static CGPoint centreOf(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) {
        auto drawn = label->textLayoutInRect(label->bounds());
        EXPECT_TRUE(drawn);
        const CGRect r = drawn->layout->boundingRectForRange(NSMakeRange(index, 1));
        // The layout measures from its own origin, so the origin is added here, the reverse of the
        // subtraction in characterIndexAtPoint.
        return {drawn->origin.x + CGRectGetMidX(r), drawn->origin.y + CGRectGetMidY(r)};
    }
    CGPoint onScreen(const std::shared_ptr<TouchableCharacterLabel>& label, CGPoint p) const {
        return label->convertPointToView(p, window);
    }
};

TEST_F(TouchableCharacterLabelTest, CharactersUnderPointsFollowTheDrawnLayout) {
    // A UTF-16 index: the emoji takes two units, so "拨" is 3.
    auto label = makeLabel("电话😀拨13800138000", CGRectMake(10, 40, 300, 40));
    EXPECT_TRUE(label->isUserInteractionEnabled());
    EXPECT_EQ(label->characterIndexAtPoint(centreOf(label, 0)), 0u);
    EXPECT_EQ(label->characterIndexAtPoint(centreOf(label, 2)), 2u);
    // Two characters and the emoji's two units come first, so index 4 is 拨; the eleven digits
    // follow as 5 to 15.
    EXPECT_EQ(label->characterIndexAtPoint(centreOf(label, 4)), 4u);
    EXPECT_EQ(label->characterIndexAtPoint(centreOf(label, 15)), 15u);
    // Beside the text on its line, above and below it: off the text.
    const CGPoint last = centreOf(label, 15);
    // 40 points to the right of the last digit's centre is well past a glyph of a 15-point font,
    // though still inside the 300-point label.
    EXPECT_EQ(label->characterIndexAtPoint({last.x + 40, last.y}), NSNotFound);
    EXPECT_EQ(label->characterIndexAtPoint({centreOf(label, 0).x, 1}), NSNotFound);
    EXPECT_EQ(label->characterIndexAtPoint({centreOf(label, 0).x, 39}), NSNotFound);

    // Centred text starts further in; insets move it too.
    label->setTextAlignment(NSTextAlignmentCenter);
    // The text is much narrower than the label, so once centred it leaves x 2 empty.
    EXPECT_EQ(label->characterIndexAtPoint({2, 20}), NSNotFound);
    EXPECT_EQ(label->characterIndexAtPoint(centreOf(label, 4)), 4u);
    label->setTextAlignment(NSTextAlignmentLeft);
    // The left inset pushes the text to x 30, so x 5 falls into the inset.
    label->setTextEdgeInsets(UIEdgeInsetsMake(0, 30, 0, 0));
    EXPECT_EQ(label->characterIndexAtPoint({5, 20}), NSNotFound);
    EXPECT_EQ(label->characterIndexAtPoint(centreOf(label, 1)), 1u);

    // Wrapped lines: a point on the second line gives a character of the second line.
    auto wrapped = makeLabel("一二三四五六七八九十一二三四五六七八九十", CGRectMake(10, 100, 80, 80));
    // 0 lifts the limit on lines; with a limit of one there would be no second line to test.
    wrapped->setNumberOfLines(0);
    auto drawn = wrapped->textLayoutInRect(wrapped->bounds());
    ASSERT_TRUE(drawn);
    ASSERT_GE(drawn->layout->lines().size(), 2u);
    // Taken from the layout instead of counted by hand, so the test does not depend on how many
    // characters the font fits into 80 points.
    const NSUInteger second = drawn->layout->lines()[1].range.location;
    EXPECT_EQ(wrapped->characterIndexAtPoint(centreOf(wrapped, second)), second);
    EXPECT_EQ(wrapped->characterIndexAtPoint(centreOf(wrapped, second + 1)), second + 1);
    // Nothing to hit without text.
    EXPECT_EQ(makeLabel("", CGRectMake(0, 200, 100, 30))->characterIndexAtPoint({10, 15}), NSNotFound);
}

TEST_F(TouchableCharacterLabelTest, TheFirstFingerIsReportedFromBeganToEndedOrCancelled) {
    // Here the digits are indices 2 to 12, after two characters.
    auto label = makeLabel("拨打13800138000", CGRectMake(10, 40, 300, 40));
    auto recorder = alloc<CharacterTouchRecorder>();
    label->setCharacterTouchDelegate(recorder);
    commit();

    // The finger goes down on the first digit, and from then on it is the tracked one until it
    // goes up.
    auto finger = fingers.down(onScreen(label, centreOf(label, 2)));
    fingers.move(finger, onScreen(label, centreOf(label, 5)));
    // A second finger does not count.
    auto other = fingers.down(onScreen(label, centreOf(label, 0)));
    fingers.up(other);
    // x 295 is inside the label but beyond the text, so the move and the end are both reported
    // with no character.
    fingers.move(finger, onScreen(label, {295, 20}));
    fingers.up(finger, onScreen(label, {295, 20}));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"began 2", "moved 5", "moved -", "ended -"}));

    recorder->calls.clear();
    // A new finger is tracked only because the end of the last one cleared the old touch; the same
    // holds for the one after it, which ends by a cancel.
    finger = fingers.down(onScreen(label, centreOf(label, 12)));
    fingers.up(finger);
    finger = fingers.down(onScreen(label, centreOf(label, 3)));
    fingers.cancel(finger);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"began 12", "ended 12", "began 3", "cancelled"}));

    // Without a delegate touches go nowhere and do no harm.
    label->setCharacterTouchDelegate(nullptr);
    fingers.tap(onScreen(label, centreOf(label, 3)));
}

}  // namespace
