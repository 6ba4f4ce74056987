/*
 * Builds NSURLErrorDomain errors whose description matches the device language. urlError takes the
 * host from the failing URL and has urlErrorDescription pick a row of a fixed table, choose the
 * Chinese or English text and fill in the host. The settings are read on each call, so a changed
 * locale shows in the next error, while errors already made keep their text.
 */
#include "platform/foundation/net/URLError.h"

#include "platform/foundation/base/PlatformSettings.h"

namespace platform {

namespace {

struct URLErrorText {
    long code;
    const char* chinese;
    const char* english;
};

// The system's own texts, as the phone shows them in Simplified Chinese and in English.
constexpr URLErrorText kURLErrorTexts[] = {
    {NSURLErrorCancelled, "已取消", "cancelled"},
    {NSURLErrorBadURL, "错误的URL", "bad URL"},
    {NSURLErrorTimedOut, "请求超时。", "The request timed out."},
    {NSURLErrorUnsupportedURL, "不支持的URL", "unsupported URL"},
    {NSURLErrorCannotFindHost, "未能找到使用指定主机名的服务器。", "A server with the specified hostname could not be found."},
    {NSURLErrorCannotConnectToHost, "未能连接到服务器。", "Could not connect to the server."},
    {NSURLErrorNetworkConnectionLost, "网络连接已中断。", "The network connection was lost."},
    {NSURLErrorHTTPTooManyRedirects, "HTTP重定向过多", "too many HTTP redirects"},
    {NSURLErrorResourceUnavailable, "资源不可用", "resource unavailable"},
    {NSURLErrorNotConnectedToInternet, "似乎已断开与互联网的连接。", "The Internet connection appears to be offline."},
    {NSURLErrorBadServerResponse, "错误的服务器响应", "bad server response"},
    {NSURLErrorUserCancelledAuthentication, "已取消", "cancelled"},
    {NSURLErrorCannotDecodeRawData, "无法解码原始数据", "cannot decode raw data"},
    {NSURLErrorCannotDecodeContentData, "无法解码内容数据", "cannot decode content data"},
    {NSURLErrorAppTransportSecurityRequiresSecureConnection,
     "由于应用传输安全策略要求使用安全连接，因此无法载入资源。",
     "The resource could not be loaded because the App Transport Security policy requires the use of a secure "
     "connection."},
    {NSURLErrorDataLengthExceedsMaximum, "资源超过最大大小", "resource exceeds maximum size"},
    {NSURLErrorSecureConnectionFailed, "发生了SSL错误，无法建立与该服务器的安全连接。",
     "An SSL error has occurred and a secure connection to the server cannot be made."},
    {NSURLErrorServerCertificateUntrusted,
     "此服务器的证书无效。您可能正在连接到一个伪装成“%@”的服务器，这会威胁到您的机密信息的安全。",
     "The certificate for this server is invalid. You might be connecting to a server that is pretending to be "
     "“%@” which could put your confidential information at risk."},
    {NSURLErrorUnknown, "未知错误", "unknown error"},
};

bool urlErrorDeviceSpeaksChinese() {
    // True only when the identifier begins with "zh": "zh_CN" and "zh-Hant" match, "en_CN"
    // doesn't.
    return settings().localeIdentifier.rfind("zh", 0) == 0;
}

}  // namespace

std::string urlErrorDescription(long code, const std::string& host) {
    // Codes without a text of their own read as the last row, the unknown error.
    const URLErrorText* text = &kURLErrorTexts[std::size(kURLErrorTexts) - 1];
    // A code found in the table replaces the fallback set above, so the unknown error's row must
    // stay last.
    for (const auto& t : kURLErrorTexts) {
        if (t.code == code) text = &t;
    }
    std::string out = urlErrorDeviceSpeaksChinese() ? text->chinese : text->english;
    // Only the untrusted certificate's texts hold "%@", once each. Other texts pass unchanged, and
    // an empty host leaves an empty pair of quotes.
    if (auto at = out.find("%@"); at != std::string::npos) out.replace(at, 2, host);
    return out;
}

NSErrorPtr urlError(long code, const NSURLPtr& failingURL, const std::string& detail) {
    // A null URL, or one without a host, gives an empty host.
    const std::string host = failingURL ? failingURL->host().value_or("") : std::string();
    ValueDictionary info{{NSLocalizedDescriptionKey, Value(urlErrorDescription(code, host))}};
    // The URL key is left out, not set empty, when there is no failing URL; the failure reason
    // below follows the same rule for an empty `detail`.
    if (failingURL) info.set(NSURLErrorFailingURLStringErrorKey, Value(failingURL->absoluteString()));
    if (!detail.empty()) info.set("NSLocalizedFailureReason", Value(detail));
    return NSError::errorWithDomain(NSURLErrorDomain, code, std::move(info));
}

}  // namespace platform
