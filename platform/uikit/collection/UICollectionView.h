/*
 * Declares the collection view and the two protocols it talks to. The data source has to answer
 * the item counts and the cells, while the remaining questions have default bodies. Control runs
 * both ways between view and layout: the view holds the layout by shared pointer, and the flow
 * layout reads the counts, the bounds and the delegate back from the view while it prepares. Cells
 * and supplementary views are made and reused through two separate registries. The selection lives
 * in selection_ as index paths, apart from the cells, and reaches the cells on screen through a
 * callback.
 */
#pragma once
// Collection views: items in sections placed by a layout object, with supplementary views
// (section headers and footers of the flow layout) and the questions of a data source and a
// delegate.
//
// Like tables, reloadData is lazy: at the next layout the view asks the number of sections and
// items, lets the layout prepare, takes the content size from it and shows the elements whose
// attributes meet the bounds (cellForItem and willDisplayCell for each new cell). Cells that
// leave the bounds get didEndDisplayingCell and go back to the reuse queue of their
// identifier. Scrolling asks the layout to prepare again only when
// shouldInvalidateLayoutForBoundsChange says so; at the end of a drag the layout may move the
// target offset.
//
// Selection by touch: highlight after kRowHighlightDelay or at the lift (shouldHighlight,
// didHighlight), the lift inside the item asks shouldSelect, deselects the others (didDeselect)
// unless several may be selected, selects and tells didSelect; a drag cancels. Programmatic
// selectItem / deselectItem call no delegate.
//
// Updates (insert/delete/reload of items and sections) apply at once, or when the block of
// performBatchUpdates has run; the data source's counts must agree (else logged, and the view
// reloads); the completion runs on the next turn of the run loop with finished = YES.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/base/NSIndexPath.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/collection/UICollectionViewLayout.h"
#include "platform/uikit/scroll/ListSelection.h"
#include "platform/uikit/scroll/ListUpdates.h"
#include "platform/uikit/scroll/ReusableViews.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/scroll/VisibleCells.h"

// Declared ahead of its definition because the protocols below take a shared pointer to the view
// in their signatures.
class UICollectionView;
using UICollectionViewRef = std::shared_ptr<UICollectionView>;
using UICollectionViewCellRef = std::shared_ptr<UICollectionViewCell>;
using UICollectionReusableViewRef = std::shared_ptr<UICollectionReusableView>;

using UICollectionViewScrollPosition = unsigned;
// The positions are bit flags in a plain unsigned, so one vertical and one horizontal position
// combine with |. Top | Left is 1 | 8 = 9, and both centred positions together are 2 | 16 = 18.
// None has no bit set.
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionNone = 0;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionTop = 1u << 0;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionCenteredVertically = 1u << 1;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionBottom = 1u << 2;
// The horizontal positions start at bit 3, clear of the vertical ones in bits 0 to 2, so a mask of
// 7 separates the vertical part of a combined value from the rest.
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionLeft = 1u << 3;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionCenteredHorizontally = 1u << 4;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionRight = 1u << 5;

// An implementer must supply the two pure virtual methods. The others can stay as they are, and
// their nullopt then tells the caller that the question was left open.
class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& collectionView,
                                                           NSInteger section) = 0;
    virtual UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                         const NSIndexPath& indexPath) = 0;
    // nullopt: not answered (1).
    virtual std::optional<NSInteger> numberOfSectionsInCollectionView(const UICollectionViewRef& collectionView) {
        (void)collectionView;
        // Distinct from an answer of 0, which is a real answer and means that there are no
        // sections.
        return std::nullopt;
    }
    // Two levels of absence: nullopt says that the method is not implemented, while an engaged
    // optional holding a null pointer is an answer without a view. A caller has to test both
    // before using the view.
    virtual std::optional<UICollectionReusableViewRef> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        const UICollectionViewRef& collectionView, const std::string& kind, const NSIndexPath& indexPath) {
        (void)collectionView, (void)kind, (void)indexPath;
        return std::nullopt;
    }
};

// Extends the scroll view's delegate, so a single object receives the scrolling calls as well as
// the calls about items.
class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    // The optional keeps "no opinion" apart from an explicit false, so a caller can apply its own
    // default when a delegate does not override this.
    virtual std::optional<bool> collectionViewShouldHighlightItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                             const NSIndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
        return std::nullopt;
    }
    // The notifications return nothing and have empty bodies, so a delegate overrides just those
    // it cares about.
    virtual void collectionViewDidHighlightItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                           const NSIndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
    }
    virtual void collectionViewDidUnhighlightItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                             const NSIndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
    }
    // Separate from the highlight question, so an item can be allowed to light up under the finger
    // and still refuse to be selected.
    virtual std::optional<bool> collectionViewShouldSelectItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                          const NSIndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
        return std::nullopt;
    }
    virtual void collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                        const NSIndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
    }
    virtual void collectionViewDidDeselectItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                          const NSIndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
    }
    virtual void collectionViewWillDisplayCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const UICollectionViewCellRef& cell,
                                                                 const NSIndexPath& indexPath) {
        (void)collectionView, (void)cell, (void)indexPath;
    }
    // The cell is handed over with its path because cellForItemAtIndexPath gives nullptr for an
    // item that is not visible.
    virtual void collectionViewDidEndDisplayingCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                      const UICollectionViewCellRef& cell,
                                                                      const NSIndexPath& indexPath) {
        (void)collectionView, (void)cell, (void)indexPath;
    }
};

// The flow layout's questions, asked of the collection view's delegate when it is one.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    // The flow layout asks this once per item in each prepareLayout, so the cost grows with the
    // number of items and the answer should be cheap to compute. With nullopt the layout's own
    // item size applies.
    virtual std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(
        const UICollectionViewRef& collectionView, const std::shared_ptr<UICollectionViewLayout>& layout,
        const NSIndexPath& indexPath) {
        (void)collectionView, (void)layout, (void)indexPath;
        return std::nullopt;
    }
    // Asked only for sections that have items; an empty section gets no inset at all. An answer
    // replaces all four sides of the layout's own inset, it is not added to it.
    virtual std::optional<UIEdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
        const UICollectionViewRef& collectionView, const std::shared_ptr<UICollectionViewLayout>& layout,
        NSInteger section) {
        (void)collectionView, (void)layout, (void)section;
        return std::nullopt;
    }
    // The gap between two neighbouring lines along the scrolling axis. It is not applied before
    // the first line or after the last one of a section.
    virtual std::optional<CGFloat> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
        const UICollectionViewRef& collectionView, const std::shared_ptr<UICollectionViewLayout>& layout,
        NSInteger section) {
        (void)collectionView, (void)layout, (void)section;
        return std::nullopt;
    }
    // A lower bound used to decide how many items fit on a line. The gap finally used is usually
    // wider, because the space left over is shared out between the items.
    virtual std::optional<CGFloat> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
        const UICollectionViewRef& collectionView, const std::shared_ptr<UICollectionViewLayout>& layout,
        NSInteger section) {
        (void)collectionView, (void)layout, (void)section;
        return std::nullopt;
    }
    // Just the length along the scrolling axis counts: the height when scrolling vertically, the
    // width otherwise. An answer of zero size suppresses the header even if the layout has a
    // header size of its own, whereas nullopt falls back to that size.
    virtual std::optional<CGSize> collectionViewLayoutReferenceSizeForHeaderInSection(
        const UICollectionViewRef& collectionView, const std::shared_ptr<UICollectionViewLayout>& layout,
        NSInteger section) {
        (void)collectionView, (void)layout, (void)section;
        return std::nullopt;
    }
    // Read in the same way as the header size. A section without items still gets its footer,
    // directly after its header.
    virtual std::optional<CGSize> collectionViewLayoutReferenceSizeForFooterInSection(
        const UICollectionViewRef& collectionView, const std::shared_ptr<UICollectionViewLayout>& layout,
        NSInteger section) {
        (void)collectionView, (void)layout, (void)section;
        return std::nullopt;
    }
};

// The selection callback below captures this, so an instance must stay at one address for its
// whole life and is meant to be held through UICollectionViewRef.
class UICollectionView : public UIScrollView {
public:
    UICollectionView();
    ~UICollectionView() override;
    void initWithFrameCollectionViewLayout(const CGRect& frame, const std::shared_ptr<UICollectionViewLayout>& layout);
    // A flow layout.
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    // The view does not keep its data source alive. The result is null once the owner has let it
    // go, so it has to be tested at each use.
    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource);
    // Typed as the collection view's own delegate protocol. This class has no field for it, unlike
    // the data source.
    std::shared_ptr<UICollectionViewDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);

    // Returns a reference to the member itself, which follows a later setCollectionViewLayout.
    // Copy the pointer to hold on to the layout of this moment.
    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(const std::shared_ptr<UICollectionViewLayout>& layout);
    void setCollectionViewLayout(const std::shared_ptr<UICollectionViewLayout>& layout, bool animated);
    UIViewRef backgroundView() const { return backgroundView_; }
    void setBackgroundView(const UIViewRef& view);

    // ---- Data ----
    void reloadData();
    void reloadSections(const std::vector<NSInteger>& sections);
    void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);
    void insertItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);
    void insertSections(const std::vector<NSInteger>& sections);
    void deleteSections(const std::vector<NSInteger>& sections);
    void performBatchUpdates(const std::function<void()>& updates, const std::function<void(bool)>& completion);
    // The flow layout calls this and numberOfItemsInSection from within prepareLayout, so neither
    // may depend on a finished layout.
    NSInteger numberOfSections();
    NSInteger numberOfItemsInSection(NSInteger section);

    // ---- Reuse ----
    void registerClassForCellWithReuseIdentifier(Class cellClass, const std::string& identifier);
    template <class T>
    void registerClassForCellWithReuseIdentifier(const std::string& identifier) {
        // The factory merely allocates the object. It runs none of the init methods, so the view
        // it returns still has to be initialised before use. T should be a cell type; the
        // conversion to UIView by itself does not enforce that.
        cells_.registerFactory(identifier, [] { return std::static_pointer_cast<UIView>(alloc<T>()); });
    }
    void registerNibForCellWithReuseIdentifier(const std::string& nibName, const std::string& identifier);
    void registerClassForSupplementaryViewOfKindWithReuseIdentifier(Class viewClass, const std::string& kind,
                                                                    const std::string& identifier);
    template <class T>
    void registerClassForSupplementaryViewOfKindWithReuseIdentifier(const std::string& kind,
                                                                    const std::string& identifier) {
        // Kind and identifier are joined into one key, so the same identifier can be registered
        // for headers and for footers without the two sharing a factory. With kind "A" and
        // identifier "title" the key is "A/title".
        supplementaries_.registerFactory(kind + "/" + identifier,
                                         [] { return std::static_pointer_cast<UIView>(alloc<T>()); });
    }
    void registerNibForSupplementaryViewOfKindWithReuseIdentifier(const std::string& nibName, const std::string& kind,
                                                                  const std::string& identifier);
    // Needs a registration (without one: logged, and a plain cell comes back).
    UICollectionViewCellRef dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                   const NSIndexPath& indexPath);
    // Kind and identifier both have to match the registration, because the two together form the
    // registry's key.
    UICollectionReusableViewRef dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                       const std::string& identifier,
                                                                       const NSIndexPath& indexPath);
    // Counts the cell registry alone; queued supplementary views are not included.
    std::size_t queuedCellCount() const { return cells_.queuedCount(); }

    // ---- Items on screen ----
    // nullptr when the item is not visible.
    UICollectionViewCellRef cellForItemAtIndexPath(const NSIndexPath& indexPath);
    std::vector<UICollectionViewCellRef> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleItems();
    // Optional because a point can lie in a gap, an inset or a header, where the layout has placed
    // no item.
    std::optional<NSIndexPath> indexPathForItemAtPoint(CGPoint point);
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCellRef& cell);
    UICollectionViewLayoutAttributesRef layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath);
    // The flow layout files a header or footer under item 0 of its section, so the header of
    // section 2 has the path with item 0 and section 2.
    UICollectionReusableViewRef supplementaryViewForElementKind(const std::string& kind, const NSIndexPath& indexPath);

    // ---- Selection ----
    void selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                               UICollectionViewScrollPosition scrollPosition);
    void deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);
    // Builds a new vector from the selection, so a caller can loop over the result and deselect
    // items as it goes without disturbing the loop.
    std::vector<NSIndexPath> indexPathsForSelectedItems() const {
        return {selection_.rows().begin(), selection_.rows().end()};
    }
    bool allowsSelection() const { return allowsSelection_; }
    // Stores the flag and nothing more: items that are already selected stay selected.
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    // Like allowsSelection, this changes no existing selection. Turning it off while three items
    // are selected leaves all three in selection_.
    void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }

    void scrollToItemAtIndexPath(const NSIndexPath& indexPath, UICollectionViewScrollPosition position, bool animated);

    void setBounds(const CGRect& bounds) override;
    // A new frame size is a new bounds size: the layout is asked as for setBounds.
    void setFrame(const CGRect& frame) override;
    void layoutSubviews() override;
    // The rows (the layout) decide the content size, not constraints.
    void contentSizeFromLayout(std::optional<CGFloat>, std::optional<CGFloat>) override {}
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;

protected:
    void contentOffsetChanged() override;
    CGPoint targetContentOffsetForDragEnd(CGPoint proposed, CGPoint velocity) override;

private:
    struct Shown {
        UICollectionReusableViewRef view;
        UICollectionViewLayoutAttributesRef attributes;
    };
    using SupplementaryKey = std::pair<std::string, NSIndexPath>;

    UICollectionViewRef me();
    void setupCollection();
    void ensureCounts();
    void loadCounts();
    // Being const, it cannot call ensureCounts. A caller that needs the current numbers has to
    // load them first.
    bool validItem(const NSIndexPath& indexPath) const;
    void layoutVisible();
    void retireCell(const NSIndexPath& indexPath, const UICollectionViewCellRef& cell);
    void dropVisibleViews();
    void record(platform::ListChanges::Kind kind, const std::vector<NSIndexPath>& items,
                const std::vector<NSInteger>& sections);
    void applyUpdates();
    void highlightPressedItem();
    void endPress();
    void selectByTouch(const NSIndexPath& indexPath);

    // Weak, because the data source is often the object that owns the view, and a strong pointer
    // back would keep both alive for ever.
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::shared_ptr<UICollectionViewLayout> layout_;
    UIViewRef backgroundView_;
    std::vector<NSInteger> counts_;
    // Starts as true, so a new view is due for its first load even if nobody calls reloadData.
    bool needsReload_ = true;
    bool layingOut_ = false;
    // A number rather than a flag, which leaves room for a batch started inside another one.
    int batchDepth_ = 0;
    platform::ListChanges pending_;
    platform::VisibleCells<UICollectionViewCell> visible_;
    // The kind has to be part of the key: in the flow layout the header and the footer of a
    // section carry the same index path, and with the path alone one would overwrite the other.
    std::map<SupplementaryKey, UICollectionReusableViewRef> supplementaryShown_;
    // Kept apart from the supplementary registry, so a cell and a header may use the same
    // identifier.
    platform::ReusableViewRegistry cells_;
    platform::ReusableViewRegistry supplementaries_;
    // Passes a change of selection on to the cell, if the item has one on screen; for other items
    // the state is held in selection_ alone. The callback uses visible_, so selection_ must stay
    // declared after it: members are destroyed in reverse order, and visible_ then outlives the
    // callback.
    platform::ListSelection selection_{[this](const NSIndexPath& item, bool on, bool) {
        if (auto cell = visible_.cellAt(item)) cell->setSelected(on);
    }};
    bool allowsSelection_ = true;
    // Single selection is the default; more than one selected item has to be asked for.
    bool allowsMultipleSelection_ = false;
    platform::ListPress press_;
};
