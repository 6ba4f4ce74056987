#pragma once
// libcurl's multi interface on one worker thread. Internal to the URL loading system; use
// startURLLoad() (URLLoading.h).

#include <cstddef>
#include <memory>

#include "platform/foundation/net/URLLoading.h"

namespace platform {

class CurlEngine {
public:
    static CurlEngine& shared();

    // Loads a prepared request over HTTP/1.1: gzip, at most 5 redirects, no cookies, system
    // roots, verification of peer and host always on; the request's time-out counts idle time.
    std::shared_ptr<URLLoad> start(const NSURLRequestPtr& request, std::shared_ptr<URLLoadClient> client);

    void setAdditionalTrustedCertificates(std::string pem);
    // Cancels every load (no further events) and closes idle connections. What the loads'
    // clients hold is let go of on the calling thread, before this returns.
    void cancelAll();
    // Loads started whose client has not heard their end yet (and not cancelled).
    std::size_t loadsUnderWay() const;

    ~CurlEngine();
    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

private:
    CurlEngine();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// libcurl's result code as an NSURLErrorDomain code.
long urlErrorCodeForCurlCode(int curlCode);

}  // namespace platform
