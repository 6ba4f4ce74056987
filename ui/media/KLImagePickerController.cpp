/*
 * Reports the end of the pick flow to a weakly held delegate.
 */
#include "ui/media/KLImagePickerController.h"

#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(KLImagePickerController) {}

void KLImagePickerController::finishPicker(const UIImageRef& image) {
    // Held so the picker outlives a delegate that lets go of it.
    auto keep = self<KLImagePickerController>();
    if (auto d = pickerDelegate()) d->imagePickerFinished(keep, image);
    dismissViewControllerAnimated(true);
}

void KLImagePickerController::cancelPicker() {
    if (auto d = pickerDelegate()) d->imagePickerCancelled(self<KLImagePickerController>());
}
