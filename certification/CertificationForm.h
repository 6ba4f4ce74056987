#pragma once
// The operator's own forms of the certification screen: the four photo uploads and the
// submission are multipart POSTs built here rather than by the signed clients. They carry the
// encrypted client information as the header "klcinfo" and the common fields "actid",
// "version", "ts", "vkey" (of that "ts") and "mobiletype" before the operation's own; no
// signature. Replies are JSON sent as "application/json", "text/html" or "text/plain"; a 205
// here is an ordinary refusal.
//
// The photo goes as the part "img" ("img.jpg", "image/jpeg"), encoded from the cropped pixels:
// measured at quality 1.0 (S megabytes), then sent at 0.5, or at (4 / S) x 0.5 above 4 MB. The
// encoder writes no metadata but the orientation, so nothing of where a photo was taken leaves
// the device.

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/UIImage.h"

namespace CertificationForm {

// The quality a photo measuring `megabytes` at quality 1.0 is sent at.
double uploadQuality(double megabytes);
// The JPEG sent for the photo.
std::optional<NSData> encodeForUpload(const UIImageRef& image);

// The form fields of an operation: the common ones first, then its own.
Json fields(const ValueDictionary& own);

using Success = std::function<void(const Json& reply)>;
using Failure = std::function<void(const NSErrorPtr& error)>;
// POSTs the form to the API host + path: with a photo as multipart with the JPEG as the part
// "img", without one as a plain form. The reply
// (any JSON, an object expected) or the failure arrive on the main queue.
void post(const std::string& path, const ValueDictionary& own, const std::optional<NSData>& photo, Success success,
          Failure failure);

// The toast of a form that got no usable answer: "网络不给力哦" when the host could not be
// reached, else the operation's own text.
std::string failureText(const NSErrorPtr& error, const std::string& otherwise);

}  // namespace CertificationForm
