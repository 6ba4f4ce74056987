#pragma once
// What the certification screen's three photo slots show, derived from the stored driver
// record (A the overall state, 4 and above or below 0 read as 0; V, D, C the photo states):
// - the car photo is always tappable; a certified one with a replacement not refused shows the
//   replacement, otherwise C (1 without a URL shows A);
// - the vehicle licence is locked (placeholder picture, no taps) when passed, while A is under
//   review, or under review with a URL; otherwise V as the car photo;
// - the driver licence is locked while A is under review, under review with a URL, or passed
//   without a replacement asked for; a certified driver's replacement shows with its mark; a
//   replacement asked for shows "about to expire" (4) and takes taps; otherwise D.
// Right after a submission the slots show each photo passed or under review, both licences
// locked, and the fast-review banner shows again.
//
// Of the screen it asks: its slots, its "申请认证" button, the banner, the stored record and the
// car photo replacement read anew.

class DriverEntity;
class KLAuthenticationPhotoViewController;

namespace CertificationSlots {

inline constexpr const char* kLockedVehiclePlaceholder = "bj_photo_driving license";

void showStored(KLAuthenticationPhotoViewController& screen);
void showSubmitted(KLAuthenticationPhotoViewController& screen, const DriverEntity& driver);

}  // namespace CertificationSlots
