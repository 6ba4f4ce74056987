#pragma once
// Child screens side by side as pages under a segment bar of their titles: tapping a title
// scrolls to its page; swiping moves the bar's indicator with the finger and selects the page
// where the swipe comes to rest. A child is a child controller only while its page is on
// screen; the container keeps every child in `controllers` for its whole life.
//
// A subclass may give a page a header (makePageHeader, asked once per page with its first cell)
// laid across the page's top at the page's width, and keep room at the page's bottom
// (pageBottomInset) for a bar of its own; the child's view takes the rest, at every size the
// page's cell takes.

#include <memory>
#include <vector>

#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "ui/screens/KLBaseController.h"

class KLSegementControl;

// A page's cell: lays the page's header across its top and the page's view under it, down to
// the bottom inset, at every size the cell takes (a cell made at no size gets its size later).
// A page without header and inset is left as its view is.
class KLSegementPageCell : public UICollectionViewCell {
public:
    void setPage(const UIViewRef& header, const UIViewRef& page, CGFloat bottomInset);
    void layoutSubviews() override;

private:
    std::weak_ptr<UIView> header_;
    std::weak_ptr<UIView> page_;
    CGFloat bottomInset_ = 0;
};

// The pages' layout: one page the size of the collection view, no gaps, sideways.
class UISegementControllerLayout : public UICollectionViewFlowLayout {
public:
    void prepareLayout() override;
};

class KLSegementController : public KLBaseController, public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    static constexpr CGFloat kSegmentBarHeight = 45;

    void initWithControlles(const std::vector<UIViewControllerRef>& controllers);
    const std::vector<UIViewControllerRef>& controllers() const { return controllers_; }
    // Replaces the children, reloads the pages and rebuilds the titles.
    void setControllers(const std::vector<UIViewControllerRef>& controllers);
    // Each child's title, or its class name when it has none.
    void initSegements();

    long selectedIndex() const { return selectedIndex_; }
    // Stores the index; once the view exists the bar selects it and the pages show it at once.
    void setSelectedIndex(long index);
    // The child of the selected page, or none when the index lies outside the list.
    UIViewControllerRef displayController() const;

    virtual void segementChanged(const std::shared_ptr<KLSegementControl>& control);
    // Places the segment bar and the pages (viewDidLoad's last step): the bar on top of the
    // content, the pages under it.
    virtual void setAutoLayouts();
    // Called on every scroll of the pages with the fractional page index; empty here.
    virtual void scrollViewChanged(double index) { (void)index; }
    // The header of a page, or nullptr (here: none).
    virtual UIViewRef makePageHeader(long page) {
        (void)page;
        return nullptr;
    }
    // Points left free under a page's child; 0 here.
    virtual CGFloat pageBottomInset(long page) const {
        (void)page;
        return 0;
    }
    // The header a page was given (made with the page's first cell), or nullptr.
    UIViewRef headerOfPage(long page) const;

    const std::shared_ptr<KLSegementControl>& segementControl() const { return segementControl_; }
    const std::shared_ptr<UICollectionView>& controllerCollection() const { return controllerCollection_; }
    const UIViewRef& topLine() const { return topLine_; }
    bool isDragging() const { return isdraging_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& collectionView, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    void collectionViewDidEndDisplayingCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                              const UICollectionViewCellRef& cell,
                                                              const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;

protected:
    void scrollToSelected(bool animated, bool centred);

private:
    double pageWidth() const;
    void settleOnPage();

    std::vector<UIViewControllerRef> controllers_;
    // Per page: asked for a header yet, and the header (nullptr for none).
    std::vector<bool> headerAsked_;
    std::vector<UIViewRef> headers_;
    UIViewRef topLine_;
    bool isdraging_ = false;
    long selectedIndex_ = 0;
    std::shared_ptr<KLSegementControl> segementControl_;
    std::shared_ptr<UICollectionView> controllerCollection_;
};
using KLSegementControllerRef = std::shared_ptr<KLSegementController>;
