#pragma once
// One router for every API path. A module registers its paths with the checks they need; the
// router matches a path with or without its leading "/" and its "V3/" prefix, runs the
// operator's request checks before any handler (reserved parameters, "sig", "klcinfo", the
// session of "token"), calls the handler and answers in the operator's reply shape.

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/simserver/core/Reply.h"
#include "tools/simserver/core/Secrets.h"
#include "tools/simserver/core/StreamedReply.h"
#include "tools/simserver/core/World.h"

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace simserver {

enum class Access {
    Open,          // no checks at all (the IP-dispatch endpoint, which the client does not sign)
    Signed,        // signature and client information checked; no session needed
    OptionalUser,  // signed; the session is used when "token" names a live one
    User,          // signed and a live session: anything else gets 205
};

struct UploadedFile {
    std::string field;
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

struct ApiRequest {
    std::string path;  // canonical: "User/userLogin"
    std::map<std::string, std::string> params;  // repeated keys: values joined by ","
    std::optional<UploadedFile> file;
    nlohmann::json clientInfo = nlohmann::json::object();
    std::optional<User> user;
    std::string token;  // of the session in use, when there is one

    std::string param(const std::string& key) const;
    bool has(const std::string& key) const { return params.count(key) > 0; }
};

using ApiHandler = std::function<Reply(ApiRequest&)>;

struct RequestRecord {
    std::int64_t seq = 0;
    std::string path;
    int code = 0;
    std::string cid;
};

class Router {
public:
    Router(World& world, const Secrets& secrets);

    // Registers "path" (as a client sends it: "/User/userLogin" or "V3/User/getUserSimpleInfo")
    // under its canonical form.
    void add(const std::string& path, Access access, ApiHandler handler);
    // A path the client's data-control layer sends: it signs every parameter as it stands,
    // the reserved ones of an earlier moment included, then sets those anew. Such a signature
    // is accepted besides the usual one.
    void acceptDataControlSignature(const std::string& path);
    // A path the operator's own unsigned forms post to: no "sig" is asked for; "vkey",
    // "klcinfo" and the session are checked as on every other path.
    void acceptUnsignedForm(const std::string& path);
    // A path whose "usercid" may name another user than the caller (a public record is read).
    void acceptOtherUsercid(const std::string& path);
    bool knows(const std::string& path) const;

    // "User/userLogin" for "/V3/User/userLogin", "V3/User/userLogin", "/User/userLogin", ...
    static std::string canonicalPath(const std::string& path);

    // Answers one HTTP request on an API path.
    void serve(const httplib::Request& req, httplib::Response& res);
    // The same without HTTP, for the benchmarks: path, form parameters, client-info header.
    Reply handle(const std::string& path, std::map<std::string, std::string> params, const std::string& clientInfoHeader,
                 std::optional<UploadedFile> file = std::nullopt);
    // The same with the form pairs as they came (order and repeated keys kept).
    Reply handlePairs(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pairs,
                      const std::string& clientInfoHeader, std::optional<UploadedFile> file = std::nullopt);

    // Request lines (path, user, code; never a secret) go to this sink when set.
    void setLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }
    void setLogRequests(bool on) { logRequests_ = on; }
    // The time-out between bytes of a streamed reply: a client that takes none for this long
    // has it cut (logged), however long the whole reply takes.
    void setWriteGap(WriteGap gap) { writeGap_ = gap; }
    // The last requests answered, newest last, for the control interface.
    std::vector<RequestRecord> recentRequests(std::int64_t afterSeq = 0) const;

    // The control interface's hold on a path's next replies (after the request checks): the
    // next reply is held that many seconds before it goes out; the next `count` replies are
    // answered with the code and message without running the handler. A later call replaces
    // an earlier one for the same path.
    void holdNextReply(const std::string& path, double seconds);
    void answerNextReplies(const std::string& path, int code, const std::string& message, int count);
    // Lets every held reply go out at once and holds no more: a stopping server does not wait
    // out a hold that outlived the client it was set for.
    void releaseHolds();

private:
    struct Route {
        Access access;
        ApiHandler handler;
        bool dataControl = false;
        bool unsignedForm = false;
        bool otherUsercid = false;
    };
    bool dataControlSignatureOk(const std::vector<std::pair<std::string, std::string>>& pairs,
                                const std::string& given) const;

    Reply check(const Route& route, ApiRequest& request, const std::string& clientInfoHeader,
                const std::vector<std::pair<std::string, std::string>>& pairs);
    void record(const std::string& path, int code, const std::string& cid);

    World& world_;
    const Secrets& secrets_;
    std::map<std::string, Route> routes_;
    std::function<void(const std::string&)> logSink_;
    bool logRequests_ = false;
    WriteGap writeGap_;
    mutable std::mutex logMutex_;
    std::deque<RequestRecord> recent_;
    std::int64_t nextSeq_ = 1;
    std::set<std::string> unknownSeen_;

    struct NextReplies {
        double holdSeconds = 0;
        int answers = 0;
        int code = 0;
        std::string message;
    };
    // The overrides of the next replies, by canonical path.
    std::map<std::string, NextReplies> nextReplies_;
    mutable std::mutex nextRepliesMutex_;
    std::condition_variable holdsReleased_;
    bool holdsOff_ = false;
};

// Form-encoded pairs of a body or query ("+" and %XX decoded), in order.
std::vector<std::pair<std::string, std::string>> parseFormPairs(const std::string& text);

}  // namespace simserver
