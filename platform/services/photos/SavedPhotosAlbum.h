#pragma once
// Saving a picture to the phone's saved-photos album.
//
// UIImageWriteToSavedPhotosAlbum adds the image (as JPEG, upright) to the library's
// saved-photos album (made, named "相机胶卷", when the library has none) and later, on a
// main-queue turn after the call, sends the target's completion selector
// image:didFinishSavingWithError:contextInfo: with the image, nil or an error, and the context.
// The error is ALAssetsLibraryAccessUserDeniedError while photo access is denied, and
// ALAssetsLibraryWriteFailedError while a failure is scripted or the image cannot be encoded;
// nothing is added then. A null target or selector saves without telling anybody.
//
// The selector is made from a member taking the three arguments:
//   UIImageSavedSelector(&Screen::imageDidFinishSavingWithErrorContextInfo)
//
// Driver hook (DriverHooks.h), registered at boot:
//   photos.save ok|fail    the saves from now on succeed or fail (resetAllSingletons: ok)

#include <memory>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"
#include "platform/graphics/UIImage.h"

inline constexpr long ALAssetsLibraryWriteFailedError = -3304;

// What the completion selector receives, packed into its one argument.
class UIImageSavingOutcome : public NSObject {
public:
    UIImageRef image;
    NSErrorPtr error;
    void* contextInfo = nullptr;
};

template <class T>
    requires std::is_base_of_v<NSObject, T>
SEL UIImageSavedSelector(void (T::*method)(const UIImageRef&, const NSErrorPtr&, void*)) {
    return SEL("image:didFinishSavingWithError:contextInfo:", [method](NSObject& target, const Value& argument) {
        auto* object = dynamic_cast<T*>(&target);
        auto outcome = argument.object<UIImageSavingOutcome>();
        if (!object || !outcome) return false;
        (object->*method)(outcome->image, outcome->error, outcome->contextInfo);
        return true;
    });
}

void UIImageWriteToSavedPhotosAlbum(const UIImageRef& image, const std::shared_ptr<NSObject>& completionTarget,
                                    SEL completionSelector, void* contextInfo);
