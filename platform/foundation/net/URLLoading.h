#pragma once
// The URL loading system under NSURLSession, NSURLConnection and the HTTP request manager.
//
// A load goes to the first registered transport that takes the request (the scripted one in
// tests), else to libcurl, driven by the engine's threads (CurlEngine.cpp). Events reach the
// load's client on a thread of the transport (an engine thread, or the main thread for
// scripted replies), one at a time; clients hand them to their own queue.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/NSHTTPURLResponse.h"
#include "platform/foundation/net/NSURLRequest.h"

namespace platform {

// The transport opens at most this many connections to one host; further loads to it wait in
// its line. Queues above it that must leave room (pictures, repeated requests) count against it
// (the loads to a host that are not media downloads: HostLoads.h).
inline constexpr std::size_t kConnectionsPerHost = 6;

class ReplyBody;
class URLLoad;

// Receives the events of one load, in this order: the response (at most once), data chunks,
// then exactly one of finish or fail. A failure may come without a response.
class URLLoadClient {
public:
    virtual ~URLLoadClient() = default;
    virtual void loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) = 0;
    virtual void loadDidReceiveData(const NSData& chunk) = 0;
    // A chunk as the transport holds it, valid during the call: transports call this one. By
    // default it is copied into an NSData for loadDidReceiveData; a client that keeps the
    // bytes itself takes them here without that copy.
    virtual void loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length);
    // Asked, by a transport that can hold a load (libcurl), before a chunk of `length` bytes
    // is handed over. False holds the load: nothing more arrives, and the time it is held is
    // not idle time, until `load`'s resumeReceiving() is called (any thread); the same chunk is
    // then offered again. Transports that cannot hold a load hand chunks over without asking.
    virtual bool loadShouldReceiveData(std::size_t length, const std::weak_ptr<URLLoad>& load);
    virtual void loadDidFinish() = 0;
    virtual void loadDidFail(const NSErrorPtr& error) = 0;
};

// Collects a whole reply and hands it over once, on the transport's thread: the response (if
// one came), the body (nullopt on failure) and the error. A large body lies in pages of its
// own, grown without copies (ReplyBody.h), and the NSData handed over shares them.
class CollectingLoadClient : public URLLoadClient {
public:
    using Completion = std::function<void(NSHTTPURLResponsePtr response, std::optional<NSData> body, NSErrorPtr error)>;
    explicit CollectingLoadClient(Completion completion);
    ~CollectingLoadClient() override;

    void loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) override;
    void loadDidReceiveData(const NSData& chunk) override;
    void loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length) override;
    void loadDidFinish() override;
    void loadDidFail(const NSErrorPtr& error) override;

private:
    void end(std::optional<NSData> body, NSErrorPtr error);
    Completion completion_;
    NSHTTPURLResponsePtr response_;
    std::unique_ptr<ReplyBody> body_;
    bool refused_ = false;  // the system refused the body's memory
};

// Hands every event on to another client, then, after its finish or failure, calls
// loadEnded(): the base of the clients that count a load while it is under way.
class ForwardingLoadClient : public URLLoadClient {
public:
    explicit ForwardingLoadClient(std::shared_ptr<URLLoadClient> client) : client_(std::move(client)) {}

    void loadDidReceiveResponse(const NSHTTPURLResponsePtr& response) override;
    void loadDidReceiveData(const NSData& chunk) override;
    void loadDidReceiveBytes(const std::uint8_t* bytes, std::size_t length) override;
    bool loadShouldReceiveData(std::size_t length, const std::weak_ptr<URLLoad>& load) override;
    void loadDidFinish() override;
    void loadDidFail(const NSErrorPtr& error) override;

protected:
    virtual void loadEnded() = 0;

private:
    const std::shared_ptr<URLLoadClient> client_;
};

// A load under way. After cancel() the transport starts no further event; one that is already
// running on another thread may still end, so clients keep their own "done" flag.
class URLLoad {
public:
    virtual ~URLLoad() = default;
    virtual void cancel() = 0;
    // True when the load goes over the network (libcurl), which takes real time whatever the
    // clock; false for replies a transport makes up.
    virtual bool isOnNetwork() const { return false; }
    // Goes on with a load its client held (URLLoadClient::loadShouldReceiveData).
    virtual void resumeReceiving() {}
};

// A source of replies consulted before the network (the URLProtocol idea).
class URLTransport {
public:
    virtual ~URLTransport() = default;
    virtual bool canHandleRequest(const NSURLRequest& request) = 0;
    virtual std::shared_ptr<URLLoad> startLoad(const NSURLRequestPtr& request,
                                               std::shared_ptr<URLLoadClient> client) = 0;
};

// Registered transports are asked newest first.
void registerURLTransport(const std::shared_ptr<URLTransport>& transport);
void unregisterURLTransport(const std::shared_ptr<URLTransport>& transport);

// Starts a load of the prepared form of `request` (below): offline gives -1009 at once, then
// the registered transports, the scripted transport when the network mode is Scripted, else
// libcurl.
std::shared_ptr<URLLoad> startURLLoad(const NSURLRequestPtr& request, std::shared_ptr<URLLoadClient> client);
// The same without the transports: straight to libcurl (pass-through of scripted rules).
std::shared_ptr<URLLoad> startNetworkLoad(const NSURLRequestPtr& request, std::shared_ptr<URLLoadClient> client);
// Loads on the network whose client has not heard their end yet (nor been cancelled). Once it
// is 0, what the ended loads handed on waits in the queues: for tests that wait on real I/O.
std::size_t networkLoadsUnderWay();
// Loads started (either way above, on any transport) that are work under way: counted until what
// their end handed to the main queue has run, or until they are cancelled. Background traffic
// (NSURLRequestNetworkServiceType) is not counted. A script waits for them through "api.idle".
std::size_t loadsUnderWay();

// Holding: loads started while held (startURLLoad, startNetworkLoad) wait, and go on, in the
// order they were started, when released: the host holds them from launch until its first
// frame is composed, so that nothing the frame does not need, libcurl included, runs before
// it. A held load that is cancelled never goes on. Offline loads still fail at once.
void holdURLLoads();
void releaseURLLoads();
// Stops holding; the loads that wait are cancelled instead (for a run that ends first).
void dropHeldURLLoads();
bool urlLoadsHeld();

// What every request gets before it is sent: the default "User-Agent" when it has none, and
// "Content-Type: application/x-www-form-urlencoded" when it has a body but no type. A copy;
// the caller's request is not changed.
NSURLRequestPtr prepareRequestForLoading(const NSURLRequest& request);

// The process-wide "User-Agent" for requests that set none.
void setDefaultUserAgent(std::string userAgent);
std::string defaultUserAgent();

// Whether the device has a network. When false every load fails with -1009 at once.
void setNetworkReachable(bool reachable);
bool isNetworkReachable();

// Extra trusted root certificates (PEM) on top of the system's, for peers whose certificate a
// test made. Verification of peer and host stays on either way. Empty text removes them.
void setAdditionalTrustedCertificates(std::string pem);

// Every libcurl load cancelled without further events, and what their clients held let go of
// here, on the calling thread: at the end of a run, while everything they hold still works.
void cancelNetworkLoads();

// Back to the defaults: reachable, default user agent, no extra roots, no transports, not
// held, and every libcurl load (held ones too) cancelled without further events (what their
// clients held is let go of on the calling thread).
void resetURLLoading();

}  // namespace platform
