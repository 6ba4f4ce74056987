#pragma once
// The photo-library screen of the pick flow ("PhotoPicker"): a strip of the library's albums on
// top (the one listed last first and selected), the chosen album's photos below in four
// columns grouped by the day taken, newest first, each day's header pinned while its photos
// scroll. A photo goes to the crop screen at full resolution (segue "edit").

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/photos/ALAssetsLibrary.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controllers/UIViewController.h"

class KLAlbumCell : public UICollectionViewCell {
public:
    void initWithFrame(const CGRect& frame) override;
    void setSelected(bool selected) override;
    void layoutSubviews() override;
    const std::shared_ptr<UIImageView>& coverImage() const { return coverImage_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

private:
    void applyStyle(bool selected);
    std::shared_ptr<UIImageView> coverImage_;
    std::shared_ptr<UILabel> titleLabel_;
};

class KLPhotoCell : public UICollectionViewCell {
public:
    void initWithFrame(const CGRect& frame) override;
    const std::shared_ptr<UIImageView>& thumbImage() const { return thumbImage_; }

private:
    std::shared_ptr<UIImageView> thumbImage_;
};

class KLPhotoHeaderView : public UICollectionReusableView {
public:
    void initWithFrame(const CGRect& frame) override;
    const std::shared_ptr<UILabel>& headerLabel() const { return headerLabel_; }

private:
    std::shared_ptr<UILabel> headerLabel_;
};

// Square albums in one row, as tall as the strip, 5 points apart.
class KLAlbumLayout : public UICollectionViewLayout {
public:
    void prepareLayout() override;
    CGSize collectionViewContentSize() override;
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override;
    UICollectionViewLayoutAttributesRef layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) override;
    bool shouldInvalidateLayoutForBoundsChange(const CGRect&) override { return true; }
    CGFloat albumSize() const { return albumSize_; }

private:
    CGFloat albumSize_ = 0;
};

// Four photos a row under 30-point day headers that stick to the top.
class KLPhotoLayout : public UICollectionViewFlowLayout {
public:
    void prepareLayout() override;
    std::vector<UICollectionViewLayoutAttributesRef> layoutAttributesForElementsInRect(const CGRect& rect) override;
    bool shouldInvalidateLayoutForBoundsChange(const CGRect&) override { return true; }
    // From the section's header origin to the bottom-right corner of its last item.
    CGRect sectionRect(NSInteger section);

private:
    void pin(const UICollectionViewLayoutAttributesRef& header, CGFloat offsetY);
};

class KLPhotoController : public UIViewController, public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    const UICollectionViewRef& albumCollection() const { return albumCollection_; }
    void setAlbumCollection(const UICollectionViewRef& view) { albumCollection_ = view; }
    const UICollectionViewRef& photoCollection() const { return photoCollection_; }
    void setPhotoCollection(const UICollectionViewRef& view) { photoCollection_ = view; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void prepareForSegue(const std::shared_ptr<UIStoryboardSegue>& segue, const std::shared_ptr<NSObject>& sender) override;

    void cancel();
    void loadGroup(long index);

    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& view, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view, const NSIndexPath& path) override;
    std::optional<NSInteger> numberOfSectionsInCollectionView(const UICollectionViewRef& view) override;
    std::optional<UICollectionReusableViewRef> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        const UICollectionViewRef& view, const std::string& kind, const NSIndexPath& path) override;
    void collectionViewDidSelectItemAtIndexPath(const UICollectionViewRef& view, const NSIndexPath& path) override;

    const std::vector<ALAssetsGroupRef>& groups() const { return groups_; }
    // The day keys ("yyyyMMdd"), newest first: the grid's sections.
    std::vector<std::string> dayKeys() const;
    const std::map<std::string, std::vector<ALAssetRef>>& groupedPhotos() const { return groupedPhotos_; }
    const ALAssetRef& selectedAsset() const { return selectedAsset_; }

private:
    ALAssetsLibraryRef assetsLib_;
    std::vector<ALAssetsGroupRef> groups_;
    std::map<std::string, std::vector<ALAssetRef>> groupedPhotos_;
    ALAssetRef selectedAsset_;
    UICollectionViewRef albumCollection_;
    UICollectionViewRef photoCollection_;
};
using KLPhotoControllerRef = std::shared_ptr<KLPhotoController>;
