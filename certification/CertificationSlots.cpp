/*
 * Paints the three photo slots in one of two ways. showStored works from the stored record: it
 * reads the overall state and the three photo states once, then settles the car photo, the vehicle
 * licence and the driver licence in turn, deciding the lock before the picture and status.
 * showSubmitted works from the record it is given and puts each slot on passed or under review.
 * Both only read the record; their results go to the slot views, the navigation button and the
 * banner.
 */
#include "certification/CertificationSlots.h"

#include "certification/KLAuthenticationPhotoViewController.h"
#include "certification/KLVerifiedBtn.h"
#include "core/model/CarPhotoInfoEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/ReplacePhotoEntity.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"

namespace CertificationSlots {

void showStored(KLAuthenticationPhotoViewController& screen) {
    // The record is dereferenced straight away, so the screen must have one by the time this runs.
    auto driver = screen.driverInfo();
    const std::int32_t a = screen.overallState();
    const std::int32_t v = DriverEntity::photoStateOf(driver->haveLicensePhoto);
    const std::int32_t d = DriverEntity::photoStateOf(driver->haveDriveLicensePhoto);
    const std::int32_t c = DriverEntity::photoStateOf(driver->havaCarPhoto);
    // A photo "under review" that has no URL was never sent: it shows the application's state.
    auto shown = [a](std::int32_t state, const std::string& url) { return state == 1 && url.empty() ? a : state; };
    const auto& carPhotoView = screen.carPhotoView();
    const auto& drivingLicenseView = screen.drivingLicenseView();
    const auto& driverLicenseView = screen.driverLicenseView();

    if (const auto& button = screen.rightNavBtn()) button->setHidden(a == KLDriverVerified);

    carPhotoView->setUserInteractionEnabled(true);
    auto replacement = screen.carPhotoInfos();
    // With a replacement in state 1 that has a URL, the slot shows that picture and state 1. In
    // state 2, or without a URL, the slot falls back to the certified photo.
    if (c == KLPhotoPassed && replacement && !replacement->carPhotoUrl.empty() && replacement->carPhotoState != 2) {
        carPhotoView->setStatusPhotoUrlExampleImageNameMessageIsReplace(replacement->carPhotoState, replacement->carPhotoUrl,
                                                                        "examples_car", driver->carPhotoInfo, true);
    } else {
        // Example: c is 1, the URL is empty and a is 0, so the slot gets 0. With a URL it gets 1.
        carPhotoView->setStatusPhotoUrlExampleImageNameMessageIsReplace(shown(c, driver->carPhotoUrl), driver->carPhotoUrl,
                                                                        "examples_car", driver->carPhotoInfo, false);
    }

    // "Under review" locks only together with a URL. Without one nothing was sent, so the slot
    // must stay tappable unless the overall state locks it.
    const bool vehicleLocked =
        v == KLPhotoPassed || a == KLDriverVerifying || (v == KLPhotoReviewing && !driver->licensePhotoUrl.empty());
    drivingLicenseView->setUserInteractionEnabled(!vehicleLocked);
    if (vehicleLocked) {
        drivingLicenseView->mainImageView()->setImage(UIImage::imageNamed(kLockedVehiclePlaceholder));
        drivingLicenseView->setStatusWithMessageIsCover(v, "", false);
    } else {
        drivingLicenseView->setStatusPhotoUrlExampleImageNameMessageIsReplace(
            shown(v, driver->licensePhotoUrl), driver->licensePhotoUrl, "examples_driving", driver->licensePhotoInfo, false);
    }

    // A passed licence is locked only while rep_driver_lic_enable is 0; at 1 it opens for a new
    // photo. An overall review locks the slot whatever d is.
    const bool driverLocked = a == KLDriverVerifying || (d == KLPhotoReviewing && !driver->driveLicensePhotoUrl.empty()) ||
                              (d == KLPhotoPassed && driver->rep_driver_lic_enable == 0);
    driverLicenseView->setUserInteractionEnabled(!driverLocked);
    if (driverLocked) {
        driverLicenseView->mainImageView()->setImage(UIImage::imageNamed(KLAuthenticationPhotoView::kExpiringPlaceholder));
        const auto& rep = driver->rep_driver_lic;
        // The flag is tested again because a licence under review with a URL is locked at any flag
        // value. With the flag at 1 it must show d, not the replacement.
        if (a == KLDriverVerified && rep && !rep->photo_url.empty() && driver->rep_driver_lic_enable == 0) {
            driverLicenseView->setStatusWithMessageIsCover(rep->photo_state, "", true);
            driverLicenseView->setUploaded(true);
        } else {
            driverLicenseView->setStatusWithMessageIsCover(d, "", false);
        }
    } else if (a == KLDriverVerified && driver->rep_driver_lic_enable == 1) {
        // Reached, for example, with d passed and the flag at 1. The empty URL keeps the old
        // licence picture from being handed to the slot.
        driverLicenseView->setStatusPhotoUrlExampleImageNameMessageIsReplace(KLPhotoExpiring, "", "examples_drive",
                                                                             driver->driverLicensePhotoInfo, true);
    } else {
        driverLicenseView->setStatusPhotoUrlExampleImageNameMessageIsReplace(shown(d, driver->driveLicensePhotoUrl),
                                                                             driver->driveLicensePhotoUrl, "examples_drive",
                                                                             driver->driverLicensePhotoInfo, false);
    }
}

void showSubmitted(KLAuthenticationPhotoViewController& screen, const DriverEntity& driver) {
    // Every state other than passed becomes under review, so a photo stored as 0 shows as under
    // review too.
    auto shown = [](const std::string& stored) {
        return DriverEntity::photoStateOf(stored) == KLPhotoPassed ? KLPhotoPassed : KLPhotoReviewing;
    };
    const auto& drivingLicenseView = screen.drivingLicenseView();
    const auto& driverLicenseView = screen.driverLicenseView();
    // Only the status changes here; the car photo keeps its picture and stays as tappable as it
    // was.
    screen.carPhotoView()->setStatusWithMessageIsCover(shown(driver.havaCarPhoto), "", false);
    driverLicenseView->setStatusWithMessageIsCover(shown(driver.haveDriveLicensePhoto), "", false);
    driverLicenseView->mainImageView()->setImage(UIImage::imageNamed(KLAuthenticationPhotoView::kExpiringPlaceholder));
    driverLicenseView->setUserInteractionEnabled(false);
    drivingLicenseView->setStatusWithMessageIsCover(shown(driver.haveLicensePhoto), "", false);
    drivingLicenseView->mainImageView()->setImage(UIImage::imageNamed(kLockedVehiclePlaceholder));
    drivingLicenseView->setUserInteractionEnabled(false);
    // The state goes in before the content is updated, and the banner is unhidden last.
    if (const auto& banner = screen.priorityBtn()) {
        banner->setDriver_info_state(driver.driver_info_state);
        banner->updateButtonContent();
        banner->setHidden(false);
    }
}

}  // namespace CertificationSlots
