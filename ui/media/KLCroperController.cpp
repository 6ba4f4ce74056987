/*
 * Connects the cropper view to the picker that hosts this screen. The photo may arrive before or
 * after the view loads, and the crop size is applied once layout has given the cropper its bounds.
 * Finishing hands the cropped image to the host, while cancelling only steps back one screen.
 */
#include "ui/media/KLCroperController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "ui/media/KLImagePickerController.h"

KELO_CLASS(KLCroperController) {}

std::shared_ptr<KLImagePickerController> KLCroperController::hostController() const {
    return std::dynamic_pointer_cast<KLImagePickerController>(navigationController());
}

void KLCroperController::setImage(const UIImageRef& image) {
    image_ = image;
    // Before the view has loaded there may be no cropper yet; the photo then waits in image_ until
    // viewDidLoad passes it on.
    if (editView_) editView_->setInputImage(image);
}

void KLCroperController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (image_ && editView_) editView_->setInputImage(image_);
}

void KLCroperController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    auto host = hostController();
    if (!host || !editView_) return;
    const CGSize size = host->cropSize();
    if (size.width == 0 && size.height == 0) return;
    // Layout passes that change nothing leave the user's zoom and position alone.
    if (size == appliedCropSize_ && editView_->bounds() == appliedBounds_) return;
    // Both values are remembered because either one can change alone: new bounds with the same
    // crop size must still reach the cropper.
    appliedCropSize_ = size;
    appliedBounds_ = editView_->bounds();
    editView_->setCropSize(size);
}

void KLCroperController::cancel() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLCroperController::rotate() {
    if (editView_) editView_->actionRotate();
}

void KLCroperController::finish() {
    if (!editView_) return;
    auto cropped = editView_->getCroppedImage();
    if (auto host = hostController()) host->finishPicker(cropped);
}
