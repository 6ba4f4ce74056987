#pragma once
// Loads under way to each host that are not media downloads (API requests, uploads, long
// polls), whichever transport carries them: counted from their start until their client heard
// their end or was let go of (a cancelled load). The transport opens at most
// kConnectionsPerHost to a host; a queue of media downloads that shares a host with them counts
// them, so that it never holds the connections they and the user's next request need.
// startURLLoad and startNetworkLoad count the loads. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class NSURL;
class NSURLRequest;

namespace platform {

class URLLoadClient;

// "host:port" of a URL, the port its scheme implies when it names none: what shares a host's
// connections. Empty for a URL without a host.
std::string connectionHostKey(const NSURL& url);

// Such loads to the host under way now.
std::size_t otherLoadsToHost(const std::string& hostKey);
// Whether one went to the host since the last reset: the host serves more than media.
bool hostServesOtherLoads(const std::string& hostKey);

// Told the host's key when such a load to it ends, on the thread it ended on (no lock held).
using OtherLoadEnded = std::function<void(const std::string& hostKey)>;
std::uint64_t observeOtherLoadEnds(OtherLoadEnded observer);
void stopObservingOtherLoadEnds(std::uint64_t id);

// The client, counted as a load to the request's host when the request is not a media
// download (else the client itself).
std::shared_ptr<URLLoadClient> countedToHost(const NSURLRequest& request, std::shared_ptr<URLLoadClient> client);

// Forgets the counts and the hosts seen (resetURLLoading); observers stay.
void resetHostLoads();

}  // namespace platform
