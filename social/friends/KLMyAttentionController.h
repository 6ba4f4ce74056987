#pragma once
// The passengers the driver follows (storyboard "BookDriver", scene "KLMyAttention"; title
// "我的关注"), pushed by the followed-orders list and the driver's order screen: a grid of three
// avatars with nick names a row, from "/BookingDriver/getWatchedPassengers" (the whole list in
// one reply). A tap opens the passenger's profile page, which may tell back that the passenger
// leaves the list. "编辑" lets the driver select several passengers and stop following them in
// one "/BookingDriver/removeWatchedPassenger" (their cids joined by ";").
//
// Navigation states: 0 normal (back arrow; "编辑" while the list is not empty), 1 editing with
// nothing selected ("取消", "删除" disabled), 2 editing with a selection ("删除" enabled). An
// empty list shows "还没有关注任何人哦" with the link "关注规则说明" in place of the grid; the same
// follow-rules page is linked under a grid that has passengers. A failed load shows nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "profile/pages/KLUserProfileCheckController.h"
#include "ui/screens/KLBaseController.h"

class KLBookOrderWatermarkView;
class UIButton;

class KLMyAttentionController : public KLBaseController,
                                public UICollectionViewDataSource,
                                public UICollectionViewDelegateFlowLayout,
                                public KLUserProfileCheckControllerDelegate {
public:
    static constexpr const char* kStoryboardName = "BookDriver";
    static constexpr const char* kIdentifier = "KLMyAttention";
    static constexpr const char* kEditNotification = "rightEditBtnClick";
    static constexpr const char* kFollowRulesPath = "/static/h5/zhuanche/follow/";
    static constexpr CGFloat kRulesButtonHeight = 45;

    using Item = std::shared_ptr<Json>;

    ~KLMyAttentionController() override;

    void viewDidLoad() override;

    // 0 normal, 1 editing with nothing selected, 2 editing with a selection.
    long navState() const { return navState_; }
    void setNavState(long state);

    void editClick();
    void cancelEditClick();
    void deleteClick();
    void attentionBtnClick(const std::shared_ptr<NSObject>& sender);
    void waterBtnClick();
    // An index outside the list changes nothing.
    void removePassangerFromListByIndex(std::int32_t index) override;

    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& collectionView, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                 const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef& collectionView, const NSIndexPath& indexPath) override;
    std::optional<CGSize> collectionViewLayoutSizeForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                     const std::shared_ptr<UICollectionViewLayout>& layout,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<UIEdgeInsets> collectionViewLayoutInsetForSectionAtIndex(const UICollectionViewRef& collectionView,
                                                                           const std::shared_ptr<UICollectionViewLayout>& layout,
                                                                           NSInteger section) override;
    std::optional<CGFloat> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
        const UICollectionViewRef& collectionView, const std::shared_ptr<UICollectionViewLayout>& layout,
        NSInteger section) override;
    std::optional<CGFloat> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
        const UICollectionViewRef& collectionView, const std::shared_ptr<UICollectionViewLayout>& layout,
        NSInteger section) override;

    const std::vector<Item>& passengers() const { return passengers_; }
    const std::vector<Item>& selection() const { return selection_; }
    const UICollectionViewRef& collectionView() const { return collectionView_; }
    const std::shared_ptr<UIButton>& attentionBtn() const { return attentionBtn_; }
    // The grid's distance from the content's bottom: 45 under a list, 0 while empty.
    CGFloat bottomDistance() const { return bottomDistance_; }
    // The empty view while it is shown, else nullptr.
    std::shared_ptr<KLBookOrderWatermarkView> shownEmptyView() const;

private:
    void loadPassengers();
    void updateEmptyView();
    void setBottomDistance(CGFloat distance);
    void flipVisibleCells(bool editing);
    void pushFollowRules();

    long navState_ = 0;
    std::vector<Item> passengers_;
    std::vector<Item> selection_;
    UICollectionViewRef collectionView_;
    std::shared_ptr<UIButton> attentionBtn_;
    std::shared_ptr<KLBookOrderWatermarkView> emptyView_;
    CGFloat bottomDistance_ = kRulesButtonHeight;
    std::shared_ptr<NSObject> editObserver_;
};
