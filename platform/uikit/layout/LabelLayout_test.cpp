// Labels under constraints: their measured text is their intrinsic size, so priorities
// decide which of two labels in a row bends, and a multi-line label's fitting height follows
// the width it wraps at.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "tests/support/AutoLayoutTest.h"

namespace {

class LabelLayout : public kelotest::AutoLayoutTest {
protected:
    std::shared_ptr<UILabel> label(const std::string& text, const UIViewRef& parent) {
        auto l = addView<UILabel>(CGRectZero, parent);
        l->setText(text);
        return l;
    }
};

TEST_F(LabelLayout, PrioritiesDecideWhichOfTwoLabelsInARowBends) {
    struct Case {
        const char* name;
        CGFloat extra;  // room beyond the two texts (negative: too little)
        UILayoutPriority hugA, hugB, resistA, resistB;
        bool aBends;
    };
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
        EXPECT_EQ(a->frame().size, CGSizeMake(sa.width + (c.aBends ? c.extra : 0), sa.height));
        EXPECT_EQ(b->frame().size, CGSizeMake(sb.width + (c.aBends ? 0 : c.extra), sb.height));
        row->removeFromSuperview();
    }
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(LabelLayout, AMultiLineLabelFitsItsHeightAtTheWidthItWrapsAt) {
    auto cell = alloc<UIView>();
    cell->initWithFrame(CGRectMake(0, 0, 320, 44));
    auto text = label("司机已到达上车地点，请尽快上车。如需修改上车地点，请联系司机或客服，我们会尽快为您处理。", cell);
    text->setNumberOfLines(0);
    cb::make(text, [&](cb::Maker& m) { m.edges().equalToSuperview().insets(UIEdgeInsetsMake(12, 15, 12, 15)); });

    for (CGFloat width : {320.0, 200.0}) {
        SCOPED_TRACE(width);
        text->setPreferredMaxLayoutWidth(width - 30);
        const CGFloat wrapped = text->sizeThatFits(CGSizeMake(width - 30, 0)).height;
        ASSERT_GT(wrapped, 2 * text->font()->lineHeight());
        const CGSize fitting = cell->systemLayoutSizeFittingSize(CGSizeMake(width, 0), UILayoutPriorityRequired,
                                                                 UILayoutPriorityFittingSizeLevel);
        EXPECT_EQ(fitting, CGSizeMake(width, wrapped + 24));
    }
    EXPECT_EQ(cell->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

}  // namespace
