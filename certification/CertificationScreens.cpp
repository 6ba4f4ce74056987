// Certification's side of core's certification entrances (KLCertificationScreens): the car
// pages come from their storyboards, as the car form's own setup expects; the photos and the
// fast form from their classes.

#include "certification/KLAuthenticationPhotoViewController.h"
#include "certification/KLFastVerifiedApproachController.h"
#include "core/util/KLCertificationScreens.h"
#include "core/util/ScreenOpening.h"
#include "platform/foundation/base/Hooks.h"

namespace {

std::shared_ptr<UIViewController> certificationScreen(KLCertificationScreens::Screen screen) {
    using Screen = KLCertificationScreens::Screen;
    switch (screen) {
        case Screen::CertifiedCar: return ScreenOpening::instantiateViewControllerWithIdentifier("KLPersonalHomePage", "CarInfoCertify");
        case Screen::CarInfoEditor: return ScreenOpening::instantiateViewControllerWithIdentifier("CarInfo", "carInfoEdit");
        case Screen::CarInfo: return ScreenOpening::instantiateInitialViewController("CarInfo");
        case Screen::Photos: return ScreenOpening::controllerOf<KLAuthenticationPhotoViewController>();
        case Screen::FastForm: return ScreenOpening::controllerOf<KLFastVerifiedApproachController>();
    }
    return nullptr;
}

[[maybe_unused]] const bool kCertificationScreensInstalled = platform::registerBootHook("CertificationScreens", 0, [] {
    KLCertificationScreens::install(certificationScreen);
});

}  // namespace
