#pragma once
// The data source under every paged list of orders or routes: the items received so far (each
// element of a reply's "list" as the server sent it, pages appended), the page counter, the
// caller's filter options, the has-next flag and a loading guard. It asks the server for one
// page at a time through KLPhpClient and answers each call with a callback: nullopt for
// success, else the text to show.
//
// A page: the options, then "page" (from 1) and "page_size" 20, then the adapter's own keys
// (the base sends "ride_type" = type) and "user_cid" while logged in; a key of the caller's of
// the same name is overwritten. A reply with a usable "list" (an array) is a success whatever
// its "code": a reload's list replaces the items, a next page's is appended, and another page
// may follow exactly when the list was not empty (a list ends only after an empty page). Any
// other reply fails: no next page, the callback gets the reply's "message", else the error's
// description; with neither, a reply of code 0 gets nullopt (the list shows its empty tip), any
// other "服务异常，请稍后重试" — a failed code never reads as a success. The items
// held stay until a reply with a list replaces them, so rows never lose their item.
//
// One request is in flight at a time. A reload or a filter change while loading is kept as
// one pending reload (a filter's options are merged at once) that starts when the in-flight
// reply has been taken and answers every callback given to it; a next page while loading
// answers nullopt at once, as one past the end does.
//
// Main thread only; KLPhpClient answers there.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

class KLOrderListAdapter : public NSObject {
public:
    using Callback = std::function<void(const std::optional<std::string>& message)>;
    static constexpr std::int64_t kPageSize = 20;

    std::size_t orderCount() const { return currentOrders_.size(); }
    // The item of a row, or nullptr for a row that is not below the count (or negative).
    const Json* orderAtIndex(std::int64_t index) const;
    const std::vector<Json>& currentOrders() const { return currentOrders_; }
    bool hasNext() const { return hasNext_; }
    bool isLoading() const { return loading_; }
    std::int64_t currentPage() const { return currentPage_; }
    const ValueDictionary& options() const { return options_; }

    std::int64_t type() const { return type_; }
    void setType(std::int64_t type) { type_ = type; }

    // Starts again from page 1.
    void reload(Callback callback);
    // The following page.
    void loadNext(Callback callback);
    // Merges the options (a key present takes the new value; none is removed), then reloads.
    void setFilter(const ValueDictionary& options, Callback callback);

    // Builds and sends the request of currentPage (each adapter its path and keys).
    virtual void request(Callback callback);
    virtual std::string emptyListTip() const;

protected:
    // The options with "page", "page_size" and, while logged in, "user_cid".
    ValueDictionary pageParameters() const;
    // Posts a page's request and takes its reply.
    void post(const std::string& path, const ValueDictionary& params, Callback callback);
    // A successful reply, after its list was taken (the route searching list keeps its route).
    virtual void takeReply(const Json& reply) { (void)reply; }

private:
    void start(bool reloading, Callback callback);
    void finish(const NSErrorPtr& error, const std::optional<Json>& reply, const Callback& callback);
    void startPendingReload();

    std::int64_t currentPage_ = 0;
    std::vector<Json> currentOrders_;
    ValueDictionary options_;
    bool hasNext_ = true;
    bool loading_ = false;
    bool inFlightReloads_ = false;
    std::int64_t type_ = 0;
    bool pendingReload_ = false;
    std::vector<Callback> pendingCallbacks_;
};
