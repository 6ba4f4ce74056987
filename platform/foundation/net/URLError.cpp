#include "platform/foundation/net/URLError.h"

namespace platform {

std::string urlErrorDescription(long code) {
    switch (code) {
        case NSURLErrorCancelled: return "cancelled";
        case NSURLErrorBadURL: return "The URL is not valid.";
        case NSURLErrorTimedOut: return "The request timed out.";
        case NSURLErrorUnsupportedURL: return "The URL's scheme is not supported.";
        case NSURLErrorCannotFindHost: return "No server with the given host name was found.";
        case NSURLErrorCannotConnectToHost: return "The server could not be reached.";
        case NSURLErrorNetworkConnectionLost: return "The network connection was lost.";
        case NSURLErrorHTTPTooManyRedirects: return "Too many HTTP redirects.";
        case NSURLErrorResourceUnavailable: return "The resource is not available.";
        case NSURLErrorNotConnectedToInternet: return "There is no Internet connection.";
        case NSURLErrorBadServerResponse: return "The server sent an unacceptable reply.";
        case NSURLErrorUserCancelledAuthentication: return "The authentication was cancelled.";
        case NSURLErrorCannotDecodeContentData: return "The reply's content could not be decoded.";
        case NSURLErrorDataLengthExceedsMaximum: return "The reply is larger than allowed.";
        case NSURLErrorSecureConnectionFailed: return "A secure connection could not be made.";
        case NSURLErrorServerCertificateUntrusted: return "The server's certificate is not trusted.";
        default: return "An unknown network error occurred.";
    }
}

NSErrorPtr urlError(long code, const NSURLPtr& failingURL, const std::string& detail) {
    ValueDictionary info{{NSLocalizedDescriptionKey, Value(urlErrorDescription(code))}};
    if (failingURL) info.set(NSURLErrorFailingURLStringErrorKey, Value(failingURL->absoluteString()));
    if (!detail.empty()) info.set("NSLocalizedFailureReason", Value(detail));
    return NSError::errorWithDomain(NSURLErrorDomain, code, std::move(info));
}

}  // namespace platform
