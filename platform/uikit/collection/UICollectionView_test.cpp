// Collection views: flow layout frames, custom layouts and when they are asked, reuse,
// selection, batch updates.

#include "platform/uikit/collection/UICollectionView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/UIKitTest.h"

namespace {

using Log = std::vector<std::string>;

// The same text serves in the log entries and as the cells' accessibility labels, so "(0,3)" names
// section 0, item 3 throughout the tests.
std::string itemAt(const NSIndexPath& ip) {
    return "(" + std::to_string(ip.section()) + "," + std::to_string(ip.item()) + ")";
}

// Data source and delegate in one object. Its callbacks append to one shared log, so a test can
// check the order of calls across both roles; tests clear the log to look at a single step.
class Source : public NSObject, public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    // One entry per section, holding that section's item count: {5, 1} is two sections. A test
    // that changes it after the view has loaded must announce the change through a reload or a
    // batch update.
    std::vector<NSInteger> items{5};
    Log log;
    // Left empty, the size question is answered with nullopt and the layout's own item size
    // applies.
    std::function<std::optional<CGSize>(const NSIndexPath&)> sizeFor;
    std::optional<bool> shouldSelect;

    std::optional<NSInteger> numberOfSectionsInCollectionView(const UICollectionViewRef&) override {
        return NSInteger(items.size());
    }
    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger s) override {
        return items[std::size_t(s)];
    }
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& cv,
                                                                 const NSIndexPath& ip) override {
        log.push_back("cell" + itemAt(ip));
        auto cell = cv->dequeueReusableCellWithReuseIdentifier("item", ip);
        // The label is set only here, when a cell is handed out. A cell that a batch update shifts
        // to another index path without asking again keeps its old label.
        cell->setAccessibilityLabel(itemAt(ip));
        return cell;
    }
    std::optional<UICollectionReusableViewRef> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        const UICollectionViewRef& cv, const std::string& kind, const NSIndexPath& ip) override {
        // Whatever kind is not the header is logged as a footer, which is enough because make()
        // registers just these two.
        log.push_back((kind == UICollectionElementKindSectionHeader ? "header" : "footer") + itemAt(ip));
        return cv->dequeueReusableSupplementaryViewOfKind(kind, "sup", ip);
    }
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(const UICollectionViewRef&,
                                                                     const std::shared_ptr<UICollectionViewLayout>&,
                                                                     const NSIndexPath& ip) override {
        return sizeFor ? sizeFor(ip) : std::nullopt;
    }
    void collectionViewWillDisplayCellForItemAtIndexPath(const UICollectionViewRef&, const UICollectionViewCellRef&,
                                                         const NSIndexPath& ip) override {
        log.push_back("willDisplay" + itemAt(ip));
    }
    void collectionViewDidEndDisplayingCellForItemAtIndexPath(const UICollectionViewRef&,
                                                              const UICollectionViewCellRef&,
                                                              const NSIndexPath& ip) override {
        log.push_back("didEndDisplaying" + itemAt(ip));
    }
    std::optional<bool> collectionViewShouldSelectItemAtIndexPath(const UICollectionViewRef&,
                                                                  const NSIndexPath& ip) override {
        log.push_back("shouldSelect" + itemAt(ip));
        // nullopt, the initial value, is passed on as no answer, and the tap test shows that
        // selection then goes ahead; false refuses it.
        return shouldSelect;
    }
    void collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef&, const NSIndexPath& ip) override {
        log.push_back("didSelect" + itemAt(ip));
    }
    void collectionViewDidDeselectItemAtIndexPath(const UICollectionViewRef&, const NSIndexPath& ip) override {
        log.push_back("didDeselect" + itemAt(ip));
    }
};

// Keeps the entries that start with the prefix, in order. rfind with position 0 can match only at
// the start, so "cell" does not pick up an entry that merely contains it later on.
Log onlyItem(const Log& log, const std::string& prefix) {
    Log out;
    for (const auto& e : log) {
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
}

// A flow layout whose lines start itemAt the left inset, items packed by the item spacing.
class LeftAlignedLayout : public UICollectionViewFlowLayout {
public:
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override {
        // Asks for far more than the given rect, because x is summed from the first item of a line
        // and because an item may move into the rect from outside it. The rect is applied at the
        // end, to the moved frames.
        auto all = UICollectionViewFlowLayout::layoutAttributesForElementsInRect(CGRectMake(0, 0, 1e6, 1e6));
        std::vector<UICollectionViewLayoutAttributesRef> out;
        // No line starts at y -1 in these tests, so the first cell always opens a line and takes
        // the left inset.
        CGFloat x = 0, lineY = -1;
        for (const auto& original : all) {
            // The base returns shared pointers, so the frame is changed on a copy and other
            // holders of the original keep their values.
            auto a = original->copy();
            if (a->representedElementCategory() == UICollectionElementCategoryCell) {
                // A line is recognised by its exact y, which relies on its items being equally
                // tall: shorter ones are centred across the line and so have another y.
                if (a->frame().origin.y != lineY) {
                    lineY = a->frame().origin.y;
                    x = sectionInset().left;
                }
                CGRect f = a->frame();
                f.origin.x = x;
                a->setFrame(f);
                // With an inset of 10, items 100 wide and a spacing of 10, x runs 10, 120 and so
                // on, where the base would put the second item at 210 in a 320-point view.
                x += f.size.width + minimumInteritemSpacing();
            }
            if (CGRectIntersectsRect(a->frame(), rect)) out.push_back(a);
        }
        return out;
    }
};

// A column of 100-point items whose prepare calls are counted.
class ColumnLayout : public UICollectionViewLayout {
public:
    // Counts the calls of prepareLayout; it is separate from the base's own prepared flag, which
    // decides whether a call is made at all.
    int prepared = 0;
    bool invalidateOnBounds = false;
    bool answersEverything = false;  // all items, whatever the rect
    std::optional<CGPoint> target;
    void prepareLayout() override { ++prepared; }
    CGSize collectionViewContentSize() override {
        // Needs a live collection view, since collectionView() locks a weak pointer. Twenty items
        // give a height of 2000.
        return {collectionView()->bounds().size.width, 100.0 * collectionView()->numberOfItemsInSection(0)};
    }
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override {
        std::vector<UICollectionViewLayoutAttributesRef> out;
        const NSInteger n = collectionView()->numberOfItemsInSection(0);
        for (NSInteger i = 0; i < n; ++i) {
            auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
                NSIndexPath::indexPathForItemInSection(i, 0));
            a->setFrame(CGRectMake(0, 100.0 * i, 100, 100));
            // Later items get higher values, so the subview order can be checked against the item
            // order.
            a->setZIndex(i);
            if (answersEverything || CGRectIntersectsRect(a->frame(), rect)) out.push_back(a);
        }
        return out;
    }
    bool shouldInvalidateLayoutForBoundsChange(const CGRect&) override { return invalidateOnBounds; }
    CGPoint targetContentOffsetForProposedContentOffsetWithScrollingVelocity(CGPoint proposed, CGPoint) override {
        // The velocity is ignored, so when a target is set a drag ends exactly there, whatever its
        // speed.
        return target.value_or(proposed);
    }
};

// Shared set-up for the tests: a fresh Source, a list of reported problems and a helper that puts
// a collection view in the window. A test prepares the source and the layout, calls make(), then
// commit(), and only then reads frames or the log.
class CollectionViewTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        // The handler captures this fixture, so TearDown must put the previous one back before the
        // fixture goes away.
        previousHandler = platform::setProblemHandler([this](std::string_view text) { problems.emplace_back(text); });
        source = alloc<Source>();
    }
    void TearDown() override {
        platform::setProblemHandler(previousHandler);
        UIKitTest::TearDown();
    }
    // The identifiers must match the ones Source dequeues, "item" for cells and "sup" for both
    // supplementary kinds. The view gets whatever source points to at this moment, so a test with
    // its own source must assign it beforehand.
    std::shared_ptr<UICollectionView> make(const CGRect& frame, const std::shared_ptr<UICollectionViewLayout>& layout) {
        auto cv = alloc<UICollectionView>();
        cv->initWithFrameCollectionViewLayout(frame, layout);
        cv->registerClassForCellWithReuseIdentifier<UICollectionViewCell>("item");
        cv->registerClassForSupplementaryViewOfKindWithReuseIdentifier<UICollectionReusableView>(
            UICollectionElementKindSectionHeader, "sup");
        cv->registerClassForSupplementaryViewOfKindWithReuseIdentifier<UICollectionReusableView>(
            UICollectionElementKindSectionFooter, "sup");
        cv->setDataSource(source);
        cv->setDelegate(source);
        window->addSubview(cv);
        return cv;
    }
    // Covers the visible cells only, keyed by label, so comparing the whole map also proves that
    // no further cell is shown.
    static std::map<std::string, CGRect> frames(UICollectionView& cv) {
        std::map<std::string, CGRect> out;
        for (const auto& cell : cv.visibleCells()) out[cell->accessibilityLabel()] = cell->frame();
        return out;
    }

    std::shared_ptr<Source> source;
    std::vector<std::string> problems;
    platform::ProblemHandler previousHandler;
};

// Starts from two equal but distinct objects, then alters one value at a time, so a field left out
// of the comparison fails under its own name.
TEST_F(CollectionViewTest, AttributesAreEqualOnlyWhenEveryVisibleValueIs) {
    using Change = std::function<void(UICollectionViewLayoutAttributes&)>;
    const std::vector<std::pair<const char*, Change>> changes{
        {"frame", [](auto& a) { a.setFrame(CGRectMake(0, 0, 10, 11)); }},
        {"alpha", [](auto& a) { a.setAlpha(0.5); }},
        {"zIndex", [](auto& a) { a.setZIndex(2); }},
        {"hidden", [](auto& a) { a.setHidden(true); }},
        {"transform3D", [](auto& a) { a.setTransform3D(CATransform3DMakeRotation(0.5, 0, 1, 0)); }},
    };
    auto make = [] {
        auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
            NSIndexPath::indexPathForItemInSection(0, 0));
        a->setFrame(CGRectMake(0, 0, 10, 10));
        return a;
    };
    EXPECT_TRUE(make()->isEqual(make().get()));
    for (const auto& [name, change] : changes) {
        auto changed = make();
        change(*changed);
        EXPECT_FALSE(make()->isEqual(changed.get())) << name;
    }
}

TEST_F(CollectionViewTest, FlowLayoutFrames) {
    struct Case {
        const char* name;
        std::vector<NSInteger> items;
        CGSize viewSize;
        UICollectionViewScrollDirection direction;
        CGSize itemSize;
        CGFloat lineSpacing, itemSpacing;
        UIEdgeInsets inset;
        CGSize header, footer;
        std::function<std::optional<CGSize>(const NSIndexPath&)> sizeFor;
        std::map<std::string, CGRect> expected;
        CGSize contentSize;
    };
    // In the first case 300 points remain between the insets; three items would need 320, so two
    // fit and the spare 100 goes between them: x 10 and 210. The first line is at 30 + 5 = 35, the
    // next ones 60 further on. Section 0 ends at 205 + 5 + 20 = 230, so item (1,0) is at 230 + 30
    // + 5 = 265 and the content ends at 340. In the second case item 1 begins at x 375, on the
    // view's edge, and is not shown.
    const Case cases[] = {
        {"two per line, spread; a lone item centred; headers and footers",
         {5, 1},
         {320, 600},
         UICollectionViewScrollDirectionVertical,
         {100, 50},
         10,
         10,
         {5, 10, 5, 10},
         {0, 30},
         {0, 20},
         nullptr,
         {{"(0,0)", CGRectMake(10, 35, 100, 50)},
          {"(0,1)", CGRectMake(210, 35, 100, 50)},
          {"(0,2)", CGRectMake(10, 95, 100, 50)},
          {"(0,3)", CGRectMake(210, 95, 100, 50)},
          {"(0,4)", CGRectMake(110, 155, 100, 50)},
          {"(1,0)", CGRectMake(110, 265, 100, 50)}},
         {320, 340}},
        {"horizontal pages of the view's size",
         {3},
         {375, 300},
         UICollectionViewScrollDirectionHorizontal,
         {375, 300},
         0,
         0,
         {},
         {},
         {},
         nullptr,
         {{"(0,0)", CGRectMake(0, 0, 375, 300)}},
         {1125, 300}},
        {"delegate sizes: thirds of the width less the spacing; taller items centre the line",
         {4},
         {375, 600},
         UICollectionViewScrollDirectionVertical,
         {10, 10},
         10,
         10,
         {},
         {},
         {},
         [](const NSIndexPath& ip) -> std::optional<CGSize> {
             return CGSizeMake((375.0 - 20) / 3, ip.item() == 1 ? 80 : 60);
         },
         {{"(0,0)", CGRectMake(0, 10, (375.0 - 20) / 3, 60)},
          {"(0,1)", CGRectMake((375.0 - 20) / 3 + 10, 0, (375.0 - 20) / 3, 80)},
          {"(0,2)", CGRectMake(2 * (375.0 - 20) / 3 + 20, 10, (375.0 - 20) / 3, 60)},
          {"(0,3)", CGRectMake((375.0 - (375.0 - 20) / 3) / 2, 90, (375.0 - 20) / 3, 60)}},
         {375, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source outlives the loop, so both fields are assigned for each case; a size function
        // from an earlier case would otherwise still answer.
        source->items = c.items;
        source->sizeFor = c.sizeFor;
        auto flow = alloc<UICollectionViewFlowLayout>();
        flow->setScrollDirection(c.direction);
        flow->setItemSize(c.itemSize);
        flow->setMinimumLineSpacing(c.lineSpacing);
        flow->setMinimumInteritemSpacing(c.itemSpacing);
        flow->setSectionInset(c.inset);
        flow->setHeaderReferenceSize(c.header);
        flow->setFooterReferenceSize(c.footer);
        auto cv = make(CGRectMake(0, 0, c.viewSize.width, c.viewSize.height), flow);
        commit();
        EXPECT_EQ(frames(*cv), c.expected);
        EXPECT_EQ(cv->contentSize(), c.contentSize);
        // Takes the view out of the window before the next case adds its own.
        cv->removeFromSuperview();
    }
}

// Sizes and spacings that are no finite number (an aspect ratio of a zero-height image) count
// as 0: the other items keep their places and the content stays measurable.
TEST_F(CollectionViewTest, ANewFrameWidthFlowsTheItemsAgain) {
    // Three items of 100 with the default spacing of 10 need exactly 320, so they just fit. At 220
    // only two do (210), and the third goes to y 50 + 10 = 60.
    auto layout = alloc<UICollectionViewFlowLayout>();
    layout->setItemSize(CGSizeMake(100, 50));
    source->items = {3};
    auto cv = make(CGRectMake(0, 0, 320, 400), layout);
    commit();
    EXPECT_EQ(frames(*cv).at("(0,2)").origin.y, 0) << "three on one line";
    cv->setFrame(CGRectMake(0, 0, 220, 400));
    commit();
    EXPECT_EQ(frames(*cv).at("(0,2)").origin.y, 60) << "the third on a second line";
    cv->setFrame(CGRectMake(10, 20, 220, 400));
    // Read with no commit() in between, so a layout pass cannot prepare again and hide a cleared
    // flag.
    EXPECT_TRUE(layout->isPrepared()) << "a move alone keeps the layout";
}

// Items 0 and 2 are always 100 x 50; only item 1, the line spacing or the header is odd. Counting
// the odd value as 0 must lead to the same outcome in all five cases, so the expectations are
// shared.
TEST_F(CollectionViewTest, FlowLayoutCountsSizesThatAreNoFiniteNumberAsZero) {
    const CGFloat inf = std::numeric_limits<CGFloat>::infinity();
    const CGFloat nan = std::numeric_limits<CGFloat>::quiet_NaN();
    struct Case {
        const char* name;
        CGSize odd;  // the size of item 1
        CGFloat lineSpacing;
        CGSize header;
    };
    for (const Case& c : {Case{"infinite height", {100, inf}, 10, {0, 0}},
                          Case{"infinite width", {inf, 50}, 10, {0, 0}},
                          Case{"no number", {nan, nan}, 10, {0, 0}},
                          Case{"infinite spacing", {0, 0}, inf, {0, 0}},
                          Case{"infinite header", {0, 0}, 10, {0, inf}}}) {
        SCOPED_TRACE(c.name);
        source->items = {3};
        source->sizeFor = [&](const NSIndexPath& ip) -> std::optional<CGSize> {
            return ip.item() == 1 ? c.odd : CGSizeMake(100, 50);
        };
        auto flow = alloc<UICollectionViewFlowLayout>();
        flow->setMinimumLineSpacing(c.lineSpacing);
        flow->setHeaderReferenceSize(c.header);
        auto cv = make(CGRectMake(0, 0, 320, 600), flow);
        commit();
        // Items 0 and 2 share the first line; the odd one takes no room between them.
        const auto shown = frames(*cv);
        auto frameOf = [&](const std::string& item) {
            auto it = shown.find(item);
            // An item that is not shown yields the null rect, so the comparison fails with a
            // message where at() would throw.
            return it == shown.end() ? CGRectNull : it->second;
        };
        EXPECT_EQ(frameOf("(0,0)"), CGRectMake(0, 0, 100, 50));
        // The same x comes out in two ways. With item 1 at width 100 the line is exactly full: 100
        // + 10 + 100 + 10 = 220. With width 0 the line needs 220 of 320, the spare 100 widens both
        // gaps to 60, and 100 + 60 + 0 + 60 is again 220.
        EXPECT_EQ(frameOf("(0,2)"), CGRectMake(220, 0, 100, 50));
        // One line of height 50 and a header counted as 0; an infinite value let through would
        // show up here.
        EXPECT_EQ(cv->contentSize(), CGSizeMake(320, 50));
        cv->removeFromSuperview();
    }
}

// Section 0 takes 30 for the header, 50 for one line of default-size items and 20 for the footer.
// That is exactly the view's 100 points, so section 1 starts on the edge and its header is not
// asked for.
TEST_F(CollectionViewTest, FlowHeadersAndFootersAreAskedForTheVisibleSections) {
    source->items = {2, 2};
    auto flow = alloc<UICollectionViewFlowLayout>();
    flow->setHeaderReferenceSize({0, 30});
    flow->setFooterReferenceSize({0, 20});
    auto cv = make(CGRectMake(0, 0, 320, 100), flow);
    commit();
    EXPECT_EQ(onlyItem(source->log, "header"), Log{"header(0,0)"});
    ASSERT_NE(cv->supplementaryViewForElementKind(UICollectionElementKindSectionHeader,
                                                  NSIndexPath::indexPathForItemInSection(0, 0)),
              nullptr);
    // The reference width of 0 plays no part: when scrolling vertically a header spans the view's
    // width.
    EXPECT_EQ(cv->supplementaryViewForElementKind(UICollectionElementKindSectionHeader,
                                                  NSIndexPath::indexPathForItemInSection(0, 0))
                  ->frame(),
              CGRectMake(0, 0, 320, 30));
}

// Between the insets are 300 points, so the five items make lines of two, two and one. The flow
// layout would centre the last at x 110; the subclass moves it to the inset, on the third line at
// y 120.
TEST_F(CollectionViewTest, ALeftAlignedSubclassMovesItsLinesToTheLeft) {
    auto layout = alloc<LeftAlignedLayout>();
    layout->setItemSize({100, 50});
    layout->setSectionInset({0, 10, 0, 10});
    auto cv = make(CGRectMake(0, 0, 320, 600), layout);
    commit();
    auto f = frames(*cv);
    EXPECT_EQ(f["(0,0)"], CGRectMake(10, 0, 100, 50));
    EXPECT_EQ(f["(0,1)"], CGRectMake(120, 0, 100, 50));
    EXPECT_EQ(f["(0,4)"], CGRectMake(10, 120, 100, 50));
}

// Follows one view through a first load, a scroll the layout ignores, a scroll it reacts to and a
// reload, checking the count of preparations after each. Later steps build on the offset and the
// cells left by earlier ones.
TEST_F(CollectionViewTest, CustomLayoutsPrepareOncePerInvalidationAndShowOnlyWhatMeetsTheBounds) {
    source->items = {20};
    auto layout = alloc<ColumnLayout>();
    auto cv = make(CGRectMake(0, 0, 320, 250), layout);
    commit();
    EXPECT_EQ(layout->prepared, 1);
    EXPECT_EQ(cv->contentSize(), CGSizeMake(320, 2000));
    // Rows 0 to 2 cover 0 to 300 and so meet the 250-point view; row 2 is cut off but still
    // counts.
    EXPECT_EQ(cv->indexPathsForVisibleItems().size(), 3u);
    EXPECT_EQ(cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(5, 0)), nullptr);

    source->log.clear();
    // The view now covers 250 to 500. Item 2 (200 to 300) stays without being asked for again, 0
    // and 1 leave, 3 and 4 come in.
    cv->setContentOffset({0, 250});
    commit();
    EXPECT_EQ(layout->prepared, 1);  // the layout did not ask to be invalidated
    EXPECT_EQ(onlyItem(source->log, "didEndDisplaying"), (Log{"didEndDisplaying(0,0)", "didEndDisplaying(0,1)"}));
    EXPECT_EQ(onlyItem(source->log, "cell"), (Log{"cell(0,3)", "cell(0,4)"}));
    EXPECT_EQ(cv->queuedCellCount() + cv->visibleCells().size(), 3u);  // the two that left came back

    layout->invalidateOnBounds = true;
    // With the layout asking for it, a change of the offset alone is enough for another
    // preparation.
    cv->setContentOffset({0, 300});
    commit();
    EXPECT_EQ(layout->prepared, 2);
    cv->reloadData();
    commit();
    EXPECT_EQ(layout->prepared, 3);
    // The point is in content coordinates: y 350 lies in item 3 (300 to 400) although the view is
    // scrolled by 300.
    EXPECT_EQ(cv->indexPathForItemAtPoint({50, 350}), NSIndexPath::indexPathForItemInSection(3, 0));
    // Items with a higher zIndex are in front.
    const auto& subs = cv->subviews();
    auto position = [&](NSInteger item) {
        auto cell = cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(item, 0));
        return std::find(subs.begin(), subs.end(), cell) - subs.begin();
    };
    EXPECT_LT(position(3), position(4));
    EXPECT_LT(position(4), position(5));
}

// The layout returns all twenty attributes for whatever rect it is given, so the collection view
// itself must drop those outside its bounds before it asks for cells.
TEST_F(CollectionViewTest, ALayoutAnsweringEveryElementStillShowsOnlyTheVisibleOnes) {
    source->items = {20};
    auto layout = alloc<ColumnLayout>();
    layout->answersEverything = true;
    auto cv = make(CGRectMake(0, 0, 320, 250), layout);
    commit();
    EXPECT_EQ(onlyItem(source->log, "cell"), (Log{"cell(0,0)", "cell(0,1)", "cell(0,2)"}));
    EXPECT_EQ(cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(5, 0)), nullptr);
    cv->setContentOffset({0, 1000});
    commit();
    // At offset 1000 the view covers 1000 to 1250. Item 9 ends at exactly 1000 and only touches
    // the edge, so it does not count as visible.
    EXPECT_EQ(cv->indexPathsForVisibleItems(),
              (std::vector<NSIndexPath>{NSIndexPath::indexPathForItemInSection(10, 0),
                                        NSIndexPath::indexPathForItemInSection(11, 0),
                                        NSIndexPath::indexPathForItemInSection(12, 0)}));
}

TEST_F(CollectionViewTest, TheLayoutMayMoveTheTargetOfADrag) {
    source->items = {20};
    auto layout = alloc<ColumnLayout>();
    // Within the scrollable range, which ends at 2000 - 250 = 1750, so the target is not held back
    // by the end of the content.
    layout->target = CGPointMake(0, 400);
    auto cv = make(CGRectMake(0, 0, 320, 250), layout);
    commit();
    fingers.drag({100, 200}, {100, 100}, 4);
    advance(5);
    EXPECT_EQ(cv->contentOffset(), CGPointMake(0, 400));
}

// Items are at x 0, 110 and 220, so the tap at 50 hits item 0 and the one at 160 hits item 1. The
// log is cleared after loading because the cell and display entries would otherwise be in it.
TEST_F(CollectionViewTest, SelectionByCodeCallsNoDelegateAndByTouchDoes) {
    auto flow = alloc<UICollectionViewFlowLayout>();
    flow->setItemSize({100, 100});
    auto cv = make(CGRectMake(0, 0, 320, 600), flow);
    commit();
    source->log.clear();
    cv->selectItemAtIndexPath(NSIndexPath::indexPathForItemInSection(1, 0), false, UICollectionViewScrollPositionNone);
    EXPECT_TRUE(source->log.empty());
    EXPECT_TRUE(cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(1, 0))->isSelected());

    fingers.tap({50, 50});
    // The order matters: permission first, then the old item is let go, then the new one is
    // reported. The deselected item is the one selected by code, so silent selection still counts
    // here.
    EXPECT_EQ(source->log, (Log{"shouldSelect(0,0)", "didDeselect(0,1)", "didSelect(0,0)"}));
    EXPECT_EQ(cv->indexPathsForSelectedItems(), std::vector<NSIndexPath>{NSIndexPath::indexPathForItemInSection(0, 0)});

    source->log.clear();
    source->shouldSelect = false;
    advance(1);
    fingers.tap({160, 50});
    // A refusal ends the sequence after the question; item 0 is not even deselected.
    EXPECT_EQ(source->log, Log{"shouldSelect(0,1)"});
}

// A delete and an insert leave the count at 5 - 1 + 1 = 5, which must agree with the data source
// when the block ends. The index 4 of the insert is the last place in the updated list.
TEST_F(CollectionViewTest, BatchUpdatesMoveCellsAndCompleteOnTheNextTurn) {
    auto flow = alloc<UICollectionViewFlowLayout>();
    flow->setItemSize({100, 100});
    auto cv = make(CGRectMake(0, 0, 320, 600), flow);
    commit();
    auto third = cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(2, 0));
    bool completed = false;
    cv->performBatchUpdates(
        [&] {
            source->items = {5};
            cv->deleteItemsAtIndexPaths({NSIndexPath::indexPathForItemInSection(0, 0)});
            cv->insertItemsAtIndexPaths({NSIndexPath::indexPathForItemInSection(4, 0)});
        },
        [&](bool finished) { completed = finished; });
    EXPECT_FALSE(completed);
    // The same cell object now stands for item 1, as the item before it was deleted. This holds
    // right after the call, while the completion still waits for the next turn.
    EXPECT_EQ(cv->indexPathForCell(third), NSIndexPath::indexPathForItemInSection(1, 0));
    runUntilIdle();
    EXPECT_TRUE(completed);
    commit();
    EXPECT_EQ(third->frame().origin,
              (cv->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(1, 0))->frame().origin));
    EXPECT_TRUE(problems.empty());

    kelotest::ExpectProblem invalid("Invalid collection update");
    // Deletes an item while the source still reports 5, where 5 - 1 = 4 is expected. The mismatch
    // is reported, and the view ends up with the source's count.
    cv->performBatchUpdates([&] { cv->deleteItemsAtIndexPaths({NSIndexPath::indexPathForItemInSection(0, 0)}); },
                            nullptr);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Invalid collection update"), std::string::npos);
    commit();
    EXPECT_EQ(cv->numberOfItemsInSection(0), 5);
}

// A failed dequeue reports a problem but still returns a cell, so callers need not expect null.
// make() registers only "item" for cells.
TEST_F(CollectionViewTest, DequeueNeedsARegistration) {
    auto cv = make(CGRectMake(0, 0, 320, 600), alloc<UICollectionViewFlowLayout>());
    kelotest::ExpectProblem unregistered("No class or nib is registered for the cell identifier \"nothing\"");
    auto cell = cv->dequeueReusableCellWithReuseIdentifier("nothing", NSIndexPath::indexPathForItemInSection(0, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(problems.size(), 1u);
}

}  // namespace

namespace {

TEST_F(CollectionViewTest, ScrollToItemPositionsKeepWithinTheInsets) {
    auto flow = alloc<UICollectionViewFlowLayout>();
    flow->setItemSize({100, 100});
    // Both spacings must be 0: with the default 10 between items only two would fit in 300 points,
    // and the rows below would not be 100 apart.
    flow->setMinimumLineSpacing(0);
    flow->setMinimumInteritemSpacing(0);
    source->items = {30};  // ten rows of three
    auto cv = make(CGRectMake(0, 0, 300, 400), flow);
    cv->setContentInset({50, 0, 30, 0});
    commit();
    struct Case {
        NSInteger item;
        UICollectionViewScrollPosition position;
        CGFloat y;
    };
    // Item 15 is in row 5, from 500 to 600. The insets leave 320 of the 400 points, starting 50
    // below the top edge. Top gives 450; centred gives 550 - 160 - 50 = 340; bottom gives 230.
    // Item 29 would need 850 for the top, but the furthest offset is 1000 + 30 - 400 = 630. Item 0
    // goes to -50, just below the top inset.
    const Case cases[] = {
        {15, UICollectionViewScrollPositionTop, 500 - 50},
        {15, UICollectionViewScrollPositionCenteredVertically, 550 - (400 - 80) / 2.0 - 50},
        {15, UICollectionViewScrollPositionBottom, 600 - 400 + 30},
        {29, UICollectionViewScrollPositionTop, 1000 + 30 - 400},  // held itemAt the end
        {0, UICollectionViewScrollPositionTop, -50},
    };
    for (const Case& c : cases) {
        cv->scrollToItemAtIndexPath(NSIndexPath::indexPathForItemInSection(c.item, 0), c.position, false);
        EXPECT_EQ(cv->contentOffset(), CGPointMake(0, c.y)) << c.item << " itemAt " << c.position;
    }
    kelotest::ExpectProblem missing("Cannot scroll to the missing item at section 0, item 99");
    cv->scrollToItemAtIndexPath(NSIndexPath::indexPathForItemInSection(99, 0), UICollectionViewScrollPositionTop,
                                false);
    EXPECT_EQ(problems.size(), 1u);  // a missing item is reported, the offset stays
    EXPECT_EQ(cv->contentOffset(), CGPointMake(0, -50));
}

// The five default items, each as large as the view, lie side by side: 5 x 300 = 1500. Neighbours
// share an edge with the view, and an edge alone must not make a cell visible.
TEST_F(CollectionViewTest, PagesOfFullSizeItemsShowOneCellAtATime) {
    auto flow = alloc<UICollectionViewFlowLayout>();
    flow->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
    flow->setItemSize({300, 400});
    flow->setMinimumLineSpacing(0);
    flow->setMinimumInteritemSpacing(0);
    auto cv = make(CGRectMake(0, 0, 300, 400), flow);
    cv->setPagingEnabled(true);
    commit();
    EXPECT_EQ(cv->contentSize(), CGSizeMake(1500, 400));
    EXPECT_EQ(cv->indexPathsForVisibleItems(), std::vector<NSIndexPath>{NSIndexPath::indexPathForItemInSection(0, 0)});

    source->log.clear();
    // The finger travels 180 points, more than half of 300, so paging settles on the second page.
    fingers.drag({280, 200}, {100, 200}, 3);  // past half a page to the left
    advance(1);
    EXPECT_EQ(cv->contentOffset(), CGPointMake(300, 0));
    EXPECT_EQ(cv->indexPathsForVisibleItems(), std::vector<NSIndexPath>{NSIndexPath::indexPathForItemInSection(1, 0)});
    EXPECT_EQ(onlyItem(source->log, "didEndDisplaying"), Log{"didEndDisplaying(0,0)"});
    EXPECT_EQ(cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(0, 0)), nullptr);

    cv->scrollToItemAtIndexPath(NSIndexPath::indexPathForItemInSection(3, 0),
                                UICollectionViewScrollPositionCenteredHorizontally, false);
    // Item 3 spans 900 to 1200 and is as wide as the view, so centring it means an offset of 900.
    EXPECT_EQ(cv->contentOffset(), CGPointMake(900, 0));
    EXPECT_EQ(cv->indexPathsForVisibleItems(), std::vector<NSIndexPath>{NSIndexPath::indexPathForItemInSection(3, 0)});
}

}  // namespace

namespace {

// A strip whose items grow towards the middle of the view (twice their size itemAt the centre,
// their own size 150 points away and beyond); the item itemAt index 2 is shrunk in 3-D instead.
class GrowingStripLayout : public UICollectionViewFlowLayout {
public:
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override {
        auto cv = collectionView();
        // The bounds move with the offset, so this middle is in content coordinates like the
        // frames: 125 at offset 0 in a 250-point view, 195 at offset 70.
        const CGFloat middle = CGRectGetMidX(cv->bounds());
        std::vector<UICollectionViewLayoutAttributesRef> out;
        for (const auto& original : UICollectionViewFlowLayout::layoutAttributesForElementsInRect(rect)) {
            auto a = original->copy();
            const CGFloat d = std::fabs(a->center().x - middle);
            if (a->indexPath().item() == 2) {
                a->setTransform3D(CATransform3DMakeScale(0.5, 0.5, 1));
            } else {
                // The distance is capped at 150 so the scale never drops below 1. At 30 points it
                // is 1 + (1 - 0.2) = 1.8, at 100 points 1 + 1/3.
                const CGFloat scale = 1 + (1 - std::min<CGFloat>(d, 150) / 150);
                a->setTransform(CGAffineTransformMakeScale(scale, scale));
                // Centres are 70 points apart in these tests, so at most one item is nearer than
                // 35 and comes to the front.
                a->setZIndex(d < 35 ? 1 : 0);
            }
            out.push_back(a);
        }
        return out;
    }
    // Scales and layers depend on the offset, so a scroll must invalidate too; the flow layout's
    // own answer covers only a change of size.
    bool shouldInvalidateLayoutForBoundsChange(const CGRect&) override { return true; }
};

// In a height of 100 two items of 50 and the spacing need 110, so each line holds one item,
// centred at y 50. With 20 between lines the centres are at x 25, 95, 165 and so on.
TEST_F(CollectionViewTest, LayoutTransformsAndLayersReachTheCellsAndFollowTheOffset) {
    auto strip = alloc<GrowingStripLayout>();
    strip->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
    strip->setItemSize({50, 50});
    strip->setMinimumLineSpacing(20);
    source->items = {10};
    auto cv = make(CGRectMake(0, 0, 250, 100), strip);
    commit();
    auto cell = [&](NSInteger i) { return cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItemInSection(i, 0)); };
    // Item 1 is centred itemAt x 95, 30 points left of the middle (125).
    ASSERT_NE(cell(1), nullptr);
    EXPECT_EQ(cell(1)->transform(), CGAffineTransformMakeScale(1.8, 1.8));
    EXPECT_EQ(cell(1)->center(), CGPointMake(95, 50));
    EXPECT_EQ(cell(1)->layer()->zPosition(), 1);
    EXPECT_EQ(cell(0)->layer()->zPosition(), 0);
    EXPECT_EQ(cell(2)->layer()->transform(), CATransform3DMakeScale(0.5, 0.5, 1));

    // One item on: the middle is now itemAt 195, 100 points right of item 1.
    cv->setContentOffset({70, 0});
    commit();
    EXPECT_NEAR(cell(1)->transform().a, 1 + 1.0 / 3, 1e-9);
    EXPECT_EQ(cell(1)->layer()->zPosition(), 0);
    // The transform leaves the centre alone, and the centre is in content coordinates, so
    // scrolling does not change it either.
    EXPECT_EQ(cell(1)->center(), CGPointMake(95, 50));
}

// A data source that deletes its first item while the view shows a later one (the data went
// away while its cell came on screen), under a layout that layers its cells.
class DeletingSource : public Source {
public:
    bool deleted = false;
    void collectionViewWillDisplayCellForItemAtIndexPath(const UICollectionViewRef& cv,
                                                         const UICollectionViewCellRef& cell,
                                                         const NSIndexPath& ip) override {
        Source::collectionViewWillDisplayCellForItemAtIndexPath(cv, cell, ip);
        // Item 3 starts at x 210 and is therefore on screen in the 250-point view from the start.
        // The flag is set before the deletion, because the deletion may bring up cells again and
        // call back into this method.
        if (deleted || ip.item() != 3) return;
        deleted = true;
        // The count is lowered before the deletion is announced, so that the view finds 10 - 1 = 9
        // in the source.
        items = {items[0] - 1};
        cv->deleteItemsAtIndexPaths({NSIndexPath::indexPathForItemInSection(0, 0)});
    }
};

// Changes the data in the middle of the pass that is showing cells, under a layout that also
// reorders them by layer. Afterwards the list of visible cells must hold no null and no cell
// outside the view.
TEST_F(CollectionViewTest, ADeletionFromWillDisplayUnderALayeredLayoutLeavesEveryShownItemACell) {
    auto deleting = alloc<DeletingSource>();
    // Replaced before make(), which hands the current source to the view; the source pointer and
    // deleting refer to the same object.
    source = deleting;
    auto strip = alloc<GrowingStripLayout>();
    strip->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
    strip->setItemSize({50, 50});
    strip->setMinimumLineSpacing(20);
    source->items = {10};
    auto cv = make(CGRectMake(0, 0, 250, 100), strip);
    commit();
    EXPECT_TRUE(deleting->deleted);
    // The deletion happened during the first commit, so a second one lays out the nine remaining
    // items before they are checked.
    commit();
    EXPECT_EQ(cv->numberOfItemsInSection(0), 9);
    const auto cells = cv->visibleCells();
    EXPECT_FALSE(cells.empty());
    for (const auto& cell : cells) {
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->superview(), cv);
    }
    EXPECT_TRUE(problems.empty());
}

}  // namespace
