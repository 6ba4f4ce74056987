#pragma once
// Table views: a vertical list of sections of rows, with section headers and footers and an
// optional table header and footer view, asking a data source and a delegate.
//
// Questions: reloadData clears the selection at once and asks the rest lazily: at the next
// layout the table asks the number of sections, the rows of every section, then the heights
// (every row's height; or, where an estimate is given, the estimate now and the real height
// once the row is about to show, or once a scroll to a row would show it, so that the row rests
// where the scroll asked), the header and footer heights of every section, then for
// the visible part only the header and footer views and the cells (willDisplay for each new
// one). Cells that leave the visible part go back to the reuse queue of their identifier
// (didEndDisplaying); dequeuing one hands it out again after prepareForReuse.
//
// Heights: the delegate's answer, else rowHeight (44). UITableViewAutomaticDimension sizes the
// row to its cell's fitting height at the table's width. A header or footer without a height
// answer takes sectionHeaderHeight / sectionFooterHeight (22 plain, 18 grouped) when it has a
// title, or always in the grouped style; otherwise 0 (a view alone needs a height answer).
// A height or estimate that is no finite number counts as 0 (an estimate as none). Plain
// tables keep the header of the top section pinned.
//
// Selection by touch: a finger on a row highlights it after kRowHighlightDelay or at the lift
// (shouldHighlight, cell highlighted, didHighlight); a lift inside the row unhighlights it
// (didUnhighlight), asks willSelect, deselects the previous row (didDeselect) unless several
// may be selected, selects the cell and tells didSelect; a drag cancels. Programmatic
// selectRow / deselectRow call no delegate.
//
// Swipe to delete: a leftward swipe on a row shows its delete button when the data source has
// the commit capability, canEditRow does not refuse, and the row's editing style is Delete
// (the default); tapping the button commits the deletion; a tap elsewhere or a drag hides it.
//
// Updates: insert/delete/reload of rows and sections apply at once, or at the outermost
// endUpdates when inside beginUpdates. Deletions and reloads name rows before the update,
// insertions rows after it. The data source's counts must then agree with the update;
// otherwise the problem is logged and the table reloads. Row animations are accepted and
// applied without animation.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/base/NSIndexPath.h"
#include "platform/uikit/scroll/ListSelection.h"
#include "platform/uikit/scroll/ListUpdates.h"
#include "platform/uikit/scroll/ReusableViews.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/scroll/VisibleCells.h"
#include "platform/uikit/table/TableRows.h"
#include "platform/uikit/table/UITableViewCell.h"

class UITableView;
namespace platform {
class CellHeightCache;
}
using UITableViewRef = std::shared_ptr<UITableView>;

enum UITableViewStyle {
    UITableViewStylePlain,
    UITableViewStyleGrouped,
};

enum UITableViewScrollPosition {
    UITableViewScrollPositionNone,
    UITableViewScrollPositionTop,
    UITableViewScrollPositionMiddle,
    UITableViewScrollPositionBottom,
};

enum UITableViewRowAnimation {
    UITableViewRowAnimationFade,
    UITableViewRowAnimationRight,
    UITableViewRowAnimationLeft,
    UITableViewRowAnimationTop,
    UITableViewRowAnimationBottom,
    UITableViewRowAnimationNone,
    UITableViewRowAnimationMiddle,
    UITableViewRowAnimationAutomatic = 100,
};

inline constexpr CGFloat UITableViewAutomaticDimension = -1;

namespace platform {
// A leftward swipe this long shows the delete button.
inline constexpr CGFloat kSwipeToDeleteDistance = 30;
// The width of the section index bar.
inline constexpr CGFloat kSectionIndexWidth = 15;
}  // namespace platform

// A "which row" answer: nullopt = not answered; an inner nullopt = no row.
using UITableViewIndexPathAnswer = std::optional<std::optional<NSIndexPath>>;

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) = 0;
    virtual UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                              const NSIndexPath& indexPath) = 0;
    // nullopt: not answered (1).
    virtual std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) {
        (void)tableView;
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(const UITableViewRef& tableView,
                                                                        NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(const UITableViewRef& tableView,
                                                                        NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(const UITableViewRef& tableView) {
        (void)tableView;
        return std::nullopt;
    }
    // nullopt: not answered (the title's index).
    virtual std::optional<NSInteger> tableViewSectionForSectionIndexTitleAtIndex(const UITableViewRef& tableView,
                                                                                 const std::string& title,
                                                                                 NSInteger index) {
        (void)tableView, (void)title, (void)index;
        return std::nullopt;
    }
    // nullopt: not answered (YES).
    virtual std::optional<bool> tableViewCanEditRowAtIndexPath(const UITableViewRef& tableView,
                                                               const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    // The commit capability: true when the next member is implemented (swipe to delete needs it).
    virtual bool implementsCommitEditingStyle() const { return false; }
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef& tableView,
                                                              UITableViewCellEditingStyle editingStyle,
                                                              const NSIndexPath& indexPath) {
        (void)tableView, (void)editingStyle, (void)indexPath;
    }
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                    const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<CGFloat> tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                             const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                                     NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView,
                                                                     NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    // An answer of nullptr means no view (the title, if any, is shown).
    virtual std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                                     NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<UIViewRef> tableViewViewForFooterInSection(const UITableViewRef& tableView,
                                                                     NSInteger section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual void tableViewWillDisplayCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                           const UITableViewCellRef& cell,
                                                           const NSIndexPath& indexPath) {
        (void)tableView, (void)cell, (void)indexPath;
    }
    virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                const UITableViewCellRef& cell,
                                                                const NSIndexPath& indexPath) {
        (void)tableView, (void)cell, (void)indexPath;
    }
    virtual std::optional<bool> tableViewShouldHighlightRowAtIndexPath(const UITableViewRef& tableView,
                                                                       const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    virtual void tableViewDidHighlightRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
    virtual void tableViewDidUnhighlightRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
    // The row to select instead (an inner nullopt: none).
    virtual UITableViewIndexPathAnswer tableViewWillSelectRowAtIndexPath(const UITableViewRef& tableView,
                                                                         const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    virtual void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
    virtual void tableViewDidDeselectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
    // nullopt: not answered (Delete).
    virtual std::optional<UITableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(
        const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    // nullopt: not answered ("Delete").
    virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        const UITableViewRef& tableView, const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    virtual void tableViewWillBeginEditingRowAtIndexPath(const UITableViewRef& tableView,
                                                         const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
    virtual void tableViewDidEndEditingRowAtIndexPath(const UITableViewRef& tableView,
                                                      const std::optional<NSIndexPath>& indexPath) {
        (void)tableView, (void)indexPath;
    }
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(const UITableViewRef& tableView,
                                                                   const NSIndexPath& indexPath) {
        (void)tableView, (void)indexPath;
    }
};

class UITableView : public UIScrollView {
public:
    UITableView();
    ~UITableView() override;
    void initWithFrameStyle(const CGRect& frame, UITableViewStyle style);
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;
    UITableViewStyle style() const { return style_; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource);
    // The scroll view's delegate, when it is a table delegate.
    std::shared_ptr<UITableViewDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);

    // ---- Data ----
    void reloadData();
    void reloadSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void insertSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation animation);
    void beginUpdates();
    // With no change inside, asks the heights again.
    void endUpdates();
    NSInteger numberOfSections();
    NSInteger numberOfRowsInSection(NSInteger section);

    // ---- Reuse ----
    // A queued cell (after prepareForReuse), or a new one of the registered class or nib, or
    // nullptr.
    UITableViewCellRef dequeueReusableCellWithIdentifier(const std::string& identifier);
    // Needs a registration (without one: logged, and a default cell comes back); the cell is
    // sized to the row.
    UITableViewCellRef dequeueReusableCellWithIdentifier(const std::string& identifier, const NSIndexPath& indexPath);
    std::shared_ptr<UITableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(
        const std::string& identifier);
    void registerClassForCellReuseIdentifier(Class cellClass, const std::string& identifier);
    template <class T>
    void registerClassForCellReuseIdentifier(const std::string& identifier);
    void registerNibForCellReuseIdentifier(const std::string& nibName, const std::string& identifier);
    void registerClassForHeaderFooterViewReuseIdentifier(Class viewClass, const std::string& identifier);
    // Cells waiting in the reuse queues (tests).
    std::size_t queuedCellCount() const { return cells_.queuedCount(); }

    // ---- Rows on screen ----
    // nullptr when the row is not visible.
    UITableViewCellRef cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::vector<UITableViewCellRef> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCellRef& cell);
    std::vector<NSIndexPath> indexPathsForRowsInRect(const CGRect& rect);
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    CGRect rectForSection(NSInteger section);
    CGRect rectForHeaderInSection(NSInteger section);
    CGRect rectForFooterInSection(NSInteger section);
    UIViewRef headerViewForSection(NSInteger section);
    UIViewRef footerViewForSection(NSInteger section);

    // ---- Selection ----
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                              UITableViewScrollPosition scrollPosition);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    std::vector<NSIndexPath> indexPathsForSelectedRows() const;
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }

    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    // ---- Editing ----
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    void setEditing(bool editing, bool animated);
    // The row whose delete button shows, if any.
    std::optional<NSIndexPath> rowShowingDeleteConfirmation() const { return swipedRow_; }

    // ---- Look ----
    UIViewRef tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(const UIViewRef& view);
    UIViewRef tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(const UIViewRef& view);
    UIViewRef backgroundView() const { return backgroundView_; }
    void setBackgroundView(const UIViewRef& view);
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    UIColorRef separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const UIColorRef& color);
    UIEdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const UIEdgeInsets& insets);
    UIColorRef sectionIndexColor() const { return sectionIndexColor_; }
    void setSectionIndexColor(const UIColorRef& color) { sectionIndexColor_ = color; }
    UIColorRef sectionIndexBackgroundColor() const { return sectionIndexBackgroundColor_; }
    void setSectionIndexBackgroundColor(const UIColorRef& color) { sectionIndexBackgroundColor_ = color; }
    // The index titles as last asked (empty when there is no index).
    const std::vector<std::string>& sectionIndexTitles() const { return indexTitles_; }
    // A tap on the index title at this position: scrolls its section to the top.
    void selectSectionIndexTitleAtIndex(NSInteger index);
    void reloadSectionIndexTitles();

    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    CGFloat estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(CGFloat height);
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat height);
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat height);

    void layoutSubviews() override;
    // The rows (the layout) decide the content size, not constraints.
    void contentSizeFromLayout(std::optional<CGFloat>, std::optional<CGFloat>) override {}
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;

    // ---- Height cache (see CellHeightCache.h) ----
    using CellConfiguration = std::function<void(const UITableViewCellRef& cell)>;
    // The fitting height of the identifier's template cell configured for the row, cached by
    // index path until the table or the row reloads.
    CGFloat heightForCell(const std::string& identifier, const NSIndexPath& indexPath,
                          const CellConfiguration& configure);
    // Measured every time.
    CGFloat heightForCell(const std::string& identifier, const CellConfiguration& configure);
    // Cached under a key that names the content.
    CGFloat heightForCellByKey(const std::string& identifier, const std::string& key,
                               const CellConfiguration& configure);
    platform::CellHeightCache& heightCache();

    // Runs every time the data is reloaded (mapping nullptr) or rows change (where each row went).
    using DataChangeObserver = std::function<void(UITableView&, const platform::ListMapping* mapping)>;
    void addDataChangeObserver(const std::string& name, DataChangeObserver observer);

protected:
    void contentOffsetChanged() override;

private:
    struct HeightQuestions;
    struct Update;
    class IndexBar;

    void setupTable();
    UITableViewRef me();
    void ensureModel();
    void loadModel();
    CGFloat answerRowHeight(const NSIndexPath& indexPath, bool& automatic);
    void placeRows();
    void resolveVisibleHeights();
    // The content offset at which the row stands at that position (clamped to the content).
    CGFloat offsetShowingRow(const NSIndexPath& indexPath, UITableViewScrollPosition position);
    void layoutVisible();
    void layoutSectionViews(const CGRect& visible);
    void layoutTableHeaderAndFooter();
    void layoutIndexBar();
    UITableViewCellRef makeCell(const NSIndexPath& indexPath);
    void configureCell(const UITableViewCellRef& cell, const NSIndexPath& indexPath);
    void retireCell(const NSIndexPath& indexPath, const UITableViewCellRef& cell);
    void dropVisibleViews();
    void record(Update update);
    void applyUpdates();
    CGFloat contentHeight() const;
    void notifyDataChanged(const platform::ListMapping* mapping);
    std::optional<NSIndexPath> rowAtTouch(const std::shared_ptr<UITouch>& touch);
    void highlightPressedRow();
    void cancelPress();
    void hideDeleteConfirmation();
    void showDeleteConfirmation(const NSIndexPath& indexPath);
    void selectByTouch(const NSIndexPath& indexPath);

    UITableViewStyle style_ = UITableViewStylePlain;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    platform::TableRows rows_;
    bool needsReload_ = true;
    bool geometryDirty_ = true;
    int updateDepth_ = 0;
    std::vector<Update> pendingUpdates_;
    platform::VisibleCells<UITableViewCell> visible_;
    // Cells made while measuring self-sizing rows, waiting to be shown.
    std::map<NSIndexPath, UITableViewCellRef> measured_;
    std::map<NSInteger, UIViewRef> headerViews_;
    std::map<NSInteger, UIViewRef> footerViews_;
    platform::ReusableViewRegistry cells_;
    platform::ReusableViewRegistry headerFooters_;
    platform::ListSelection selection_{[this](const NSIndexPath& row, bool on, bool animated) {
        if (auto cell = visible_.cellAt(row)) cell->setSelected(on, animated);
    }};
    std::vector<std::pair<std::string, DataChangeObserver>> dataObservers_;
    std::unique_ptr<platform::CellHeightCache> heightCache_;

    UIViewRef tableHeaderView_;
    UIViewRef tableFooterView_;
    UIViewRef backgroundView_;
    std::shared_ptr<IndexBar> indexBar_;
    std::vector<std::string> indexTitles_;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyleSingleLine;
    UIColorRef separatorColor_;
    UIEdgeInsets separatorInset_{0, platform::kCellLeftMargin, 0, 0};
    UIColorRef sectionIndexColor_;
    UIColorRef sectionIndexBackgroundColor_;
    CGFloat rowHeight_ = platform::kTableDefaultRowHeight;
    CGFloat estimatedRowHeight_ = 0;
    CGFloat sectionHeaderHeight_ = 22;
    CGFloat sectionFooterHeight_ = 22;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;
    bool layingOut_ = false;

    // The finger on a row.
    platform::ListPress press_;
    CGPoint pressStart_{};
    std::optional<NSIndexPath> swipedRow_;
    bool swipeConsumed_ = false;
    bool hideSwipeOnLift_ = false;
};

template <class T>
void UITableView::registerClassForCellReuseIdentifier(const std::string& identifier) {
    cells_.registerFactory(identifier, [] { return std::static_pointer_cast<UIView>(alloc<T>()); });
}
