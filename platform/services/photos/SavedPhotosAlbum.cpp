/*
 * Saves a picture to the photo library and reports the outcome to a target. Permission is checked
 * first, then the JPEG encoding and the scripted result, and an asset is added only when all three
 * allow it. The report follows on a later main-queue turn.
 */
#include "platform/services/photos/SavedPhotosAlbum.h"

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/services/photos/ALAssetsLibrary.h"
#include "platform/services/photos/PhotoRecords.h"

void UIImageWriteToSavedPhotosAlbum(const UIImageRef& image, const std::shared_ptr<NSObject>& completionTarget,
                                    SEL completionSelector, void* contextInfo) {
    NSErrorPtr error;
    if (platform::photos::accessDenied()) {
        error = NSError::errorWithDomain(ALAssetsLibraryErrorDomain, ALAssetsLibraryAccessUserDeniedError,
                                         "User denied access");
    } else {
        // A null image leaves data empty and so ends in the write error below.
        auto data = image ? UIImageJPEGRepresentation(image, 0.9) : std::nullopt;
        if (!data || !platform::photos::detail::savesSucceed()) {
            error = NSError::errorWithDomain(ALAssetsLibraryErrorDomain, ALAssetsLibraryWriteFailedError,
                                             "Write failed");
        } else {
            platform::photos::Asset asset;
            asset.data = std::move(*data);
            asset.name = "saved.jpg";
            asset.date = NSDate::date();
            asset.scale = image->scale();
            platform::photos::detail::addSavedPhoto(std::move(asset));
        }
    }
    // Tested only after saving, so a caller without a target still gets its picture stored.
    if (!completionTarget || !completionSelector) return;
    auto outcome = std::make_shared<UIImageSavingOutcome>();
    outcome->image = image;
    outcome->error = error;
    outcome->contextInfo = contextInfo;
    // The block holds the target and the image until the selector has run.
    dispatch_async(dispatch_get_main_queue(), [completionTarget, completionSelector, outcome] {
        completionSelector.invoke(*completionTarget, Value(outcome));
    });
}
