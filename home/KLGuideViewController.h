#pragma once
// The guide pictures (storyboard "GuideView"): a few full-width pictures swiped page by page,
// with page dots and a confirm button, shown as an in-window overlay. The type picks the set:
// 0 "guide_1…4", 1 the app guide "app_guide_1…5", any other the intercity passenger guide
// "inter_city_passenger_guide_1…3". The type is set after the view has loaded (loading empties
// the pages).

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "ui/screens/KLBaseController.h"

class UIButton;
class UIImageView;
class UILabel;
class UIPageControl;

class KLGuidePageData : public NSObject {
public:
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::string imageName;  // a picture of the app's resources
};

// A page (reuse identifier "pageCell"): the picture (aspect fill) with a title and a message.
class KLGuideCollectionCell : public UICollectionViewCell {
public:
    void initWithFrame(const CGRect& frame) override;
    void layoutSubviews() override;
    void configWithPageData(const std::shared_ptr<KLGuidePageData>& data);
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<KLGuidePageData>& pageData() const { return pageData_; }

private:
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::shared_ptr<KLGuidePageData> pageData_;
};

class KLGuideViewDelegate {
public:
    virtual ~KLGuideViewDelegate() = default;
    virtual void doConfirm() {}
};

class KLGuideViewController : public KLBaseController, public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    NSInteger appGuideType() const { return appGuideType_; }
    // The type's pictures, from the first page.
    void setAppGuideType(NSInteger type);
    const std::vector<std::shared_ptr<KLGuidePageData>>& pageDataArr() const { return pageDataArr_; }
    // Tells the delegate (if any), then closes the overlay.
    void doConfirm();
    void setDelegate(const std::shared_ptr<KLGuideViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<UIPageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<UIButton>& confirmBtn() const { return confirmBtn_; }

    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& collectionView, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;

private:
    std::vector<std::shared_ptr<KLGuidePageData>> pageDataArr_;
    std::shared_ptr<UICollectionView> collectionView_;
    std::shared_ptr<UIPageControl> pageControl_;
    std::shared_ptr<UIView> line_;
    std::shared_ptr<UIButton> confirmBtn_;
    std::weak_ptr<KLGuideViewDelegate> delegate_;
    NSInteger appGuideType_ = 0;
};
