/*
 * Shows the items of a data source where a layout object places them, keeping views only for the
 * elements that meet the bounds. Changes mostly just mark work as due: the next layoutSubviews
 * loads the item counts, prepares the layout, sets the content size and then brings the shown
 * views in line with the layout's attributes. Views that leave the bounds go to reuse queues, from
 * which the data source dequeues them again. The cached counts decide which index paths are valid,
 * so they are loaded before layout, hit testing or selection relies on them. Touches pass through
 * a press that highlights an item before selecting it.
 */
#include "platform/uikit/collection/UICollectionView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/events/UITouch.h"

KELO_CLASS(UICollectionView) { cls.property("allowsSelection", &Self::allowsSelection, &Self::setAllowsSelection); }

namespace {
// The variable exists only so that its initializer runs at start-up and registers the class;
// nothing reads it, hence the attribute.
[[maybe_unused]] const bool collectionViewNonDrawing = [] {
    UIView::registerNonDrawingClass(typeid(UICollectionView));
    return true;
}();

std::string describeItem(const NSIndexPath& ip) {
    return "section " + std::to_string(ip.section()) + ", item " + std::to_string(ip.item());
}
}  // namespace

UICollectionView::UICollectionView() = default;
UICollectionView::~UICollectionView() = default;

void UICollectionView::initWithFrameCollectionViewLayout(const CGRect& frame,
                                                         const std::shared_ptr<UICollectionViewLayout>& layout) {
    UIScrollView::initWithFrame(frame);
    setupCollection();
    setCollectionViewLayout(layout);
}

void UICollectionView::initWithFrame(const CGRect& frame) {
    initWithFrameCollectionViewLayout(frame, alloc<UICollectionViewFlowLayout>());
}

void UICollectionView::initFromNib(const CGRect& frame) {
    UIScrollView::initFromNib(frame);
    setupCollection();
    setCollectionViewLayout(alloc<UICollectionViewFlowLayout>());
}

void UICollectionView::setupCollection() { setBackgroundColor(UIColor::blackColor()); }

UICollectionViewRef UICollectionView::me() { return self<UICollectionView>(); }

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

// The scroll view holds the one delegate. The cast gives nullptr when there is none or when it
// does not implement the collection protocol, so callers test the result before each use.
std::shared_ptr<UICollectionViewDelegate> UICollectionView::delegate() const {
    return std::dynamic_pointer_cast<UICollectionViewDelegate>(UIScrollView::delegate());
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
    UIScrollView::setDelegate(delegate);
    if (layout_) layout_->invalidateLayout();
}

// A null layout is ignored and the current one stays. The old layout is detached before the new
// one is attached: in the other order, setting the same layout again would leave it without its
// collection view.
void UICollectionView::setCollectionViewLayout(const std::shared_ptr<UICollectionViewLayout>& layout) {
    if (!layout) return;
    if (layout_) layout_->setCollectionView(nullptr);
    layout_ = layout;
    layout_->setCollectionView(me());
    layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::setCollectionViewLayout(const std::shared_ptr<UICollectionViewLayout>& layout, bool) {
    setCollectionViewLayout(layout);
}

// Index 0 puts the view behind the cells. Its frame is not set here but in each layout pass, which
// is why one is requested. Null just removes the old view.
void UICollectionView::setBackgroundView(const UIViewRef& view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

// ---- Data ---------------------------------------------------------------------------------------

void UICollectionView::reloadData() {
    needsReload_ = true;
    pending_ = {};
    if (layout_) layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::ensureCounts() {
    if (needsReload_) loadCounts();
}

void UICollectionView::loadCounts() {
    // Cleared before anything else, since retiring cells and asking the data source can call back
    // into this view, and a nested ensureCounts would otherwise start loading again.
    needsReload_ = false;
    // The shown cells are retired while the old counts still stand, before their index paths lose
    // their meaning.
    dropVisibleViews();
    auto cv = me();
    auto ds = dataSource();
    counts_.clear();
    // A data source that does not implement the section count has one section, and negative
    // answers become 0. Two sections answering 3 and -1 give counts of {3, 0}; without a data
    // source there are no sections.
    const NSInteger sections = ds ? std::max<NSInteger>(0, ds->numberOfSectionsInCollectionView(cv).value_or(1)) : 0;
    for (NSInteger s = 0; s < sections; ++s)
        counts_.push_back(std::max<NSInteger>(0, ds->collectionViewNumberOfItemsInSection(cv, s)));
    // Whatever the layout had worked out may rest on the old counts.
    if (layout_) layout_->invalidateLayout();
}

NSInteger UICollectionView::numberOfSections() {
    ensureCounts();
    return NSInteger(counts_.size());
}

NSInteger UICollectionView::numberOfItemsInSection(NSInteger section) {
    ensureCounts();
    return section >= 0 && section < NSInteger(counts_.size()) ? counts_[std::size_t(section)] : 0;
}

// Reads the counts without loading them, so callers run ensureCounts first. With counts {3, 0},
// section 0 item 2 is valid, while section 0 item 3 and section 1 item 0 are not.
bool UICollectionView::validItem(const NSIndexPath& ip) const {
    return ip.section() >= 0 && ip.section() < NSInteger(counts_.size()) && ip.item() >= 0 &&
           ip.item() < counts_[std::size_t(ip.section())];
}

void UICollectionView::reloadSections(const std::vector<NSInteger>& sections) {
    record(platform::ListChanges::ReloadSections, {}, sections);
}
void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    record(platform::ListChanges::ReloadRows, indexPaths, {});
}
void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    record(platform::ListChanges::InsertRows, indexPaths, {});
}
void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    record(platform::ListChanges::DeleteRows, indexPaths, {});
}
void UICollectionView::insertSections(const std::vector<NSInteger>& sections) {
    record(platform::ListChanges::InsertSections, {}, sections);
}
void UICollectionView::deleteSections(const std::vector<NSInteger>& sections) {
    record(platform::ListChanges::DeleteSections, {}, sections);
}

// Batches nest: an inner one takes the depth from 1 to 2 and back to 1, and only the outermost, on
// reaching 0, applies all the recorded changes together. The completion is queued on the main
// queue instead of being called here, and it receives true even if the update ended in a full
// reload.
void UICollectionView::performBatchUpdates(const std::function<void()>& updates,
                                           const std::function<void(bool)>& completion) {
    ++batchDepth_;
    if (updates) updates();
    if (--batchDepth_ == 0) applyUpdates();
    if (completion) {
        dispatch_async(dispatch_get_main_queue(), [completion] { completion(true); });
    }
}

// Every insert, delete and reload ends up here. Outside a batch the change is applied at once, so
// the data source must already answer with the new counts when the call is made.
void UICollectionView::record(platform::ListChanges::Kind kind, const std::vector<NSIndexPath>& items,
                              const std::vector<NSInteger>& sections) {
    pending_.add(kind, items, sections);
    if (batchDepth_ == 0) applyUpdates();
}

void UICollectionView::applyUpdates() {
    // The changes are taken out first and the member is reset, so that a change recorded by a
    // callback further down starts a new list instead of joining this one.
    platform::ListChanges changes = std::move(pending_);
    pending_ = {};
    if (needsReload_) return;  // the coming reload asks everything
    auto cv = me();
    auto ds = dataSource();
    std::string error;
    const NSInteger sections = ds ? std::max<NSInteger>(0, ds->numberOfSectionsInCollectionView(cv).value_or(1)) : 0;
    // Works out the new counts from the old ones and the changes, with the data source's present
    // answers to check against. Without a data source the section count is 0.
    auto mapping = platform::mapListChanges(
        counts_, changes, sections, [&](NSInteger s) { return ds->collectionViewNumberOfItemsInSection(cv, s); },
        error);
    // Counts, cells and selection are still untouched at this point, so a change that does not fit
    // the data can fall back on a full reload.
    if (!mapping) {
        platform::logProblem("Invalid collection update: " + error + "; the collection view reloads");
        reloadData();
        return;
    }
    // Stored before the cells are remapped, because retireCell calls the delegate, which may ask
    // this view for its counts.
    counts_ = mapping->counts;
    visible_.remap(mapping->moved, [this](const NSIndexPath& ip, const auto& cell) { retireCell(ip, cell); });
    selection_.remap(mapping->moved);
    // Supplementary views are not carried over to new index paths. All return to their queues, and
    // the next layout pass asks the data source for those it needs.
    for (auto& [key, view] : supplementaryShown_) {
        view->removeFromSuperview();
        supplementaries_.enqueue(key.first + "/" + view->reuseIdentifier(), view);
    }
    supplementaryShown_.clear();
    if (layout_) layout_->invalidateLayout();
    setNeedsLayout();
}

// ---- Layout -------------------------------------------------------------------------------------

void UICollectionView::setBounds(const CGRect& bounds) {
    // The layout is asked before the new bounds are stored, so it can still compare them with the
    // view's current ones. A layout that is not prepared will be computed anyway and is not asked.
    if (layout_ && layout_->isPrepared() && layout_->shouldInvalidateLayoutForBoundsChange(bounds))
        layout_->invalidateLayout();
    UIScrollView::setBounds(bounds);
}

void UICollectionView::setFrame(const CGRect& frame) {
    // Frame and bounds sizes agree only under an identity transform, so only then can the coming
    // bounds be foretold. With bounds at (0, 300) sized 320 x 480, a frame of 480 x 320 asks about
    // (0, 300) sized 480 x 320. A mere move asks nothing.
    if (layout_ && layout_->isPrepared() && CGAffineTransformIsIdentity(transform())) {
        CGRect next = bounds();
        next.size = frame.size;
        if (next.size != bounds().size && layout_->shouldInvalidateLayoutForBoundsChange(next)) layout_->invalidateLayout();
    }
    UIScrollView::setFrame(frame);
}

void UICollectionView::layoutSubviews() {
    // The flag keeps a layout request made by the data source or delegate during the pass from
    // starting a second pass inside it.
    if (layingOut_ || !layout_) return;
    layingOut_ = true;
    // The order matters: the layout needs the counts to prepare, the content size comes from the
    // prepared layout, and layoutVisible reads the bounds after that size is set.
    ensureCounts();
    layout_->prepareIfNeeded();
    const CGSize size = layout_->collectionViewContentSize();
    if (contentSize() != size) setContentSize(size);
    layoutVisible();
    if (backgroundView_) {
        // The origin of the bounds moves with scrolling, so taking over the bounds in each pass
        // keeps the background still on screen. It is sent back again because views may have been
        // inserted since.
        backgroundView_->setFrame(bounds());
        sendSubviewToBack(backgroundView_);
    }
    layingOut_ = false;
}

// Compares what the layout wants in the bounds with what is shown: views no longer wanted are
// retired first, those still wanted get fresh attributes, and only missing ones are asked of the
// data source. Retiring first lets a cell that just scrolled out serve an item coming in during
// the same pass.
void UICollectionView::layoutVisible() {
    auto cv = me();
    auto ds = dataSource();
    auto d = delegate();
    std::map<NSIndexPath, UICollectionViewLayoutAttributesRef> wantedItems;
    std::map<SupplementaryKey, UICollectionViewLayoutAttributesRef> wantedSupplementary;
    const CGRect visible = bounds();
    for (const auto& a : layout_->layoutAttributesForElementsInRect(visible)) {
        // Layouts may answer more than was asked (all their elements): only what meets the
        // bounds is shown.
        if (!a || a->isHidden() || !CGRectIntersectsRect(a->frame(), visible)) continue;
        if (a->representedElementCategory() == UICollectionElementCategoryCell) {
            // The layout may name items the counts do not have; they are skipped so that the data
            // source is not asked for them. Should it name an index path twice, the later
            // attributes win.
            if (validItem(a->indexPath())) wantedItems[a->indexPath()] = a;
        } else if (a->representedElementCategory() == UICollectionElementCategorySupplementaryView) {
            wantedSupplementary[{a->representedElementKind(), a->indexPath()}] = a;
        }
    }
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wantedItems.contains(it->first)) {
            ++it;
            continue;
        }
        // The pair is copied because erasing destroys the entry. The cell leaves the map before it
        // is retired, so the delegate no longer finds it among the visible ones.
        auto [ip, cell] = *it;
        it = visible_.erase(it);
        retireCell(ip, cell);
    }
    for (auto it = supplementaryShown_.begin(); it != supplementaryShown_.end();) {
        if (wantedSupplementary.contains(it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        // The key must be built exactly as at registration, kind, slash, identifier, or the view
        // would never be dequeued again.
        supplementaries_.enqueue(it->first.first + "/" + it->second->reuseIdentifier(), it->second);
        it = supplementaryShown_.erase(it);
    }
    for (const auto& [ip, a] : wantedItems) {
        auto found = visible_.find(ip);
        if (found != visible_.end()) {
            found->second->applyLayoutAttributes(*a);
            continue;
        }
        UICollectionViewCellRef cell = ds ? ds->collectionViewCellForItemAtIndexPath(cv, ip) : nullptr;
        // An empty cell takes the place of a missing one, so the pass goes on with the remaining
        // items and does not ask for this one again while it stays visible.
        if (!cell) {
            platform::logProblem("The collection's data source gave no cell for " + describeItem(ip));
            cell = alloc<UICollectionViewCell>();
            cell->initWithFrame(CGRectZero);
        }
        cell->applyLayoutAttributes(*a);
        // Selection belongs to index paths, not to cells: a reused cell may still carry the state
        // of its former item, so it is matched here before it is shown.
        const bool selected = selection_.contains(ip);
        if (cell->isSelected() != selected) cell->setSelected(selected);
        visible_[ip] = cell;
        // New cells go in at the back, just in front of the background view if there is one, and
        // so do not cover the views already there.
        insertSubviewAtIndex(cell, backgroundView_ ? 1 : 0);
        // Told last, when the cell is in the map and in the view tree, so that the delegate can
        // look it up by its index path.
        if (d) d->collectionViewWillDisplayCellForItemAtIndexPath(cv, cell, ip);
    }
    // Higher zIndex in front (the order among equals is the index paths').
    const bool layered =
        std::any_of(wantedItems.begin(), wantedItems.end(), [](const auto& e) { return e.second->zIndex() != 0; });
    // With all zIndex values at 0 the subviews are left as they are, which spares the reordering
    // in the usual case.
    if (layered) {
        std::vector<std::pair<NSInteger, UICollectionViewCellRef>> order;
        for (const auto& [ip, a] : wantedItems) {
            // A delegate's update may have taken the cell of an index path away meanwhile.
            if (auto cell = visible_.cellAt(ip)) order.emplace_back(a->zIndex(), cell);
        }
        // Each cell is brought to the front in ascending order, so the highest ends on top. Items
        // A, B and C with zIndex 0, 1 and 0 sort to A, C, B and B lies in front; the stable sort
        // keeps A before C.
        std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [z, cell] : order) bringSubviewToFront(cell);
    }
    for (const auto& [key, a] : wantedSupplementary) {
        auto found = supplementaryShown_.find(key);
        if (found != supplementaryShown_.end()) {
            found->second->applyLayoutAttributes(*a);
            continue;
        }
        if (!ds) continue;
        auto view =
            ds->collectionViewViewForSupplementaryElementOfKindAtIndexPath(cv, key.first, key.second).value_or(nullptr);
        // Unlike a cell, a supplementary view may be absent. Nothing is remembered for it, so the
        // data source is asked again in the next pass.
        if (!view) continue;
        view->applyLayoutAttributes(*a);
        supplementaryShown_[key] = view;
        addSubview(view);
    }
}

// Ends the showing of a cell. The highlight is cleared so that it does not turn up on the cell's
// next item, and the cell is queued only after the delegate has been told, so that it cannot be
// handed out again during that call. Cells without a reuse identifier are not queued.
void UICollectionView::retireCell(const NSIndexPath& indexPath, const UICollectionViewCellRef& cell) {
    cell->removeFromSuperview();
    if (cell->isHighlighted()) cell->setHighlighted(false);
    if (auto d = delegate()) d->collectionViewDidEndDisplayingCellForItemAtIndexPath(me(), cell, indexPath);
    if (!cell->reuseIdentifier().empty()) cells_.enqueue(cell->reuseIdentifier(), cell);
}

void UICollectionView::dropVisibleViews() {
    // Comes first, while the pressed cell can still be found by its index path and lose its
    // highlight.
    endPress();
    // The cells move to a local map, so a delegate called by retireCell sees none as visible and
    // cannot disturb the loop. The explicit clear gives the moved-from member a definite state.
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [ip, cell] : cells) retireCell(ip, cell);
    for (auto& [key, view] : supplementaryShown_) {
        view->removeFromSuperview();
        supplementaries_.enqueue(key.first + "/" + view->reuseIdentifier(), view);
    }
    supplementaryShown_.clear();
}

// Scrolling itself only requests a layout pass; cells come and go in that pass.
void UICollectionView::contentOffsetChanged() { setNeedsLayout(); }

// Lets the layout choose where a drag comes to rest, for instance at an item's edge; without a
// layout the proposed offset stands.
CGPoint UICollectionView::targetContentOffsetForDragEnd(CGPoint proposed, CGPoint velocity) {
    return layout_ ? layout_->targetContentOffsetForProposedContentOffsetWithScrollingVelocity(proposed, velocity)
                   : proposed;
}

// ---- Reuse --------------------------------------------------------------------------------------

void UICollectionView::registerClassForCellWithReuseIdentifier(Class cellClass, const std::string& identifier) {
    cells_.registerClass(identifier, cellClass);
}

void UICollectionView::registerNibForCellWithReuseIdentifier(const std::string& nibName,
                                                             const std::string& identifier) {
    cells_.registerNib(identifier, nibName);
}

void UICollectionView::registerClassForSupplementaryViewOfKindWithReuseIdentifier(Class viewClass,
                                                                                  const std::string& kind,
                                                                                  const std::string& identifier) {
    // Kind and identifier together form the key, so a header and a footer can share an identifier:
    // kind "header" with identifier "title" is kept under "header/title". Cells have a registry of
    // their own and use the bare identifier.
    supplementaries_.registerClass(kind + "/" + identifier, viewClass);
}

void UICollectionView::registerNibForSupplementaryViewOfKindWithReuseIdentifier(const std::string& nibName,
                                                                                const std::string& kind,
                                                                                const std::string& identifier) {
    supplementaries_.registerNib(kind + "/" + identifier, nibName);
}

namespace {
// A queued view, or a new one of the registration, ready for use; nullptr when neither.
template <class T>
std::shared_ptr<T> dequeueFrom(platform::ReusableViewRegistry& registry, const std::string& key,
                               const std::string& identifier) {
    // Only a view that was used before is told to prepare for reuse. A queued view of another type
    // fails the cast and a new one is made instead.
    if (auto queued = std::dynamic_pointer_cast<T>(registry.dequeue(key))) {
        queued->prepareForReuse();
        return queued;
    }
    auto made = registry.make(key);
    auto view = std::dynamic_pointer_cast<T>(made.view);
    if (made.view && !view)
        platform::logProblem("The view registered for \"" + identifier + "\" is of the wrong class");
    if (!view) return nullptr;
    // A view from a nib has been initialized by loading it, while one made from a class has not.
    // The zero frame is provisional, as the layout attributes set the real one.
    if (!made.fromNib) view->initWithFrame(CGRectZero);
    view->setReuseIdentifier(identifier);
    return view;
}
}  // namespace

// Gives a cell in every case: with nothing usable registered, the problem is logged and a plain
// cell is made under the same identifier.
UICollectionViewCellRef UICollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                 const NSIndexPath& indexPath) {
    auto cell = dequeueFrom<UICollectionViewCell>(cells_, identifier, identifier);
    if (!cell) {
        platform::logProblem("No class or nib is registered for the cell identifier \"" + identifier + "\"");
        cell = alloc<UICollectionViewCell>();
        cell->initWithFrame(CGRectZero);
        cell->setReuseIdentifier(identifier);
    }
    // Applying the attributes now lets the data source fill the cell at its final size. An
    // unprepared layout is not prepared from here; layoutVisible applies the attributes later in
    // any case.
    if (layout_ && layout_->isPrepared()) {
        if (auto a = layout_->layoutAttributesForItemAtIndexPath(indexPath)) cell->applyLayoutAttributes(*a);
    }
    return cell;
}

UICollectionReusableViewRef UICollectionView::dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                                     const std::string& identifier,
                                                                                     const NSIndexPath& indexPath) {
    auto view = dequeueFrom<UICollectionReusableView>(supplementaries_, kind + "/" + identifier, identifier);
    if (!view) {
        platform::logProblem("No class or nib is registered for the " + kind + " identifier \"" + identifier + "\"");
        view = alloc<UICollectionReusableView>();
        view->initWithFrame(CGRectZero);
        view->setReuseIdentifier(identifier);
    }
    if (layout_ && layout_->isPrepared()) {
        if (auto a = layout_->layoutAttributesForSupplementaryViewOfKindAtIndexPath(kind, indexPath))
            view->applyLayoutAttributes(*a);
    }
    return view;
}

// ---- Items on screen ----------------------------------------------------------------------------

namespace {
// Queries about shown items first run a pending layout pass, so that they answer for the current
// data and offset. During a pass they read the state as far as it has got.
void refreshCollectionLayout(UICollectionView& view, bool layingOut) {
    if (!layingOut && view.needsLayout()) view.layoutIfNeeded();
}
}  // namespace

UICollectionViewCellRef UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) {
    refreshCollectionLayout(*this, layingOut_);
    return visible_.cellAt(indexPath);
}

std::vector<UICollectionViewCellRef> UICollectionView::visibleCells() {
    refreshCollectionLayout(*this, layingOut_);
    return visible_.cells();
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() {
    refreshCollectionLayout(*this, layingOut_);
    return visible_.indexPaths();
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) {
    if (!layout_) return std::nullopt;
    ensureCounts();
    layout_->prepareIfNeeded();
    // The frontmost item under the point.
    std::optional<NSIndexPath> found;
    NSInteger z = 0;
    // Asks for a rectangle of 1 x 1 at the point. The layout may answer with more, so each frame
    // is tested against the point itself.
    for (const auto& a : layout_->layoutAttributesForElementsInRect(CGRectMake(point.x, point.y, 1, 1))) {
        if (a->representedElementCategory() != UICollectionElementCategoryCell || a->isHidden()) continue;
        if (!CGRectContainsPoint(a->frame(), point) || !validItem(a->indexPath())) continue;
        // The first match is taken whatever its zIndex; after that an equal one replaces it, so
        // the later in the layout's order wins. For A, B and C with 0, 0 and -1 the answer is B.
        if (!found || a->zIndex() >= z) {
            found = a->indexPath();
            z = a->zIndex();
        }
    }
    return found;
}

// Answers from the cells shown now, without running a pending layout pass.
std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCellRef& cell) {
    return visible_.indexPathOf(cell);
}

// Works for items off screen too, as it needs the prepared layout but no cell; scrolling to an
// item relies on that.
UICollectionViewLayoutAttributesRef UICollectionView::layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) {
    if (!layout_) return nullptr;
    ensureCounts();
    layout_->prepareIfNeeded();
    return layout_->layoutAttributesForItemAtIndexPath(indexPath);
}

UICollectionReusableViewRef UICollectionView::supplementaryViewForElementKind(const std::string& kind,
                                                                              const NSIndexPath& indexPath) {
    refreshCollectionLayout(*this, layingOut_);
    auto it = supplementaryShown_.find({kind, indexPath});
    return it == supplementaryShown_.end() ? nullptr : it->second;
}

// ---- Selection ----------------------------------------------------------------------------------

void UICollectionView::selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                             UICollectionViewScrollPosition scrollPosition) {
    ensureCounts();
    // No delegate callbacks are handed over here, unlike in selectByTouch. An empty index path
    // goes to the selection as well, but then there is nothing to report or scroll to.
    const bool selected = selection_.select(indexPath, allowsMultipleSelection_, animated,
                                            [this](const NSIndexPath& item) { return validItem(item); });
    if (!indexPath) return;
    if (!selected) {
        platform::logProblem("Cannot select the missing item at " + describeItem(*indexPath));
        return;
    }
    if (scrollPosition != UICollectionViewScrollPositionNone)
        scrollToItemAtIndexPath(*indexPath, scrollPosition, animated);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    selection_.deselect(indexPath, animated);
}

void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath& indexPath, UICollectionViewScrollPosition position,
                                               bool animated) {
    auto a = layoutAttributesForItemAtIndexPath(indexPath);
    if (!a) {
        platform::logProblem("Cannot scroll to the missing item at " + describeItem(indexPath));
        return;
    }
    const CGRect f = a->frame();
    const CGRect b = bounds();
    const UIEdgeInsets in = contentInset();
    // An axis without a flag keeps its current offset. For an item from y 500 to 600, a height of
    // 400 and insets of 20 above and 40 below, top gives 500 - 20 = 480, centred 550 - 170 - 20 =
    // 360 and bottom 600 - 400 + 40 = 240. If flags of one axis are combined, the last one tested
    // wins.
    CGPoint target = b.origin;
    if (position & UICollectionViewScrollPositionTop) target.y = f.origin.y - in.top;
    // Centred in the part the insets leave visible, as the edges are.
    if (position & UICollectionViewScrollPositionCenteredVertically)
        target.y = CGRectGetMidY(f) - (b.size.height - in.top - in.bottom) / 2 - in.top;
    if (position & UICollectionViewScrollPositionBottom) target.y = CGRectGetMaxY(f) - b.size.height + in.bottom;
    if (position & UICollectionViewScrollPositionLeft) target.x = f.origin.x - in.left;
    if (position & UICollectionViewScrollPositionCenteredHorizontally)
        target.x = CGRectGetMidX(f) - (b.size.width - in.left - in.right) / 2 - in.left;
    if (position & UICollectionViewScrollPositionRight) target.x = CGRectGetMaxX(f) - b.size.width + in.right;
    if (position == UICollectionViewScrollPositionNone) {
        scrollRectToVisible(f, animated);
        return;
    }
    // Keeps items near the ends from scrolling past the content: a target beyond the largest
    // offset stops there.
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    target = {std::clamp(target.x, lo.x, hi.x), std::clamp(target.y, lo.y, hi.y)};
    setContentOffset(target, animated);
}

// ---- Touches ------------------------------------------------------------------------------------

void UICollectionView::touchesBegan(const UITouchSet& touches, const UIEventRef&) {
    // Ends a press that is still under way before a new one can begin, as only one item is tracked
    // at a time. Only the first touch counts.
    endPress();
    if (touches.empty() || !allowsSelection_) return;
    auto item = indexPathForItemAtPoint(touches.front()->locationInView(self<UIView>()));
    if (!item) return;
    // The view owns the press, so a strong reference in the press's callback would keep the view
    // alive through itself.
    std::weak_ptr<UICollectionView> weak = me();
    press_.begin(*item, [weak] {
        if (auto cv = weak.lock()) cv->highlightPressedItem();
    });
}

void UICollectionView::touchesEnded(const UITouchSet& touches, const UIEventRef&) {
    if (touches.empty() || !press_.row()) return;
    // Copied, since the item is still needed after endPress has ended the press.
    const NSIndexPath item = *press_.row();
    // Decided before the highlight callbacks run, because the delegate may change the items under
    // the finger. A point over no item compares as unequal.
    const bool inside = indexPathForItemAtPoint(touches.front()->locationInView(self<UIView>())) == item;
    // A short tap may end before the highlight has appeared; asking for it now, while the press
    // still has its item, lets the tap show it before endPress takes it away.
    press_.highlightNow();
    endPress();
    if (inside) selectByTouch(item);
}

void UICollectionView::touchesCancelled(const UITouchSet&, const UIEventRef&) { endPress(); }

void UICollectionView::highlightPressedItem() {
    const auto& item = press_.row();
    // A repeated call for the same press does nothing, so the delegate is not told twice.
    if (!item || press_.isHighlighted()) return;
    auto cv = me();
    auto d = delegate();
    // A delegate without this method allows the highlight.
    if (d && !d->collectionViewShouldHighlightItemAtIndexPath(cv, *item).value_or(true)) return;
    press_.setHighlighted(true);
    if (auto cell = cellForItemAtIndexPath(*item)) cell->setHighlighted(true);
    if (d) d->collectionViewDidHighlightItemAtIndexPath(cv, *item);
}

void UICollectionView::endPress() {
    std::weak_ptr<UICollectionView> weak = weakSelf<UICollectionView>();
    press_.end([weak](const NSIndexPath& item) {
        auto cv = weak.lock();
        if (!cv) return;
        // The lookup may run a pending layout pass and may find no cell if the item has left the
        // screen; the delegate is told either way.
        if (auto cell = cv->cellForItemAtIndexPath(item)) cell->setHighlighted(false);
        if (auto d = cv->delegate()) d->collectionViewDidUnhighlightItemAtIndexPath(cv, item);
    });
}

void UICollectionView::selectByTouch(const NSIndexPath& item) {
    auto cv = me();
    auto d = delegate();
    // The callbacks capture locals by reference, so they are valid only during the touch call
    // below. Without a delegate they stay empty. A delegate that does not implement the
    // should-select method permits the selection.
    platform::ListSelection::Delegate told;
    if (d) {
        told.shouldSelect = [&](const NSIndexPath& i) {
            return d->collectionViewShouldSelectItemAtIndexPath(cv, i).value_or(true);
        };
        told.didSelect = [&](const NSIndexPath& i) { d->collectionViewDidSelectItemAtIndexPath(cv, i); };
        told.didDeselect = [&](const NSIndexPath& i) { d->collectionViewDidDeselectItemAtIndexPath(cv, i); };
    }
    selection_.touch(item, allowsMultipleSelection_, told);
}
