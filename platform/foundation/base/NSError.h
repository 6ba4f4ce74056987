#pragma once
// Errors are values passed to completions; no exception crosses an API.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"

inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr const char* NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";

enum : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorResourceUnavailable = -1008,
    NSURLErrorNotConnectedToInternet = -1009,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorCannotDecodeRawData = -1015,
    NSURLErrorCannotDecodeContentData = -1016,
    NSURLErrorAppTransportSecurityRequiresSecureConnection = -1022,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
};

class NSError : public NSObject {
public:
    NSError(std::string domain, long code, ValueDictionary userInfo = {})
        : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

    static std::shared_ptr<NSError> errorWithDomain(std::string domain, long code, ValueDictionary userInfo = {}) {
        return std::make_shared<NSError>(std::move(domain), code, std::move(userInfo));
    }
    // Shorthand for an error whose user info holds only a localized description.
    static std::shared_ptr<NSError> errorWithDomain(std::string domain, long code, const std::string& description);

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const ValueDictionary& userInfo() const { return userInfo_; }

    // The user info's description; else what the installed provider says for this error;
    // else "The operation couldn't be completed. (<domain> error <code>.)".
    std::string localizedDescription() const;
    std::string description() const override;

    // One process-wide provider consulted when the user info has no description (the API
    // layer installs one that reads the server's "message"). Returning nullopt passes.
    using DescriptionProvider = std::function<std::optional<std::string>(const NSError&)>;
    static void setDescriptionProvider(DescriptionProvider provider);

private:
    std::string domain_;
    long code_;
    ValueDictionary userInfo_;
};

using NSErrorPtr = std::shared_ptr<NSError>;
