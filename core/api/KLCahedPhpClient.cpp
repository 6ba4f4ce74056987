/*
 * Puts a file cache in front of the API request. A request first derives its key, then looks in
 * the cache named by its options; a hit completes at once, and a miss goes to KLPhpClient, whose
 * successful reply is stored before the caller gets it.
 */
#include "core/api/KLCahedPhpClient.h"

#include <nlohmann/json.hpp>

#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/NSString+Encoding.h"
#include "core/store/KLLocalCache.h"
#include "platform/foundation/values/JsonValue.h"

std::string KLCahedPhpClient::cacheKey(const std::string& path, const ValueDictionary& params) {
    std::string request = path;
    if (!params.empty()) request += "?" + NSDictionary_URLEncoding::encodeString(params);
    return NSString_Encoding::base64String(request);
}

void KLCahedPhpClient::request(const std::string& path, const ValueDictionary& params,
                               const ValueDictionary& cacheOptions, Completion completion) {
    std::string key = cacheKey(path, params);
    std::shared_ptr<KLLocalCache> cache;
    // Without a text under the domain option the cache stays null, and the request is neither
    // looked up nor stored.
    if (const std::string* domain = cacheOptions[kCacheOptionDomain].string()) cache = KLLocalCache::userCache(*domain);
    if (cache) {
        if (auto data = cache->cacheForKey(key)) {
            // On a hit the completion runs before this method returns, so callers must be ready
            // for that. The stored bytes are decoded again and may give no reply.
            if (completion) completion(nullptr, KLHttpClient::decodeReply(*data));
            return;
        }
    }
    const Value expired = cacheOptions[kCacheOptionExpired];
    // Cache, key and lifetime are captured by value because the reply may come after this call has
    // ended.
    KLPhpClient::request(path, params,
                         [cache, key, expired, completion = std::move(completion)](const NSErrorPtr& error,
                                                                                   const std::optional<Json>& reply) {
                             // Failures and other codes are passed on but not stored, so the next
                             // equal request asks the server again.
                             if (cache && replyHasCode(reply, 0)) {
                                 NSData data = platform::jsonData(*reply);
                                 if (expired.isNumber()) cache->cache(data, key, expired.doubleValue());
                                 else cache->cache(data, key);
                             }
                             if (completion) completion(error, reply);
                         });
}
