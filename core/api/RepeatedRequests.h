#pragma once
// What the app sends on its own, without the user asking (RequestOrigin.h: the open chat's polls,
// a showing's refreshes, the reports), shares a few connections to the API host, so that however
// slow the server is with it, what the user asks for still finds one: the transport opens at most
// platform::kConnectionsPerHost to a host, and these never hold more than kAtOnce of them. What
// the user's action sends (a tap, an opening, a pull) never waits here, whatever its path, and
// neither does a request to another host.
//
// Each kind has kPlacesPerKind places of its own and takes no other's, so however many of one
// kind hang, the others go on (hanging lookups never hold up the open chat's polls). While a
// kind's places are taken, its next requests wait in the order they were made. One that waits
// longer than its request's time-out fails as the transport would have failed it (-1001), never
// started; one cancelled while it waits leaves the queue at once and is never started.
//
// Every road to the API takes it: HttpClient::send, HttpManager, the data-control requests and
// the loads a caller reads as they arrive (startLoad: the chat's fetch).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/RequestOrigin.h"
#include "platform/foundation/net/HTTPRequestManager.h"
#include "platform/foundation/net/URLLoading.h"

namespace RepeatedRequests {

inline constexpr std::size_t kPlacesPerKind = 1;
inline constexpr std::size_t kAtOnce = kKinds * kPlacesPerKind;
static_assert(kAtOnce < platform::kConnectionsPerHost, "the user's own requests must find a connection");

// The kind the request waits as: the marker's on this thread, for a request to the API host;
// none (it goes at once) otherwise.
std::optional<Kind> heldAs(const NSURLRequestPtr& request);

// A place of a kind: held by the request until it has ended; letting its last copy go (on any
// thread) gives the place to the next one of its kind waiting.
using Place = std::shared_ptr<void>;

// One request that waits for a place.
struct Waiting {
    Kind kind = Kind::Refresh;
    double timeout = 0;                  // seconds it may wait
    std::function<void(Place)> start;    // on the main thread, with its place
    std::function<void()> expire;        // instead of start: no place came within the time-out
    std::function<void()> cancel;        // instead of start: cancelWaiting for its owner
    const void* owner = nullptr;
};
// Identifies a waiting request; 0 for one that started at once.
using Ticket = std::uint64_t;
// Starts the request at once when a place of its kind is free, else when one is given up, in order.
Ticket admit(Waiting request);
// The request leaves the queue, if it still waits, without a word to it.
void leave(Ticket ticket);
// Every waiting request of `owner` is dropped through its `cancel`.
void cancelWaiting(const void* owner);

// The manager's operation for the request, started as HTTPRequestManager would start it, or
// under the guard when the request is held.
HTTPRequestOperationPtr run(const HTTPRequestManagerPtr& manager, const NSURLRequestPtr& request,
                            HTTPRequestManager::Success success, HTTPRequestManager::Failure failure);
// The manager's form POST, as HTTPRequestManager::POST, under the guard when held.
HTTPRequestOperationPtr post(const HTTPRequestManagerPtr& manager, const std::string& url, const Json& form,
                             HTTPRequestManager::Success success, HTTPRequestManager::Failure failure);

// A load as platform::startURLLoad starts it, under the guard when the request is held: its
// place is given up once its client has heard its end, or the load is dropped. A load that
// waits past its time-out fails with -1001 unsent; cancelled while it waits, it leaves the queue
// and never goes.
std::shared_ptr<platform::URLLoad> startLoad(const NSURLRequestPtr& request,
                                             std::shared_ptr<platform::URLLoadClient> client);

// Held requests out, and waiting for a place: of every kind, or of one.
std::size_t running();
std::size_t waiting();
std::size_t running(Kind kind);
std::size_t waiting(Kind kind);

}  // namespace RepeatedRequests
