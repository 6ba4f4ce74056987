#pragma once
// The multi-photo picker: presented with a maximum count, it lists the library's albums, then
// an album's photos in a grid; the user ticks up to the maximum and taps "完成" (the delegate
// gets the chosen pictures, upright, in the order ticked) or "取消" (the delegate hears of the
// cancel). Either way the picker dismisses itself afterwards. A pick scripted through
// PhotoLibrary.h (photos.pick) answers as soon as the picker shows, or at once when it shows
// already: the first N photos of the library, or a cancel.

#include <memory>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationController.h"

class MultiPhotoPickerController;

class MultiPhotoPickerDelegate {
public:
    virtual ~MultiPhotoPickerDelegate() = default;
    virtual void multiPhotoPickerDidFinishPickingImages(const std::shared_ptr<MultiPhotoPickerController>& picker,
                                                        const std::vector<UIImageRef>& images) = 0;
    virtual void multiPhotoPickerDidCancel(const std::shared_ptr<MultiPhotoPickerController>& picker) { (void)picker; }
};

class MultiPhotoPickerController : public UINavigationController {
public:
    // Builds the album list as the root screen.
    void init() override;

    long maximumNumberOfSelection() const { return maximum_; }
    void setMaximumNumberOfSelection(long maximum) { maximum_ = maximum; }
    std::shared_ptr<MultiPhotoPickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MultiPhotoPickerDelegate>& delegate) { delegate_ = delegate; }

    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The user's two ways out (also the grid's and album list's buttons).
    void finishWithImages(const std::vector<UIImageRef>& images);
    void cancel();
    // The scripted answer, when there is one.
    void answerScriptedPick();

private:
    long maximum_ = 9;
    bool answered_ = false;
    std::weak_ptr<MultiPhotoPickerDelegate> delegate_;
};
using MultiPhotoPickerControllerRef = std::shared_ptr<MultiPhotoPickerController>;
