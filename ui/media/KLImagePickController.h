#pragma once
// The chosen photos of a post: up to six in a grid of four a row, an add cell after them while
// fewer than six, a hint while none; a photo opens the full-screen pager with a delete button,
// the add cell the multi-photo picker. The host embeds it as a child screen and hears of every
// change.

#include <memory>
#include <vector>

#include "platform/services/photos/MultiPhotoPickerController.h"
#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/media/KLPhotoPreviewController.h"
#include "ui/screens/KLBaseController.h"

class KLImagePickDelegate {
public:
    virtual ~KLImagePickDelegate() = default;
    virtual void imagesChanged() {}
};

class KLImagePickController : public KLBaseController,
                              public UICollectionViewDataSource,
                              public UICollectionViewDelegate,
                              public MultiPhotoPickerDelegate {
public:
    static constexpr const char* kCellIdentifier = "KLImagePickController_UICollectionViewCell_ID";
    static constexpr long kMaximumPhotos = 6;

    void init() override;
    void viewDidLoad() override;

    std::vector<UIImageRef> selectedImages() const { return *images_; }
    // Replaces the list (the grid is not reloaded).
    void setSelectedImages(const std::vector<UIImageRef>& images);
    bool onlyShowing() const { return onlyShowing_; }
    void setOnlyShowing(bool on) { onlyShowing_ = on; }
    std::shared_ptr<KLImagePickDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLImagePickDelegate>& delegate) { delegate_ = delegate; }
    static CGFloat itemWidth();
    CGFloat suggestHeight() const;

    // The add cell's and a photo's actions.
    void openPicker();
    void reviewPhoto(long index);

    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& view, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view, const NSIndexPath& path) override;
    void multiPhotoPickerDidFinishPickingImages(const std::shared_ptr<MultiPhotoPickerController>& picker,
                                                const std::vector<UIImageRef>& images) override;

    const UICollectionViewRef& collectionView() const { return collection_; }
    const std::shared_ptr<UILabel>& hintLabel() const { return hint_; }

private:
    void changed();
    void refreshHint();

    KLPhotoList images_ = std::make_shared<std::vector<UIImageRef>>();
    bool onlyShowing_ = false;
    std::weak_ptr<KLImagePickDelegate> delegate_;
    UICollectionViewRef collection_;
    std::shared_ptr<UILabel> hint_;
};
using KLImagePickControllerRef = std::shared_ptr<KLImagePickController>;
