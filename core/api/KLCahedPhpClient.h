#pragma once
// The API client answering from the file cache: with the option "CacheOptionDomain" a request
// is answered from that user cache while its entry lives, and successful replies (code 0) are
// stored there, for "CacheOptionExpired" seconds when given. An entry is kept per path and
// parameters (the sorted, form-encoded parameters), so two parameter sets of one path never
// answer for each other.

#include <string>

#include "core/api/KLPhpClient.h"

inline constexpr const char* kCacheOptionDomain = "CacheOptionDomain";
inline constexpr const char* kCacheOptionExpired = "CacheOptionExpired";

class KLCahedPhpClient : public KLPhpClient {
public:
    static void request(const std::string& path, const ValueDictionary& params, const ValueDictionary& cacheOptions,
                        Completion completion);

    // The key of a request's entry: Base64 of the path, "?" and the form encoding of the
    // parameters when there are any.
    static std::string cacheKey(const std::string& path, const ValueDictionary& params);
};
