// Layout guides as constraint items: the edge guides of a screen (with their lengths), free
// guides, and loaded constraints that refer to the guides read and rewritten.

#include "platform/uikit/layout/UILayoutGuide.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "tests/support/AutoLayoutTest.h"

namespace {

class LayoutGuides : public kelotest::AutoLayoutTest {
protected:
    void SetUp() override {
        AutoLayoutTest::SetUp();
        content = addView(CGRectMake(0, 0, 375, 600));
        topGuide = alloc<UILayoutGuide>();
        topGuide->setIdentifier("top");
        topGuide->setAnchoredEdge(UIRectEdgeTop);
        topGuide->setLength(64);
        bottomGuide = alloc<UILayoutGuide>();
        bottomGuide->setIdentifier("bottom");
        bottomGuide->setAnchoredEdge(UIRectEdgeBottom);
        bottomGuide->setLength(49);
        content->addLayoutGuide(topGuide);
        content->addLayoutGuide(bottomGuide);
    }

    // A view placed as a loaded screen would place it: below the top guide, above the bottom
    // guide, 15 from each side.
    std::vector<NSLayoutConstraintRef> loadScreen(const UIViewRef& v) {
        auto make = NSLayoutConstraint::constraintWithItem;
        std::vector<NSLayoutConstraintRef> loaded = {
            make(v, NSLayoutAttributeTop, NSLayoutRelationEqual, topGuide, NSLayoutAttributeBottom, 1, 10),
            make(bottomGuide, NSLayoutAttributeTop, NSLayoutRelationEqual, v, NSLayoutAttributeBottom, 1, 0),
            make(v, NSLayoutAttributeLeading, NSLayoutRelationEqual, content, NSLayoutAttributeLeading, 1, 15),
            make(content, NSLayoutAttributeTrailing, NSLayoutRelationEqual, v, NSLayoutAttributeTrailing, 1, 15),
        };
        content->addConstraints(loaded);
        return loaded;
    }

    // Ties to the guides become ties to the content view itself: a constraint whose first item
    // is the bottom guide now starts at the content view with the old second attribute on both
    // sides; one whose second item is the top guide now ends at the content view's edge.
    std::vector<std::pair<NSLayoutConstraintRef, NSLayoutConstraintRef>> rewrite() {
        std::vector<std::pair<NSLayoutConstraintRef, NSLayoutConstraintRef>> pairs;
        for (const auto& c : content->constraints()) {
            NSLayoutConstraintRef replacement;
            if (c->firstItem() == bottomGuide) {
                replacement = NSLayoutConstraint::constraintWithItem(content, c->secondAttribute(), c->relation(),
                                                                     c->secondItem(), c->secondAttribute(),
                                                                     c->multiplier(), c->constant());
            }
            if (c->secondItem() == topGuide) {
                replacement = NSLayoutConstraint::constraintWithItem(c->firstItem(), c->firstAttribute(), c->relation(),
                                                                     content, c->firstAttribute(), c->multiplier(),
                                                                     c->constant());
            }
            if (replacement) pairs.emplace_back(c, replacement);
        }
        return pairs;
    }

    UIViewRef content;
    std::shared_ptr<UILayoutGuide> topGuide;
    std::shared_ptr<UILayoutGuide> bottomGuide;
};

TEST_F(LayoutGuides, EdgeGuidesSpanTheirViewAndFollowTheirLengths) {
    auto v = placed(content);
    loadScreen(v);
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(15, 74, 345, 477));
    EXPECT_EQ(topGuide->layoutFrame(), CGRectMake(0, 0, 375, 64));
    EXPECT_EQ(bottomGuide->layoutFrame(), CGRectMake(0, 551, 375, 49));
    EXPECT_EQ(topGuide->owningView(), content);

    topGuide->setLength(20);
    bottomGuide->setLength(-5);  // counts as 0
    EXPECT_EQ(bottomGuide->length(), 0);
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(15, 30, 345, 570));

    content->setFrame(CGRectMake(0, 0, 320, 480));
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(15, 30, 290, 450));
    EXPECT_EQ(bottomGuide->layoutFrame(), CGRectMake(0, 480, 320, 0));
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(LayoutGuides, LoadedConstraintsReferringToGuidesAreReadAndRewritten) {
    auto v = placed(content);
    const auto loaded = loadScreen(v);
    commit();

    // What a screen reads of the loaded constraints.
    const auto& top = loaded[0];
    EXPECT_EQ(top->firstItem(), v);
    EXPECT_EQ(top->firstAttribute(), NSLayoutAttributeTop);
    EXPECT_EQ(top->relation(), NSLayoutRelationEqual);
    EXPECT_EQ(top->secondItem(), topGuide);
    EXPECT_EQ(top->secondAttribute(), NSLayoutAttributeBottom);
    EXPECT_EQ(top->multiplier(), 1);
    EXPECT_EQ(top->constant(), 10);
    EXPECT_TRUE(top->isActive());
    EXPECT_EQ(loaded[1]->firstItem(), bottomGuide);
    EXPECT_EQ(loaded[1]->firstAttribute(), NSLayoutAttributeTop);

    // Rewritten as a base screen does it: the old ones collected, removed, the new ones added.
    const auto pairs = rewrite();
    ASSERT_EQ(pairs.size(), 2u);
    std::vector<NSLayoutConstraintRef> olds;
    std::vector<NSLayoutConstraintRef> news;
    for (const auto& [old, replacement] : pairs) {
        olds.push_back(old);
        news.push_back(replacement);
    }
    EXPECT_EQ(news[0]->firstItem(), v);
    EXPECT_EQ(news[0]->secondItem(), content);
    EXPECT_EQ(news[0]->secondAttribute(), NSLayoutAttributeTop);
    EXPECT_EQ(news[1]->firstItem(), content);
    EXPECT_EQ(news[1]->firstAttribute(), NSLayoutAttributeBottom);
    EXPECT_EQ(news[1]->secondItem(), v);
    content->removeConstraints(olds);
    content->addConstraints(news);
    commit();
    EXPECT_EQ(v->frame(), CGRectMake(15, 10, 345, 590));
    for (const auto& c : olds) EXPECT_FALSE(c->isActive());
    for (const auto& c : news) EXPECT_TRUE(c->isActive());
    EXPECT_EQ(content->constraints().size(), 4u);
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(LayoutGuides, RewritingOneByOneByDeactivatingWorksTheSame) {
    // The table screen's way: each old one deactivated and its replacement added at once.
    auto table = placed(content);
    loadScreen(table);
    commit();
    for (const auto& [old, replacement] : rewrite()) {
        old->setActive(false);
        table->addConstraint(replacement);
    }
    commit();
    EXPECT_EQ(table->frame(), CGRectMake(15, 10, 345, 590));
    EXPECT_EQ(platform::layoutConflictCount(), 0u);
}

TEST_F(LayoutGuides, FreeGuidesArePlacedByTheirConstraints) {
    // A gap between two views kept as a guide, as wide as a third of the row.
    auto a = placed(content);
    auto b = placed(content);
    auto gap = alloc<UILayoutGuide>();
    content->addLayoutGuide(gap);
    place(a, CGRectMake(0, 0, 50, 10));
    equal(gap, NSLayoutAttributeLeft, a, NSLayoutAttributeRight);
    equal(gap, NSLayoutAttributeWidth, content, NSLayoutAttributeWidth, 0, 1.0 / 3);
    equal(gap, NSLayoutAttributeTop, a, NSLayoutAttributeTop);
    equal(gap, NSLayoutAttributeHeight, a, NSLayoutAttributeHeight);
    equal(b, NSLayoutAttributeLeft, gap, NSLayoutAttributeRight);
    equal(b, NSLayoutAttributeCenterY, gap, NSLayoutAttributeCenterY);
    size(b, NSLayoutAttributeWidth, 20);
    size(b, NSLayoutAttributeHeight, 4);
    commit();
    EXPECT_EQ(gap->layoutFrame(), CGRectMake(50, 0, 125, 10));
    EXPECT_EQ(b->frame(), CGRectMake(175, 3, 20, 4));
    EXPECT_EQ(content->layoutGuides().size(), 3u);

    // A guide taken from its view takes the constraints naming it along.
    const std::size_t before = content->constraints().size();
    content->removeLayoutGuide(gap);
    EXPECT_EQ(gap->owningView(), nullptr);
    EXPECT_EQ(content->constraints().size(), before - 6);
    commit();
    EXPECT_EQ(layoutProblems(), 0u);
}

}  // namespace
