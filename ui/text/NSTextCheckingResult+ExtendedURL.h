#pragma once
// The URL a text view opens for a link it found:
//   an address: "http://<map host>/maps?q=<the components' values joined by ",">", unescaped;
//               the host is the Info.plist setting "KeloAddressMapHost" on system 6 and later,
//               "KeloAddressMapHostBeforeIOS6" below; text the URL parser refuses gives none;
//   a phone number: "tel:<the number without its spaces>";
//   anything else: the result's own URL (none when it has none or it does not parse).

#include <memory>

#include "platform/foundation/text/NSRegularExpression.h"

class NSURL;

namespace NSTextCheckingResult_ExtendedURL {

std::shared_ptr<NSURL> extendedURL(const NSTextCheckingResult& result);

}  // namespace NSTextCheckingResult_ExtendedURL
