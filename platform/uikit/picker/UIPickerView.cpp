/*
 * Shows columns of rows that spin and come to rest with a row under a middle band. Reloads only
 * set needsLoad_; the next layout or query runs load(), which asks the data source and builds one
 * Wheel per component. A Wheel is its own scroll delegate and hands its layout and resting
 * position back to the picker: layoutWheel() sets insets, recycles row views and fades them, and
 * wheelCameToRest() turns the offset into the selected row and tells the delegate. Queries call
 * ensureLoaded() first, so callers need not wait for a layout.
 */
#include "platform/uikit/picker/UIPickerView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/table/CellContent.h"

KELO_CLASS(UIPickerView) {}

// One component: a vertical scroll view of rows whose insets let the first and last row reach
// the middle band, and whose drags come to rest on a row.
class UIPickerView::Wheel : public UIScrollView, public UIScrollViewDelegate {
public:
    std::weak_ptr<UIPickerView> picker;
    NSInteger component = 0;
    NSInteger rows = 0;
    CGFloat rowHeight = platform::kPickerDefaultRowHeight;
    NSInteger selected = -1;
    std::map<NSInteger, UIViewRef> rowViews;
    std::vector<UIViewRef> spare;

    // With a wheel height of 216 and rows of 36 the top inset is 90, so row 2 rests at offset 72 -
    // 90 = -18. The result is right only once layoutWheel() has set the inset.
    CGFloat offsetForRow(NSInteger row) const { return CGFloat(row) * rowHeight - contentInset().top; }
    NSInteger rowAtOffset(CGFloat y) const {
        if (rows <= 0 || rowHeight <= 0) return -1;
        // Inverse of offsetForRow(), rounded to the nearest row: in the same wheel offset 10 gives
        // 100 / 36 = 2.8, hence row 3. Offsets past either end clamp to the end rows.
        return std::clamp<NSInteger>(NSInteger(std::lround((y + contentInset().top) / rowHeight)), 0, rows - 1);
    }

    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(const UIScrollViewRef&, CGPoint,
                                                                  CGPoint& target) override {
        const NSInteger row = rowAtOffset(target.y);
        // Moving the target makes the fling itself end on a row, with no correcting scroll
        // afterwards.
        if (row >= 0) target.y = offsetForRow(row);
    }
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef&, bool decelerate) override {
        if (!decelerate) cameToRest();
    }
    void scrollViewDidEndDecelerating(const UIScrollViewRef&) override { cameToRest(); }
    // The end of a tap's turn (a programmatic one ends on the row already selected).
    void scrollViewDidEndScrollingAnimation(const UIScrollViewRef&) override { cameToRest(); }

    // A tap on a row turns the wheel to it.
    void touchesBegan(const UITouchSet& touches, const UIEventRef&) override {
        if (!touches.empty()) tapStart_ = touches.front()->locationInView(self<UIView>());
    }
    void touchesEnded(const UITouchSet& touches, const UIEventRef&) override {
        if (touches.empty() || rows <= 0 || isDragging() || isDecelerating()) return;
        const CGPoint p = touches.front()->locationInView(self<UIView>());
        if (std::hypot(p.x - tapStart_.x, p.y - tapStart_.y) > platform::kPickerTapSlop) return;
        // Positions are in content coordinates, where row n starts at n * rowHeight, so no offset
        // is added: y = 80 with rows of 36 is row 2. Taps in the empty insets clamp to an end row.
        const NSInteger row = std::clamp<NSInteger>(NSInteger(std::floor(p.y / rowHeight)), 0, rows - 1);
        const CGFloat target = offsetForRow(row);
        // Already there, so no animation is started whose end would report the row.
        if (std::fabs(contentOffset().y - target) < platform::kScrollRestDistance) {
            cameToRest();
            return;
        }
        setContentOffset({contentOffset().x, target}, true);
    }
    void touchesMoved(const UITouchSet&, const UIEventRef&) override {}
    void touchesCancelled(const UITouchSet&, const UIEventRef&) override {}
    void layoutSubviews() override {
        if (auto p = picker.lock()) p->layoutWheel(*this);
    }

protected:
    // Row views and their fading depend on the offset, so a scroll step needs another
    // layoutWheel().
    void contentOffsetChanged() override { setNeedsLayout(); }

private:
    CGPoint tapStart_{};

    void cameToRest() {
        if (auto p = picker.lock()) p->wheelCameToRest(*this);
    }
};

namespace {
[[maybe_unused]] const bool pickerViewNonDrawing = [] {
    UIView::registerNonDrawingClass(typeid(UIPickerView));
    return true;
}();
}  // namespace

UIPickerView::UIPickerView() = default;
UIPickerView::~UIPickerView() = default;

void UIPickerView::initWithFrame(const CGRect& frame) {
    CGRect f = frame;
    if (f.size.width == 0 && f.size.height == 0) f.size = platform::kPickerDefaultSize;
    UIView::initWithFrame(f);
}

void UIPickerView::initFromNib(const CGRect& frame) {
    CGRect f = frame;
    if (f.size.width == 0 && f.size.height == 0) f.size = platform::kPickerDefaultSize;
    UIView::initFromNib(f);
}

UIPickerViewRef UIPickerView::me() { return self<UIPickerView>(); }

// The offered height is ignored; 320 stands in when no positive width is offered.
CGSize UIPickerView::sizeThatFits(CGSize size) const { return {size.width > 0 ? size.width : 320, 216}; }

void UIPickerView::setDataSource(const std::shared_ptr<UIPickerViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    reloadAllComponents();
}

void UIPickerView::setDelegate(const std::shared_ptr<UIPickerViewDelegate>& delegate) {
    delegate_ = delegate;
    reloadAllComponents();
}

// Only marks the load as due, so setting data source and delegate with no query between them costs
// one load.
void UIPickerView::reloadAllComponents() {
    needsLoad_ = true;
    setNeedsLayout();
}

void UIPickerView::ensureLoaded() {
    if (needsLoad_) load();
}

void UIPickerView::load() {
    // A data source may ask for a reload from inside its answers: the running load stops and
    // starts over once it is out of them, so each component gets one wheel.
    if (loading_) return;
    loading_ = true;
    // Wheels that stay keep their selection.
    std::vector<NSInteger> kept;
    // Taken once before the first pass, since buildWheels() empties wheels_ and a restarted pass
    // would find the selections gone.
    for (const auto& w : wheels_) kept.push_back(w->selected);
    // One that asks on every answer would never let a load end: the last pass builds every wheel.
    constexpr int kMaxLoads = 4;
    for (int pass = 0; needsLoad_ && pass < kMaxLoads; ++pass) {
        // Cleared before building, so that a value of true afterwards means a reload was asked for
        // meanwhile.
        needsLoad_ = false;
        buildWheels(kept, pass + 1 == kMaxLoads);
    }
    if (needsLoad_) {
        platform::logProblem("The picker's data source keeps reloading from inside its answers");
        needsLoad_ = false;
    }
    loading_ = false;
    setNeedsLayout();
}

void UIPickerView::buildWheels(const std::vector<NSInteger>& kept, bool last) {
    auto ds = dataSource();
    auto p = me();
    const NSInteger count = ds ? std::max<NSInteger>(0, ds->numberOfComponentsInPickerView(p)) : 0;
    for (const auto& w : wheels_) w->removeFromSuperview();
    wheels_.clear();
    // A reload asked for during the answers ends this pass early, except on the last one.
    for (NSInteger c = 0; c < count && (last || !needsLoad_); ++c) {
        auto w = alloc<Wheel>();
        w->initWithFrame(CGRectZero);
        w->picker = p;
        w->component = c;
        w->setShowsVerticalScrollIndicator(false);
        w->setScrollsToTop(false);  // a status-bar tap must not change the selection
        w->setDecelerationRate(UIScrollViewDecelerationRateFast);
        w->setAlwaysBounceVertical(true);
        w->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(w));
        // reloadComponent() below clamps this to the new row count: a kept row 7 becomes 4 when
        // only five rows remain. Components added since start at row 0.
        w->selected = std::size_t(c) < kept.size() ? kept[std::size_t(c)] : 0;
        wheels_.push_back(w);
        addSubview(w);
        reloadComponent(c);
    }
}

NSInteger UIPickerView::numberOfComponents() {
    ensureLoaded();
    return NSInteger(wheels_.size());
}

NSInteger UIPickerView::numberOfRowsInComponent(NSInteger component) {
    ensureLoaded();
    if (component < 0 || component >= NSInteger(wheels_.size())) return 0;
    return wheels_[std::size_t(component)]->rows;
}

CGSize UIPickerView::rowSizeForComponent(NSInteger component) {
    ensureLoaded();
    if (component < 0 || component >= NSInteger(wheels_.size())) return CGSizeZero;
    layoutIfNeeded();
    const auto& w = wheels_[std::size_t(component)];
    return {w->bounds().size.width, w->rowHeight};
}

void UIPickerView::reloadComponent(NSInteger component) {
    // A pending full load covers this component too. During a load the test fails, so
    // buildWheels() can fill its wheels from here without recursion.
    if (needsLoad_ && !loading_) {
        load();
        return;
    }
    if (component < 0 || component >= NSInteger(wheels_.size())) return;
    // Held: a load from inside the answers below replaces the wheels.
    const auto wheel = wheels_[std::size_t(component)];
    Wheel& w = *wheel;
    auto ds = dataSource();
    auto d = delegate();
    auto p = me();
    w.rows = ds ? std::max<NSInteger>(0, ds->pickerViewNumberOfRowsInComponent(p, component)) : 0;
    // At least 1, as rowAtOffset() and layoutWheel() divide by it.
    w.rowHeight = std::max<CGFloat>(1, (d ? d->pickerViewRowHeightForComponent(p, component) : std::nullopt)
                                           .value_or(platform::kPickerDefaultRowHeight));
    w.selected = w.rows == 0 ? -1 : std::clamp<NSInteger>(w.selected, 0, w.rows - 1);
    for (auto& [row, view] : w.rowViews) {
        view->removeFromSuperview();
        w.spare.push_back(view);
    }
    w.rowViews.clear();
    layoutWheel(w);
}

void UIPickerView::selectRow(NSInteger row, NSInteger component, bool animated) {
    ensureLoaded();
    if (component < 0 || component >= NSInteger(wheels_.size())) return;
    Wheel& w = *wheels_[std::size_t(component)];
    if (w.rows == 0) return;
    // Stored before the layout, so if that layout changes insets or content it settles on the new
    // row. When an animated turn ends there, wheelCameToRest() finds the row already selected and
    // does not call the delegate.
    w.selected = std::clamp<NSInteger>(row, 0, w.rows - 1);
    // offsetForRow() needs the inset that this layout sets.
    layoutIfNeeded();
    w.setContentOffset({0, w.offsetForRow(w.selected)}, animated);
}

NSInteger UIPickerView::selectedRowInComponent(NSInteger component) {
    ensureLoaded();
    if (component < 0 || component >= NSInteger(wheels_.size())) return -1;
    return wheels_[std::size_t(component)]->selected;
}

UIViewRef UIPickerView::viewForRowForComponent(NSInteger row, NSInteger component) {
    ensureLoaded();
    if (component < 0 || component >= NSInteger(wheels_.size())) return nullptr;
    layoutIfNeeded();
    Wheel& w = *wheels_[std::size_t(component)];
    // Scrolling only marks the wheel, so its row views may lag behind the offset. Rows outside the
    // visible range yield nullptr.
    if (w.needsLayout()) w.layoutIfNeeded();
    auto it = w.rowViews.find(row);
    return it == w.rowViews.end() ? nullptr : it->second;
}

std::shared_ptr<UIScrollView> UIPickerView::wheelForComponent(NSInteger component) {
    ensureLoaded();
    if (component < 0 || component >= NSInteger(wheels_.size())) return nullptr;
    return wheels_[std::size_t(component)];
}

void UIPickerView::layoutSubviews() {
    ensureLoaded();
    const CGRect b = bounds();
    auto d = delegate();
    auto p = me();
    const auto n = wheels_.size();
    if (n > 0) {
        std::vector<CGFloat> widths(n, 0);
        bool answered = false;
        for (std::size_t c = 0; c < n; ++c) {
            if (auto w = d ? d->pickerViewWidthForComponent(p, NSInteger(c)) : std::nullopt) {
                widths[c] = std::max<CGFloat>(0, *w);
                answered = true;
            }
        }
        CGFloat x = 0, gap = 0;
        // Widths from the delegate are packed with gaps and centred: two of 100 with a gap of 10
        // in a width of 320 would start at 55. Without an answer the width is split evenly and no
        // gap is used.
        if (answered) {
            gap = platform::kPickerComponentGap;
            CGFloat total = gap * CGFloat(n - 1);
            for (CGFloat w : widths) total += w;
            x = (b.size.width - total) / 2;
        } else {
            std::fill(widths.begin(), widths.end(), b.size.width / CGFloat(n));
        }
        for (std::size_t c = 0; c < n; ++c) {
            Wheel& w = *wheels_[c];
            const CGRect f = CGRectMake(x, 0, widths[c], b.size.height);
            // Laid out at once rather than on the wheel's own pass, so its insets are current when
            // this layout returns.
            if (w.frame() != f) {
                w.setFrame(f);
                layoutWheel(w);
            }
            x += widths[c] + gap;
        }
    }
    layoutSelectionBand();
}

// The chosen rows' band, a light strip between two thin lines over the middle row, shown
// whatever showsSelectionIndicator says, as the phone's picker does.
void UIPickerView::layoutSelectionBand() {
    if (wheels_.empty()) {
        if (selectionBand_) selectionBand_->removeFromSuperview();
        return;
    }
    if (!selectionBand_) {
        selectionBand_ = alloc<UIView>();
        selectionBand_->initWithFrame(CGRectZero);
        // Touches must reach the wheel beneath the band.
        selectionBand_->setUserInteractionEnabled(false);
        selectionBand_->setBackgroundColor(UIColor::colorWithWhite(0, 0.03));
        for (int i = 0; i < 2; ++i) {
            auto line = alloc<UIView>();
            line->initWithFrame(CGRectZero);
            line->setUserInteractionEnabled(false);
            line->setBackgroundColor(UIColor::colorWithWhite(0.78, 1));
            selectionBand_->addSubview(line);
        }
    }
    const CGRect b = bounds();
    // The first wheel's row height decides: 36 in a height of 216 puts the band at y = 90,
    // matching the inset that layoutWheel() computes.
    const CGFloat h = wheels_.front()->rowHeight;
    selectionBand_->setFrame(CGRectMake(0, (b.size.height - h) / 2, b.size.width, h));
    const auto& lines = selectionBand_->subviews();
    lines[0]->setFrame(CGRectMake(0, 0, b.size.width, platform::kPickerBandLineWidth));
    lines[1]->setFrame(CGRectMake(0, h - platform::kPickerBandLineWidth, b.size.width, platform::kPickerBandLineWidth));
    // Wheels built by a later load are added above the band, so it is added again to come out on
    // top.
    if (selectionBand_->superview().get() != this || subviews().back() != selectionBand_) addSubview(selectionBand_);
}

void UIPickerView::layoutWheel(Wheel& w) {
    const CGRect b = w.bounds();
    const CGFloat band = std::max<CGFloat>(0, (b.size.height - w.rowHeight) / 2);
    const UIEdgeInsets insets{band, 0, band, 0};
    const CGSize content{b.size.width, CGFloat(w.rows) * w.rowHeight};
    // Read before the geometry changes; a wheel in motion is not pulled back to its selection.
    const bool settled = !w.isDragging() && !w.isDecelerating() && !w.isScrollAnimating();
    if (w.contentInset() != insets || w.contentSize() != content) {
        w.setContentInset(insets);
        w.setContentSize(content);
        if (settled && w.selected >= 0) w.setContentOffset({0, w.offsetForRow(w.selected)});
    }
    // The rows that meet the bounds get views; the others are kept for reuse.
    auto d = delegate();
    auto p = me();
    // The bounds origin is the scroll offset. With origin -18, height 216 and at least six rows of
    // 36, first is 0 and last is ceil(198 / 36) - 1 = 5; a row that merely touches the lower edge
    // is left out.
    const NSInteger first = std::max<NSInteger>(0, NSInteger(std::floor(b.origin.y / w.rowHeight)));
    const NSInteger last = std::min<NSInteger>(w.rows - 1, NSInteger(std::ceil(CGRectGetMaxY(b) / w.rowHeight)) - 1);
    for (auto it = w.rowViews.begin(); it != w.rowViews.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        w.spare.push_back(it->second);
        it = w.rowViews.erase(it);
    }
    for (NSInteger row = first; row <= last; ++row) {
        const CGRect f = CGRectMake(0, CGFloat(row) * w.rowHeight, b.size.width, w.rowHeight);
        // A view already shown is kept and only moved, so scrolling asks the delegate just about
        // rows coming into sight.
        if (auto it = w.rowViews.find(row); it != w.rowViews.end()) {
            if (it->second->frame() != f) it->second->setFrame(f);
            continue;
        }
        UIViewRef reusing;
        if (!w.spare.empty()) {
            reusing = w.spare.back();
            w.spare.pop_back();
        }
        UIViewRef view;
        // The delegate's own view wins, then its attributed title, then its plain title, with "?"
        // if it gives none. Without a delegate the title is empty.
        if (d) view = d->pickerViewViewForRowForComponentReusingView(p, row, w.component, reusing).value_or(nullptr);
        if (!view) {
            NSAttributedStringRef attributed;
            std::string title;
            if (d) {
                attributed = d->pickerViewAttributedTitleForRowForComponent(p, row, w.component).value_or(nullptr);
                if (!attributed) title = d->pickerViewTitleForRowForComponent(p, row, w.component).value_or("?");
            }
            view = platform::makeTitleView(title, attributed, f);
        }
        view->setFrame(f);
        w.rowViews[row] = view;
        w.addSubview(view);
    }
    // Rows fade as they turn away from the band, and are gone before the wheel's edges cut them.
    const CGFloat middle = CGRectGetMidY(b), reach = b.size.height / 2 - w.rowHeight / 2;
    for (const auto& [row, view] : w.rowViews) {
        const CGFloat away = std::fabs(CGRectGetMidY(view->frame()) - middle);
        // A wheel no taller than a row has no room to fade, so a row shows only while its middle
        // is within half a row of the centre. Otherwise, at height 216 with rows of 36, reach is
        // 90 and a row 45 away gets cos(pi / 4), about 0.71.
        const CGFloat alpha = reach <= 0 ? (away < w.rowHeight / 2 ? 1.0 : 0.0)
                              : away >= reach ? 0.0
                                              : std::cos(std::numbers::pi / 2 * away / reach);
        if (view->alpha() != alpha) view->setAlpha(alpha);
    }
}

void UIPickerView::wheelCameToRest(Wheel& w) {
    const NSInteger row = w.rowAtOffset(w.contentOffset().y);
    if (row < 0 || row == w.selected) return;
    // Updated before the call, so a delegate that asks for the selected row gets the new one.
    w.selected = row;
    if (auto d = delegate()) d->pickerViewDidSelectRowInComponent(me(), row, w.component);
}
