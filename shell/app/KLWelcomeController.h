#pragma once
// The welcome pages (storyboard "Welcome"): one full-screen image per page, paging sideways,
// with page dots, a skip button and an enter button that both go back to the root tabs.

#include <memory>

#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/controllers/UIViewController.h"

class UIButton;
class UIImageView;
class UIPageControl;

// A page: its image view fills the cell (reuse identifier "imageCell").
class KLWelcomeCollectionCell : public UICollectionViewCell {
public:
    void initWithFrame(const CGRect& frame) override;
    void layoutSubviews() override;
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

private:
    std::shared_ptr<UIImageView> imageView_;
};

class KLWelcomeController : public UIViewController, public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Back to the root tabs (the skip and enter buttons).
    void exit();

    long pageCount() const { return pageCount_; }
    const std::shared_ptr<UICollectionView>& welcomeCollection() const { return welcomeCollection_; }
    const std::shared_ptr<UIPageControl>& welcomePage() const { return welcomePage_; }
    const std::shared_ptr<UIButton>& skipButton() const { return skipButton_; }
    const std::shared_ptr<UIButton>& enterBtn() const { return enterBtn_; }

    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& collectionView, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;

    // The page a content offset shows: x over the width, truncated toward zero.
    static long pageForOffset(CGFloat x, CGFloat width);

private:
    void updatePage(const UIScrollViewRef& scrollView);

    std::shared_ptr<UIButton> enterBtn_;
    long pageCount_ = 0;
    std::shared_ptr<UICollectionView> welcomeCollection_;
    std::shared_ptr<UIPageControl> welcomePage_;
    std::shared_ptr<UIButton> skipButton_;
};
