// Labels under constraints: their measured text is their intrinsic size, so priorities
// decide which of two labels in a row bends, labels hug their text more firmly than plain
// views, baselines line up texts of different sizes, and a multi-line label's fitting height
// follows the width it wraps at.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "tests/support/AutoLayoutTest.h"

namespace {

class LabelLayout : public kelotest::AutoLayoutTest {
protected:
    // The label starts at a zero frame, so whatever size a test sees comes from its constraints,
    // its text or a later setFrame.
    std::shared_ptr<UILabel> label(const std::string& text, const UIViewRef& parent) {
        auto l = addView<UILabel>(CGRectZero, parent);
        l->setText(text);
        return l;
    }
};

// Required equalities chain the row, the first label and the second together, so the two widths
// must add up to the row's and one label has to take the whole difference. The content priorities
// alone pick which.
TEST_F(LabelLayout, PrioritiesDecideWhichOfTwoLabelsInARowBends) {
    struct Case {
        const char* name;
        CGFloat extra;  // room beyond the two texts (negative: too little)
        UILayoutPriority hugA, hugB, resistA, resistB;
        bool aBends;
    };
    // Traced: with 40 to spare, `width <= text` has to fail for one label, and 250 yields to 251,
    // so the first grows by 40. With 30 missing, `width >= text` has to fail for one, and 749
    // yields to 750, so the first shrinks by 30 while the second keeps its text's width.
    const std::vector<Case> cases = {
        {"room to spare, the first hugs less", 40, 250, 251, 750, 750, true},
        {"room to spare, the second hugs less", 40, 251, 250, 750, 750, false},
        {"too little room, the first resists less", -30, 251, 251, 749, 750, true},
        {"too little room, the second resists less", -30, 251, 251, 750, 749, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = addView(CGRectZero, container);
        auto a = label("取消订单", row);
        auto b = label("联系司机 13800000000", row);
        const CGSize sa = a->intrinsicContentSize();
        const CGSize sb = b->intrinsicContentSize();
        // A text measured at zero would leave nothing to shrink in the cases with too little room.
        ASSERT_GT(sa.width, 0);
        row->setFrame(CGRectMake(0, 0, sa.width + sb.width + c.extra, 60));
        a->setContentHuggingPriorityForAxis(c.hugA, UILayoutConstraintAxisHorizontal);
        b->setContentHuggingPriorityForAxis(c.hugB, UILayoutConstraintAxisHorizontal);
        a->setContentCompressionResistancePriorityForAxis(c.resistA, UILayoutConstraintAxisHorizontal);
        b->setContentCompressionResistancePriorityForAxis(c.resistB, UILayoutConstraintAxisHorizontal);
        cb::make(a, [&](cb::Maker& m) { m.left().top().equalToSuperview(); });
        cb::make(b, [&](cb::Maker& m) {
            m.left().equalTo(cb::attr(a).right());
            m.right().top().equalToSuperview();
        });
        commit();
        // Only the top edges are pinned, so both heights stay at the text's in a row 60 high.
        EXPECT_EQ(a->frame().size, CGSizeMake(sa.width + (c.aBends ? c.extra : 0), sa.height));
        EXPECT_EQ(b->frame().size, CGSizeMake(sb.width + (c.aBends ? 0 : c.extra), sb.height));
        // Each case builds its own row; taking it out keeps its labels and constraints out of the
        // next case's commit.
        row->removeFromSuperview();
    }
    // Content sizes bend at priorities below required, so giving way there must not be counted as
    // a conflict.
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(LabelLayout, AMultiLineLabelFitsItsHeightAtTheWidthItWrapsAt) {
    auto cell = alloc<UIView>();
    cell->initWithFrame(CGRectMake(0, 0, 320, 44));
    auto text = label("司机已到达上车地点，请尽快上车。如需修改上车地点，请联系司机或客服，我们会尽快为您处理。", cell);
    text->setNumberOfLines(0);
    // The insets take 15 + 15 from the width and 12 + 12 from the height, which is where the 30
    // and the 24 below come from.
    cb::make(text, [&](cb::Maker& m) { m.edges().equalToSuperview().insets(UIEdgeInsetsMake(12, 15, 12, 15)); });

    for (CGFloat width : {320.0, 200.0}) {
        SCOPED_TRACE(width);
        text->setPreferredMaxLayoutWidth(width - 30);
        const CGFloat wrapped = text->sizeThatFits(CGSizeMake(width - 30, 0)).height;
        // More than two lines' height proves that the text really wraps at 290 and at 170; a
        // one-line text would pass whatever the width.
        ASSERT_GT(wrapped, 2 * text->font()->lineHeight());
        // The width is required, while the target height of 0 has a low priority and yields to the
        // text's height: the cell comes out as small as its content permits.
        const CGSize fitting = cell->systemLayoutSizeFittingSize(CGSizeMake(width, 0), UILayoutPriorityRequired,
                                                                 UILayoutPriorityFittingSizeLevel);
        EXPECT_EQ(fitting, CGSizeMake(width, wrapped + 24));
    }
    // Fitting only computes a size; the cell must keep the frame it started with.
    EXPECT_EQ(cell->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(LabelLayout, AMultiLineLabelWithoutAPreferredWidthWrapsAtTheWidthItIsGiven) {
    const std::string longText = "司机已到达上车地点，请尽快上车。如需修改上车地点，请联系司机或客服。";
    auto card = placed<UIView>();
    auto text = label(longText, card);
    text->setNumberOfLines(0);
    cb::make(card, [&](cb::Maker& m) {
        m.left().top().equalToSuperview();
        m.width().equalTo(200);
    });
    cb::make(text, [&](cb::Maker& m) { m.edges().equalToSuperview().insets(UIEdgeInsetsMake(10, 15, 10, 15)); });
    // One commit has to do: the label learns its width, 200 - 30 = 170, from a first solution, and
    // its height at that width then has to be solved again.
    commit();
    const CGFloat wrapped = text->sizeThatFits(CGSizeMake(170, 0)).height;
    ASSERT_GT(wrapped, 2 * text->font()->lineHeight());
    EXPECT_EQ(text->frame(), CGRectMake(15, 10, 170, wrapped));
    EXPECT_EQ(card->frame().size, CGSizeMake(200, wrapped + 20));
    EXPECT_EQ(text->intrinsicContentSize().height, wrapped);

    // New text measures afresh: a short one is one line again, in the same commit.
    text->setText("已到达");
    commit();
    const CGFloat one = text->sizeThatFits(CGSizeZero).height;
    EXPECT_EQ(text->frame().size.height, one);
    EXPECT_EQ(card->frame().size.height, one + 20);
    // A wider card rewraps the long text into fewer lines.
    text->setText(longText);
    cb::update(card, [&](cb::Maker& m) { m.width().equalTo(320); });
    commit();
    EXPECT_EQ(text->frame().size.height, text->sizeThatFits(CGSizeMake(290, 0)).height);
    EXPECT_LT(text->frame().size.height, wrapped);

    // A label placed by its frame keeps measuring its text on one line.
    auto framed = label(longText, container);
    framed->setNumberOfLines(0);
    // The frame is narrower than the text, so a size wrapped at 100 would show up here as a
    // difference.
    framed->setFrame(CGRectMake(0, 300, 100, 20));
    commit();
    EXPECT_EQ(framed->intrinsicContentSize(), framed->sizeThatFits(CGSizeZero));
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(LabelLayout, LabelsHugTheirTextMoreFirmlyThanPlainViews) {
    auto l = alloc<UILabel>();
    for (auto axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
        EXPECT_EQ(l->contentHuggingPriorityForAxis(axis), 251);
        EXPECT_EQ(l->contentCompressionResistancePriorityForAxis(axis), UILayoutPriorityDefaultHigh);
    }
    // A label and a view with a content size of its own in a row with room to spare: the view
    // takes the room, the label keeps its text's size.
    auto row = addView(CGRectMake(0, 0, 300, 40), container);
    auto title = label("车主", row);
    auto filler = placed<kelotest::SizedView>(row);
    // The filler has a content size too, so both views pull toward their own width and only the
    // difference in hugging decides which one stretches.
    filler->setContentSize(CGSizeMake(20, 20));
    cb::make(title, [&](cb::Maker& m) { m.left().top().bottom().equalToSuperview(); });
    cb::make(filler, [&](cb::Maker& m) {
        m.left().equalTo(cb::attr(title).right());
        m.right().top().bottom().equalToSuperview();
    });
    commit();
    const CGSize text = title->intrinsicContentSize();
    EXPECT_EQ(title->frame().size.width, text.width);
    EXPECT_EQ(filler->frame(), CGRectMake(text.width, 0, 300 - text.width, 40));
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(LabelLayout, BaselinesLineUpTextsOfDifferentSizes) {
    auto big = label("¥25", container);
    big->setFont(UIFont::boldSystemFontOfSize(30));
    auto small = label("元起", container);
    small->setFont(UIFont::systemFontOfSize(12));
    auto padded = label("优惠", container);
    padded->setFont(UIFont::systemFontOfSize(12));
    padded->setTextEdgeInsets(UIEdgeInsetsMake(6, 4, 2, 4));
    auto empty = label("", container);

    // Where the first line's baseline lies below a label's top: the text layout's own.
    auto baselineOf = [](const std::shared_ptr<UILabel>& l) {
        auto layout = platform::textLayout(*l->attributedText(), platform::labelLayoutOptions(CGSizeZero, 1, l->lineBreakMode()));
        return layout->lines().front().baseline;
    };
    // The optional must hold a value before the next line dereferences it.
    ASSERT_TRUE(big->firstBaselineOffsetFromTop().has_value());
    EXPECT_DOUBLE_EQ(*big->firstBaselineOffsetFromTop(), baselineOf(big));
    EXPECT_DOUBLE_EQ(*padded->firstBaselineOffsetFromTop(), 6 + baselineOf(padded));
    EXPECT_FALSE(empty->firstBaselineOffsetFromTop().has_value());

    cb::make(big, [&](cb::Maker& m) { m.left().equalToSuperview().offset(10); m.top().equalToSuperview().offset(40); });
    for (const auto& l : {small, padded}) {
        cb::make(l, [&](cb::Maker& m) {
            m.left().equalTo(cb::attr(big).right());
            m.baseline().equalTo(big);
        });
    }
    commit();
    const CGFloat line = 40 + baselineOf(big);
    const CGFloat pixel = 1 / UIScreen::mainScreen()->scale();
    // Frames are rounded to whole pixels, which moves an edge by half a pixel at the most: at a
    // scale of 3 the tolerance is 1/6 point. The added 1e-9 covers floating-point error.
    EXPECT_NEAR(small->frame().origin.y + baselineOf(small), line, pixel / 2 + 1e-9);
    EXPECT_NEAR(padded->frame().origin.y + 6 + baselineOf(padded), line, pixel / 2 + 1e-9);

    // A bigger font moves the baseline, and what is aligned to it follows.
    small->setFont(UIFont::systemFontOfSize(20));
    commit();
    // The line stays put because only the small label changed; its top has to move up by the
    // growth of its own baseline offset.
    EXPECT_NEAR(small->frame().origin.y + baselineOf(small), line, pixel / 2 + 1e-9);
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

}  // namespace
