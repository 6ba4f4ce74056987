#pragma once
// The full-screen photo pager: photos in memory, or URLs with placeholders, under a black
// translucent top bar with the page number, a back button and one action ("删除" in delete
// mode 0, "保存" in save mode 1, none otherwise) whose effect the opener supplies. The
// controller never closes itself: its blocks do.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/screens/KLBaseController.h"

class KLPhotoPreviewController;
using KLPhotoPreviewControllerRef = std::shared_ptr<KLPhotoPreviewController>;
// A list of photos shared with the opener (the chosen-photos grid shares its own).
using KLPhotoList = std::shared_ptr<std::vector<UIImageRef>>;

class KLPhotoPreviewController : public KLBaseController, public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "KLPhotoPreviewController_UICollectionViewCell_ID";
    using RightButtonClick = std::function<void(const KLPhotoPreviewControllerRef& controller, long index)>;
    using BackButtonClick = std::function<void(const KLPhotoPreviewControllerRef& controller)>;

    const KLPhotoList& photos() const { return photos_; }
    void setPhotos(const KLPhotoList& photos) { photos_ = photos; }
    const std::vector<std::string>& urls() const { return urls_; }
    void setUrls(std::vector<std::string> urls) { urls_ = std::move(urls); }
    const std::vector<UIImageRef>& placeHolderPhotos() const { return placeHolderPhotos_; }
    void setPlaceHolderPhotos(std::vector<UIImageRef> photos) { placeHolderPhotos_ = std::move(photos); }
    long type() const { return type_; }
    void setType(long type) { type_ = type; }
    long currentIndex() const { return currentIndex_; }
    // Builds the views when they do not exist yet, scrolls to the page and updates the label.
    void setCurrentIndex(long index);
    void setRightButtonClick(RightButtonClick block) { rightButtonClick_ = std::move(block); }
    void setBackButtonClick(BackButtonClick block) { backButtonClick_ = std::move(block); }

    // A new list (a shorter one moves back from past its end).
    void reloadWithPhotos(const KLPhotoList& photos);
    // The page's image and image view while the page is on screen, else nothing.
    UIImageRef imageAtIndex(long index);
    std::shared_ptr<UIImageView> imageViewAtIndex(long index);

    void select();
    void back();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& view, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view, const NSIndexPath& path) override;
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;

    long pageCount() const;
    const UICollectionViewRef& pager() const { return pager_; }
    const UIViewRef& topBar() const { return topBar_; }
    const std::shared_ptr<UIButton>& backButton() const { return backButton_; }
    const std::shared_ptr<UIButton>& actionButton() const { return actionButton_; }
    const std::shared_ptr<UILabel>& indexLabel() const { return indexLabel_; }

private:
    void buildTopBar();
    void refreshIndexLabel();
    void pageTapped();

    KLPhotoList photos_;
    std::vector<std::string> urls_;
    std::vector<UIImageRef> placeHolderPhotos_;
    long currentIndex_ = 0;
    long type_ = 0;
    RightButtonClick rightButtonClick_;
    BackButtonClick backButtonClick_;
    UICollectionViewRef pager_;
    UIViewRef topBar_;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIButton> actionButton_;
    std::shared_ptr<UILabel> indexLabel_;
    // The stack's bar as the pager found it: it leaves it so.
    bool navigationBarWasHidden_ = true;
};
