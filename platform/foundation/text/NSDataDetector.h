#pragma once
// Finds phone numbers and links in text by fixed rules (the system's detectors are not
// available here, so the rules are ours and documented):
//
// Phone numbers (NSTextCheckingTypePhoneNumber), not inside a longer run of digits:
// - Chinese mobiles: 1[3-9] and nine more digits, optionally written 3-4-4 with single spaces
//   or dashes, optionally after "+86", "0086" or "86" (and a space or dash);
// - landlines: 0, two or three digits of area code, an optional dash, seven or eight digits;
// - service numbers: 400 or 800 and seven more digits, optionally 3-3-4 with spaces or dashes.
// Links (NSTextCheckingTypeLink): "http://" or "https://" (any case) with a host, and hosts
// beginning "www." with a dot and a top-level domain of two letters or more; a link ends at
// white space, at a character outside URL syntax (a Chinese character, for one) and loses
// trailing ".,;:!?'\"" and an unbalanced ")". The URL of a "www." link is "http://" + text.
// Addresses (NSTextCheckingTypeAddress) are accepted as a type and never found.
//
// Where a link and a phone number overlap, the one that starts first wins (the link at the
// same start). Detectors are immutable; the compiled rules are shared by every detector.

#include <memory>

#include "platform/foundation/text/NSRegularExpression.h"

class NSDataDetector : public NSRegularExpression {
public:
    // nullptr and an error when the mask holds none of the supported types.
    static std::shared_ptr<NSDataDetector> dataDetectorWithTypes(NSTextCheckingTypes checkingTypes,
                                                                 NSErrorPtr* error = nullptr);
    // The one detector of a mask for the whole process (nullptr for an unsupported mask).
    static std::shared_ptr<NSDataDetector> sharedDetectorWithTypes(NSTextCheckingTypes checkingTypes);

    NSTextCheckingTypes checkingTypes() const { return types_; }

protected:
    void enumerateMatchesInUTF16(const std::u16string& text, NSMatchingOptions options, NSRange range,
                                 const std::function<bool(const NSTextCheckingResult&)>& block) const override;

private:
    NSTextCheckingTypes types_ = 0;
};
