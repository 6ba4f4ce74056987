/*
 * Moves the parts of a protection space into its fields and wraps a server trust in a shared
 * credential that refers to the same trust object; nothing is checked here.
 */
#include "platform/foundation/net/NSURLAuthenticationChallenge.h"

NSURLProtectionSpace::NSURLProtectionSpace(std::string host, int port, std::string protocol,
                                           std::string authenticationMethod, SecTrustRef serverTrust)
    : host_(std::move(host)),
      port_(port),
      protocol_(std::move(protocol)),
      authenticationMethod_(std::move(authenticationMethod)),
      serverTrust_(std::move(serverTrust)) {}

std::shared_ptr<NSURLCredential> NSURLCredential::credentialForTrust(const SecTrustRef& trust) {
    return std::make_shared<NSURLCredential>(trust);
}
