/*
 * Maps the driver certification record and interprets its two kinds of state. Photo states arrive
 * as text and photoStateOf turns them into numbers; the overall state is already a number and
 * verifyStateText turns it into the word shown.
 */
#include "core/model/DriverEntity.h"

#include "core/model/ReplacePhotoEntity.h"
#include "platform/foundation/text/NSString.h"

KL_MODEL_DEFINE(DriverEntity, KL_FIELD(cid), KL_FIELD(carType), KL_FIELD(carTypeName), KL_FIELD(carColor),
                KL_FIELD(carPlate), KL_FIELD(carlogo), KL_FIELD(havaCarPhoto), KL_FIELD(carPhotoInfo),
                KL_FIELD(carPhotoUrl), KL_FIELD(bigCarphotourl), KL_FIELD(verifyWaterMarkerUrl),
                KL_FIELD(licensePhotoInfo), KL_FIELD(haveLicensePhoto), KL_FIELD(licensePhotoUrl),
                KL_FIELD(haveDriveLicensePhoto), KL_FIELD(driveLicensePhotoUrl), KL_FIELD(driverLicensePhotoInfo),
                KL_FIELD(licenseissuedate), KL_FIELD(carproducedate), KL_FIELD(allVerified), KL_FIELD(carPhotoInfos),
                KL_FIELD(show_car_pho), KL_FIELD(driver_info_state), KL_FIELD(invite_code),
                KL_FIELD(rep_driver_lic_enable), KL_FIELD(rep_driver_lic))

std::int32_t DriverEntity::photoStateOf(std::string_view text) {
    // Text with no leading number, the empty one included, gives 0, which is KLPhotoNone.
    return NSString::intValue(text);
}

// Takes a plain integer, so values outside the enum can arrive; 4 or -1 falls to the default
// together with 0.
std::string DriverEntity::verifyStateText(std::int32_t state) {
    switch (state) {
        case KLDriverVerifying: return "审核中";
        case KLDriverVerifyFailed: return "未通过";
        case KLDriverVerified: return "已认证";
        default: return "未认证";
    }
}
