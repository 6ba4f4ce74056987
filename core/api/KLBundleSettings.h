#pragma once
// The keys and fixed texts of the API protocol, read from the bundle's settings (Info.plist),
// never built into the code: the request key's "actid", the client-information key, the
// key-derivation salt, the fallback signature and the multipart boundary. Each secret is handed
// to the log redactor the first time it is read.

#include <string>

class KLBundleSettings {
public:
    static std::string apiActId();
    static std::string clientInfoKey();
    static std::string keyDerivationSalt();
    static std::string fallbackSignature();
    static std::string multipartBoundary();
    // The key of the map service (the map SDK's start, the panorama view).
    static std::string mapServiceKey();

    // The operator's values shown on the about and service pages.
    static std::string officialAccountName();
    // Ten digits.
    static std::string serviceHotline();
    static std::string appStoreId();
    // The store's review page of the app: the review address followed by the store id.
    static std::string storeReviewAddress();
    // The key of the phone numbers handed to the friend request form.
    static std::string phoneCipherKey();

    // A text of the main bundle's settings; empty when absent.
    static std::string infoString(const char* key);
};
