/*
 * Serves HTTP replies from a path table that the test thread and the request handler share under
 * one mutex, with a fallback for a path that has no entry.
 */
#include "tests/support/ScriptedPeer.h"

#include <httplib.h>

namespace kelotest {

ScriptedPeer::ScriptedPeer() : table_(std::make_shared<Table>()) {
    // The handler captures this shared pointer rather than the object, so the table lives as long
    // as the handler does.
    auto table = table_;
    peer_.route("*", ".*", [table](const httplib::Request& req, httplib::Response& res) {
        Reply reply;
        {
            // The reply is copied under the lock and sent after it, so a concurrent answer() can't
            // alter it halfway.
            std::lock_guard lock(table->mutex);
            auto it = table->replies.find(req.path);
            reply = it != table->replies.end() ? it->second : table->fallback;
        }
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType);
    });
    peer_.start();
}

void ScriptedPeer::answer(const std::string& path, int status, std::string body, std::string contentType) {
    std::lock_guard lock(table_->mutex);
    table_->replies[path] = Reply{status, std::move(body), std::move(contentType)};
}

void ScriptedPeer::setDefaultReply(Reply reply) {
    std::lock_guard lock(table_->mutex);
    table_->fallback = std::move(reply);
}

std::string ScriptedPeer::hostAndPort() const {
    return "127.0.0.1:" + std::to_string(port());
}

std::vector<RecordedRequest> ScriptedPeer::requestsTo(const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (auto& request : peer_.requests()) {
        if (request.path == path) out.push_back(std::move(request));
    }
    return out;
}

}  // namespace kelotest
