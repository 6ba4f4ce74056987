// Pickers: selection by code and by spinning a wheel, clamping on reload, rows and widths.

#include "platform/uikit/picker/UIPickerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/uikit/layout/ConstraintBuilder.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/UIKitTest.h"

namespace {

class Wheels : public NSObject, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    std::vector<NSInteger> rows{10, 3};
    std::vector<std::string> selections;
    std::optional<std::vector<CGFloat>> widths;
    std::optional<CGFloat> rowHeight;

    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef&) override { return NSInteger(rows.size()); }
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef&, NSInteger c) override {
        return rows[std::size_t(c)];
    }
    std::optional<std::string> pickerViewTitleForRowForComponent(const UIPickerViewRef&, NSInteger row,
                                                                 NSInteger c) override {
        return std::to_string(c) + "-" + std::to_string(row);
    }
    std::optional<CGFloat> pickerViewWidthForComponent(const UIPickerViewRef&, NSInteger c) override {
        if (!widths) return std::nullopt;
        return (*widths)[std::size_t(c)];
    }
    std::optional<CGFloat> pickerViewRowHeightForComponent(const UIPickerViewRef&, NSInteger) override {
        return rowHeight;
    }
    void pickerViewDidSelectRowInComponent(const UIPickerViewRef&, NSInteger row, NSInteger c) override {
        selections.push_back(std::to_string(c) + ":" + std::to_string(row));
    }
};

class PickerViewTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        wheels = alloc<Wheels>();
        picker = alloc<UIPickerView>();
        picker->initWithFrame(CGRectMake(0, 400, 0, 0));
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
        window->addSubview(picker);
        commit();
    }
    // The centre of the row band of a component, on screen.
    CGPoint bandCentre(NSInteger component) {
        auto wheel = picker->wheelForComponent(component);
        return wheel->convertPointToView(CGPointMake(CGRectGetMidX(wheel->bounds()), CGRectGetMidY(wheel->bounds())),
                                         nullptr);
    }

    std::shared_ptr<Wheels> wheels;
    std::shared_ptr<UIPickerView> picker;
};

TEST_F(PickerViewTest, SelectionByCodeTellsNoDelegateAndLinesTheRowUp) {
    EXPECT_EQ(picker->frame(), CGRectMake(0, 400, 320, 216));
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 10);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    picker->selectRow(5, 0, false);
    picker->selectRow(99, 1, true);
    advance(1);
    EXPECT_TRUE(wheels->selections.empty());
    EXPECT_EQ(picker->selectedRowInComponent(0), 5);
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);  // clamped
    // A status-bar tap does not turn the wheels back to their first rows.
    EXPECT_FALSE(UIScrollView::scrollVisibleScrollViewToTop());
    auto row = picker->viewForRowForComponent(5, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->accessibilityLabel(), "0-5");
    // The selected row sits in the middle band.
    const CGRect onPicker = row->convertRectToView(row->bounds(), picker);
    EXPECT_EQ(onPicker,
              CGRectMake(0, (216 - platform::kPickerDefaultRowHeight) / 2, 160, platform::kPickerDefaultRowHeight));
    EXPECT_EQ(picker->viewForRowForComponent(0, 0), nullptr);  // far above the band
}

TEST_F(PickerViewTest, ReloadingAComponentKeepsTheSelectionWithinTheNewRows) {
    picker->selectRow(8, 0, false);
    struct Case {
        NSInteger rows;
        NSInteger selected;
    };
    const Case cases[] = {{12, 8}, {4, 3}, {0, -1}, {6, 0}};
    for (const Case& c : cases) {
        wheels->rows[0] = c.rows;
        picker->reloadComponent(0);
        EXPECT_EQ(picker->selectedRowInComponent(0), c.selected) << c.rows << " rows";
    }
    EXPECT_EQ(picker->selectedRowInComponent(7), -1);
    EXPECT_TRUE(wheels->selections.empty());
}

TEST_F(PickerViewTest, ASpinComesToRestOnARowAndTellsTheDelegateOnce) {
    const CGPoint centre = bandCentre(0);
    const CGFloat h = platform::kPickerDefaultRowHeight;
    // A slow drag up by a little more than three rows, held before the lift.
    auto f = fingers.down(centre);
    for (int i = 1; i <= 4; ++i) {
        advance(1.0 / 60);
        fingers.move(f, {centre.x, centre.y - (3 * h + 5) * i / 4});
    }
    advance(0.3);
    fingers.up(f);
    advance(2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    EXPECT_EQ(wheels->selections, std::vector<std::string>{"0:3"});
    auto wheel = picker->wheelForComponent(0);
    EXPECT_EQ(wheel->contentOffset().y, 3 * h - wheel->contentInset().top);

    // A fling decelerates and reports only where it stops; the last row holds.
    wheels->selections.clear();
    f = fingers.down(centre);
    for (int i = 1; i <= 3; ++i) {
        advance(1.0 / 60);
        fingers.move(f, {centre.x, centre.y - 50.0 * i});
    }
    fingers.up(f);
    EXPECT_TRUE(wheels->selections.empty());  // still spinning
    advance(3);
    EXPECT_EQ(picker->selectedRowInComponent(0), 9);
    EXPECT_EQ(wheels->selections, std::vector<std::string>{"0:9"});

    // Back onto the same row: nothing to tell.
    wheels->selections.clear();
    fingers.drag(centre, {centre.x, centre.y - 5}, 2);
    advance(3);
    EXPECT_TRUE(wheels->selections.empty());
}

TEST_F(PickerViewTest, ATapOnARowTurnsTheWheelThereAndTellsTheDelegateOnItsStop) {
    const CGPoint centre = bandCentre(0);
    const CGFloat h = platform::kPickerDefaultRowHeight;
    auto wheel = picker->wheelForComponent(0);
    fingers.tap({centre.x, centre.y + 2 * h});  // two rows below the band
    EXPECT_TRUE(wheels->selections.empty());    // still turning
    advance(1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(wheels->selections, std::vector<std::string>{"0:2"});
    EXPECT_EQ(wheel->contentOffset().y, 2 * h - wheel->contentInset().top);

    // Above the first row there is none: the first row is taken; the band's own row is no change.
    wheels->selections.clear();
    fingers.tap({centre.x, centre.y - 3 * h});
    advance(1);
    fingers.tap(centre);
    advance(1);
    EXPECT_EQ(wheels->selections, std::vector<std::string>{"0:0"});

    // Turning by code, animated, still tells nobody.
    wheels->selections.clear();
    picker->selectRow(7, 0, true);
    advance(1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 7);
    EXPECT_TRUE(wheels->selections.empty());
}

TEST_F(PickerViewTest, APickerPlacedOnlyByItsCentreTakesTheDefaultSize) {
    auto box = addView(CGRectMake(0, 100, 375, 166));
    auto picker = alloc<UIPickerView>();
    picker->initWithFrame(CGRectZero);
    box->addSubview(picker);
    cb::make(picker, [&](cb::Maker& m) { m.center().equalTo(box); });
    commit();
    EXPECT_EQ(picker->frame(), CGRectMake((375 - 320) / 2.0, (166 - 216) / 2.0, 320, 216));
}

TEST_F(PickerViewTest, AnsweredWidthsAreCentredAndRowHeightsApply) {
    wheels->widths = std::vector<CGFloat>{150, 75};
    wheels->rowHeight = 36;
    picker->reloadAllComponents();
    commit();
    EXPECT_EQ(picker->wheelForComponent(0)->frame(), CGRectMake((320 - 230) / 2.0, 0, 150, 216));
    EXPECT_EQ(picker->wheelForComponent(1)->frame(), CGRectMake((320 - 230) / 2.0 + 155, 0, 75, 216));
    EXPECT_EQ(picker->rowSizeForComponent(1), CGSizeMake(75, 36));
}

// Whatever the picker's height and wherever a wheel stands, at rest or between two rows, no row
// shows cut by the picker's edges, and the nearer a row is to the band the plainer it shows.
TEST_F(PickerViewTest, RowsFadeAwayFromTheBandBeforeTheEdgesCutThem) {
    struct Case {
        CGFloat height;
        CGFloat offRow;  // how far from the selected row the wheel stands, in rows
    };
    const Case cases[] = {{216, 0}, {216, 0.5}, {200, 0}, {200, 0.3}, {162, 0}, {100, 0.7}, {32, 0}};
    const CGFloat h = platform::kPickerDefaultRowHeight;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " pt high, " << c.offRow << " row off");
        picker->setFrame(CGRectMake(0, 400, 320, c.height));
        picker->selectRow(5, 0, false);
        commit();
        auto wheel = picker->wheelForComponent(0);
        wheel->setContentOffset({0, wheel->contentOffset().y + c.offRow * h});
        commit();
        const CGFloat middle = c.height / 2;
        std::vector<std::pair<CGFloat, CGFloat>> shown;  // distance from the band, alpha
        for (NSInteger row = 0; row < 10; ++row) {
            auto view = picker->viewForRowForComponent(row, 0);
            if (!view || view->alpha() < 0.01) continue;
            const CGRect onPicker = view->convertRectToView(view->bounds(), picker);
            EXPECT_TRUE(CGRectContainsRect(picker->bounds(), onPicker)) << "row " << row << " at y " << onPicker.origin.y;
            shown.emplace_back(std::fabs(CGRectGetMidY(onPicker) - middle), view->alpha());
        }
        ASSERT_FALSE(shown.empty());
        std::sort(shown.begin(), shown.end());
        if (c.offRow == 0) {
            EXPECT_EQ(shown.front(), std::pair(0.0, 1.0));
        }
        for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i].second, shown[i - 1].second);
    }
}

// No screen asks for the band, and the phone draws it anyway: a light strip between two thin
// lines over the chosen rows, across the whole picker (gaps between wheels included), above
// the rows and letting touches through to the wheels.
TEST_F(PickerViewTest, TheChosenRowsAreMarkedByABandBetweenTwoLines) {
    wheels->widths = std::vector<CGFloat>{150, 75};
    picker->reloadAllComponents();
    EXPECT_FALSE(picker->showsSelectionIndicator());
    commit();
    const CGFloat h = platform::kPickerDefaultRowHeight;
    std::vector<UIViewRef> marks;
    for (const auto& v : picker->subviews()) {
        if (!std::dynamic_pointer_cast<UIScrollView>(v)) marks.push_back(v);
    }
    ASSERT_EQ(marks.size(), 1u);
    const auto& band = marks.front();
    EXPECT_EQ(picker->subviews().back(), band);
    EXPECT_FALSE(band->isUserInteractionEnabled());
    EXPECT_EQ(band->frame(), CGRectMake(0, (216 - h) / 2, 320, h));
    auto alphaOf = [](const UIViewRef& v) {
        CGFloat r = 0, g = 0, b = 0, a = 0;
        if (v->backgroundColor()) v->backgroundColor()->getRed(&r, &g, &b, &a);
        return a;
    };
    EXPECT_GT(alphaOf(band), 0);
    EXPECT_LT(alphaOf(band), 0.1);
    std::vector<CGRect> lines;
    for (const auto& line : band->subviews()) {
        EXPECT_EQ(alphaOf(line), 1);
        lines.push_back(line->frame());
    }
    const CGFloat w = platform::kPickerBandLineWidth;
    EXPECT_EQ(lines, (std::vector<CGRect>{CGRectMake(0, 0, 320, w), CGRectMake(0, h - w, 320, w)}));
    // It follows the picker's size.
    picker->setFrame(CGRectMake(0, 400, 375, 180));
    commit();
    EXPECT_EQ(band->frame(), CGRectMake(0, (180 - h) / 2, 375, h));
}

// A data source that asks for a reload from inside its own count answers, as one whose data
// arrives while the picker asks (or one that reloads on every answer).
class ReloadingWheels : public Wheels {
public:
    enum Where { InComponents, InRows };
    Where where = InComponents;
    int reloadsLeft = 0;
    std::vector<NSInteger> next;
    std::weak_ptr<UIPickerView> picker;
    void reloadOnce() {
        if (reloadsLeft == 0) return;
        if (reloadsLeft > 0) --reloadsLeft;
        rows = next;
        if (auto p = picker.lock()) p->reloadAllComponents();
    }
    NSInteger numberOfComponentsInPickerView(const UIPickerViewRef& p) override {
        if (where == InComponents) reloadOnce();
        return Wheels::numberOfComponentsInPickerView(p);
    }
    NSInteger pickerViewNumberOfRowsInComponent(const UIPickerViewRef& p, NSInteger c) override {
        if (where == InRows) reloadOnce();
        return Wheels::pickerViewNumberOfRowsInComponent(p, c);
    }
};

TEST_F(PickerViewTest, AReloadAskedForDuringALoadBuildsOneWheelPerComponentWithTheLatestCounts) {
    struct Case {
        const char* name;
        ReloadingWheels::Where where;
        int reloads;  // -1: on every answer
    };
    for (const Case& c : {Case{"component count", ReloadingWheels::InComponents, 1},
                          Case{"row count", ReloadingWheels::InRows, 1},
                          Case{"every row count", ReloadingWheels::InRows, -1}}) {
        SCOPED_TRACE(c.name);
        auto reloading = alloc<ReloadingWheels>();
        reloading->picker = picker;
        picker->setDataSource(reloading);
        picker->setDelegate(reloading);
        commit();
        picker->selectRow(2, 1, false);
        reloading->where = c.where;
        reloading->reloadsLeft = c.reloads;
        reloading->next = {7, 5, 4};
        // Reloading from every answer never settles: the picker stops and says so.
        kelotest::ExpectProblem endless("keeps reloading from inside its answers", c.reloads < 0 ? 1 : 0);
        picker->reloadAllComponents();
        commit();
        EXPECT_NE(reloading->reloadsLeft, 1);
        ASSERT_EQ(picker->numberOfComponents(), 3);
        std::size_t wheelViews = 0;
        for (const auto& v : picker->subviews()) wheelViews += std::dynamic_pointer_cast<UIScrollView>(v) != nullptr;
        EXPECT_EQ(wheelViews, 3u);
        for (NSInteger k = 0; k < 3; ++k) {
            EXPECT_EQ(picker->numberOfRowsInComponent(k), reloading->next[std::size_t(k)]) << "component " << k;
            EXPECT_EQ(picker->wheelForComponent(k)->superview(), picker) << "component " << k;
        }
        EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    }
}

}  // namespace
