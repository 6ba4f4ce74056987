#pragma once
// The one-photo pick and crop flow. A caller instantiates the storyboard "PhotoPicker" (the
// photo library) or "CameraPicker" (the camera), sets the crop size, the delegate and, for the
// front camera, prefferCamera 2, and presents it; the picker hands the cropped image to its
// delegate and dismisses itself. Cancels from the library or the camera close it silently.

#include <memory>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationController.h"

class KLImagePickerController;

class KLImagePickerDelegate {
public:
    virtual ~KLImagePickerDelegate() = default;
    virtual void imagePickerCancelled(const std::shared_ptr<KLImagePickerController>& picker) { (void)picker; }
    virtual void imagePickerFinished(const std::shared_ptr<KLImagePickerController>& picker, const UIImageRef& image) {
        (void)picker, (void)image;
    }
};

class KLImagePickerController : public UINavigationController {
public:
    // The storyboards that make this flow: from the photo library, from the camera.
    static constexpr const char* kPhotoStoryboard = "PhotoPicker";
    static constexpr const char* kCameraStoryboard = "CameraPicker";
    std::shared_ptr<KLImagePickerDelegate> pickerDelegate() const { return pickerDelegate_.lock(); }
    void setPickerDelegate(const std::shared_ptr<KLImagePickerDelegate>& delegate) { pickerDelegate_ = delegate; }
    // Points; zero until the caller sets it (no guide, no crop).
    CGSize cropSize() const { return cropSize_; }
    void setCropSize(CGSize size) { cropSize_ = size; }
    // The camera position to prefer (1 back, 2 front); 0 or less: the default camera.
    long prefferCamera() const { return prefferCamera_; }
    void setPrefferCamera(long position) { prefferCamera_ = position; }

    // Tells the delegate (if any), then dismisses itself, animated, in every case.
    void finishPicker(const UIImageRef& image);
    // Tells the delegate; does not dismiss.
    void cancelPicker();

private:
    std::weak_ptr<KLImagePickerDelegate> pickerDelegate_;
    CGSize cropSize_ = CGSizeZero;
    long prefferCamera_ = 0;
};
using KLImagePickerControllerRef = std::shared_ptr<KLImagePickerController>;
