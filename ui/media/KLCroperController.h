#pragma once
// The crop screen of the pick flow: the photo in the cropper at the picker's crop size, with
// cancel (back to the library or the camera), a quarter turn, and finish (the cropped image
// through the picker).

#include <memory>

#include "platform/uikit/controllers/UIViewController.h"
#include "ui/media/PelkImageCropper.h"

class KLImagePickerController;

class KLCroperController : public UIViewController {
public:
    const std::shared_ptr<PelkImageCropper>& editView() const { return editView_; }
    void setEditView(const std::shared_ptr<PelkImageCropper>& view) { editView_ = view; }
    const UIImageRef& image() const { return image_; }
    // Keeps the photo and, once the cropper exists, gives it to the cropper.
    void setImage(const UIImageRef& image);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void cancel();
    void rotate();
    void finish();

    std::shared_ptr<KLImagePickerController> hostController() const;

private:
    std::shared_ptr<PelkImageCropper> editView_;
    UIImageRef image_;
    CGSize appliedCropSize_ = CGSizeZero;
    CGRect appliedBounds_ = CGRectZero;
};
using KLCroperControllerRef = std::shared_ptr<KLCroperController>;
