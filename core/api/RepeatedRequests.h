#pragma once
// The requests the app repeats on its own (a partner's details on every showing of a list, the
// message refreshes, the reports of position, device and activity, the version check, the
// home frames and banners) share a few connections to the API host, so that however slow the
// server is with them, a request the user made still finds one: the transport opens at most
// platform::kConnectionsPerHost to a host, and these never hold more than kAtOnce of them.
//
// Which requests they are is the table in RepeatedRequests.cpp, by the path of the URL. Every
// road to the API takes it: HttpClient::send, HttpManager, the data-control requests and the
// loads a caller reads as they arrive (startLoad: the open chat's fetch).
//
// While kAtOnce are out, the next wait in the order they were made. One that waits longer than
// its request's time-out fails as the transport would have failed it (-1001), never started;
// one cancelled while it waits is never started.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/foundation/net/HTTPRequestManager.h"
#include "platform/foundation/net/URLLoading.h"

class NSURL;

namespace RepeatedRequests {

inline constexpr std::size_t kAtOnce = 3;
static_assert(kAtOnce < platform::kConnectionsPerHost, "the user's own requests must find a connection");

// Whether a URL (by its path, "/V3/User/getUserSimpleInfo") is one the app repeats on its own.
bool isRepeated(const NSURL& url);
bool isRepeatedPath(std::string_view path);

// A place among the kAtOnce: held by the request until it has ended; letting its last copy go
// (on any thread) gives the place to the next one waiting.
using Place = std::shared_ptr<void>;

// One request that waits for a place.
struct Waiting {
    double timeout = 0;                  // seconds it may wait
    std::function<void(Place)> start;    // on the main thread, with its place
    std::function<void()> expire;        // instead of start: no place came within the time-out
    std::function<void()> cancel;        // instead of start: cancelWaiting for its owner
    const void* owner = nullptr;
};
// Starts the request at once when a place is free, else when one is given up, in order.
void admit(Waiting request);
// Every waiting request of `owner` is dropped through its `cancel`.
void cancelWaiting(const void* owner);

// The manager's operation for the request, started as HTTPRequestManager would start it, or
// under the guard when the request is a repeated one.
HTTPRequestOperationPtr run(const HTTPRequestManagerPtr& manager, const NSURLRequestPtr& request,
                            HTTPRequestManager::Success success, HTTPRequestManager::Failure failure);
// The manager's form POST, as HTTPRequestManager::POST, under the guard when repeated.
HTTPRequestOperationPtr post(const HTTPRequestManagerPtr& manager, const std::string& url, const Json& form,
                             HTTPRequestManager::Success success, HTTPRequestManager::Failure failure);

// A load as platform::startURLLoad starts it, under the guard when the request is a repeated
// one: its place is given up once its client has heard its end, or the load is dropped. A load
// that waits past its time-out fails with -1001 unsent; cancelled while it waits, it never goes.
std::shared_ptr<platform::URLLoad> startLoad(const NSURLRequestPtr& request,
                                             std::shared_ptr<platform::URLLoadClient> client);

// Repeated requests out, and waiting for a place.
std::size_t running();
std::size_t waiting();

}  // namespace RepeatedRequests
