/*
 * Takes a request from its HTTP form to a reply. serve turns the body into key and value pairs,
 * handlePairs finds the route by canonical path and joins repeated keys, check verifies the key,
 * signature, client information and session, and then a preset answer or the route's handler makes
 * the reply. Two mutexes split the shared state: logMutex_ covers the recent requests and the
 * unknown paths, nextRepliesMutex_ the preset answers and holds. The route table has no lock here,
 * so paths are to be registered before requests are served.
 */
#include "tools/simserver/core/Router.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <thread>
#include <utility>

#include "tools/simserver/core/ServerCrypto.h"
#include "tools/simserver/core/Signature.h"

namespace simserver {

namespace {

constexpr std::size_t kRouterRecentRequests = 500;
// How far before a data-control request's "ts" its signed reserved values may lie.
constexpr int kRouterDataControlSeconds = 10;

// The reserved parameters: set by the client beside the signature, not covered by it.
const char* const kRouterReservedKeys[] = {"actid", "version", "token", "ts", "vkey", "mobiletype"};

bool isReserved(const std::string& key) {
    for (const char* k : kRouterReservedKeys) {
        if (key == k) return true;
    }
    // The signature cannot be part of the text it signs.
    return key == "sig";
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter "A"; the loop's own step then moves past the
            // last digit.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            // A "%" without two hex digits after it stays as it stands, as in "100%".
            out += c;
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parseFormPairs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view part(text.data() + start, end - start);
        if (!part.empty()) {
            const auto eq = part.find('=');
            // A key without "=" is kept with an empty value, so has() finds it; empty parts, as in
            // "a=1&&b=2", are skipped.
            if (eq == std::string_view::npos) pairs.emplace_back(formDecode(part), std::string());
            else pairs.emplace_back(formDecode(part.substr(0, eq)), formDecode(part.substr(eq + 1)));
        }
        // When no "&" is left, end is the text's size and this puts start one past it, which ends
        // the loop.
        start = end + 1;
    }
    return pairs;
}

std::string ApiRequest::param(const std::string& key) const {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

Router::Router(World& world, const Secrets& secrets) : world_(world), secrets_(secrets) {}

std::string Router::canonicalPath(const std::string& path) {
    std::string p = path;
    while (!p.empty() && p.front() == '/') p.erase(p.begin());
    // The prefix is looked for once the leading slashes are gone, so "/V3/User/userLogin/" and
    // "User/userLogin" give the same key.
    if (p.rfind("V3/", 0) == 0) p.erase(0, 3);
    while (!p.empty() && p.back() == '/') p.pop_back();
    return p;
}

void Router::add(const std::string& path, Access access, ApiHandler handler) {
    // Adding a path again replaces its route, and the accept flags set on it go back to false.
    routes_[canonicalPath(path)] = Route{access, std::move(handler)};
}

void Router::acceptDataControlSignature(const std::string& path) {
    auto it = routes_.find(canonicalPath(path));
    // The path must have been added before; for an unknown path the call does nothing.
    if (it != routes_.end()) it->second.dataControl = true;
}

void Router::acceptOtherUsercid(const std::string& path) {
    auto it = routes_.find(canonicalPath(path));
    if (it != routes_.end()) it->second.otherUsercid = true;
}

void Router::acceptUnsignedForm(const std::string& path) {
    auto it = routes_.find(canonicalPath(path));
    if (it != routes_.end()) it->second.unsignedForm = true;
}

// Rebuilds the signature for each second from "ts" back to ten seconds earlier, 11 tries in all,
// and accepts the first that matches. Here the reserved parameters are signed too, and repeated
// keys stay separate pairs in the order they came.
bool Router::dataControlSignatureOk(const std::vector<std::pair<std::string, std::string>>& pairs,
                                    const std::string& given) const {
    std::string actId, ts;
    for (const auto& [key, value] : pairs) {
        if (key == "actid") actId = value;
        if (key == "ts") ts = value;
    }
    // The reserved values were taken a moment before the request's own: try the seconds just
    // before its "ts" (a time in China Standard Time, "yyyyMMddHHmmss").
    std::tm parts{};
    if (ts.size() != 14 || !strptime(ts.c_str(), "%Y%m%d%H%M%S", &parts)) return false;
    // Read and written back as UTC, so no time zone shifts the text; only the difference in
    // seconds matters. A "ts" ending in 000003 gives, five seconds back, 235958 of the day before.
    const std::time_t base = timegm(&parts);
    for (int back = 0; back <= kRouterDataControlSeconds; ++back) {
        const std::time_t t = base - back;
        std::tm earlier{};
        gmtime_r(&t, &earlier);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &earlier);
        const std::string vkey = requestKey(actId, text, secrets_.keyDerivationSalt);
        std::vector<SignedParam> all;
        for (const auto& [key, value] : pairs) {
            if (key == "sig") continue;
            // Both "ts" and the "vkey" derived from it are swapped for those of the tried second;
            // the other values are signed as received.
            all.push_back({key, key == "ts" ? std::string(text) : key == "vkey" ? vkey : value, false});
        }
        auto computed = computeSignature(all, vkey);
        if (computed && constantTimeEquals(*computed, given)) return true;
    }
    return false;
}

bool Router::knows(const std::string& path) const { return routes_.count(canonicalPath(path)) > 0; }

void Router::record(const std::string& path, int code, const std::string& cid) {
    std::function<void(const std::string&)> sink;
    bool logging = false;
    {
        std::lock_guard lock(logMutex_);
        recent_.push_back({nextSeq_++, path, code, cid});
        if (recent_.size() > kRouterRecentRequests) recent_.pop_front();
        // The sink is copied under the lock and called after it, so a slow sink, or one that asks
        // for recentRequests, does not block on logMutex_.
        sink = logSink_;
        logging = logRequests_;
    }
    if (logging && sink) sink("api " + path + " code=" + std::to_string(code) + (cid.empty() ? "" : " user=" + cid));
}

std::vector<RequestRecord> Router::recentRequests(std::int64_t afterSeq) const {
    std::lock_guard lock(logMutex_);
    std::vector<RequestRecord> out;
    for (const auto& r : recent_) {
        // Numbers start at 1, so the default of 0 returns all the requests still kept.
        if (r.seq > afterSeq) out.push_back(r);
    }
    return out;
}

// Runs the checks in a fixed order and returns the first refusal, or an ok reply that only means
// the handler may run. It fills in the request's client information, user and token on the way; on
// an Open route these keep their defaults.
Reply Router::check(const Route& route, ApiRequest& request, const std::string& clientInfoHeader,
                    const std::vector<std::pair<std::string, std::string>>& pairs) {
    if (route.access == Access::Open) return Reply::ok();
    for (const char* key : {"actid", "version", "ts", "vkey", "mobiletype", "sig"}) {
        if (route.unsignedForm && std::string_view(key) == "sig") continue;
        if (request.param(key).empty()) return Reply::fail(kCodeMissingParameter, std::string("缺少参数") + key);
    }
    // operator[] finds the keys required above; on an unsigned form "sig" may be absent and is
    // then added as an empty value.
    const std::string& ts = request.params["ts"];
    const std::string expectedKey = requestKey(request.params["actid"], ts, secrets_.keyDerivationSalt);
    // The "vkey" must be the one derived from this "actid" and "ts", so neither can be changed
    // alone. It is checked for unsigned forms as well.
    if (request.params["actid"] != secrets_.actId || !constantTimeEquals(expectedKey, request.params["vkey"])) {
        return Reply::fail(kCodeBadSignature, "请求签名错误");
    }
    // Every parameter but the reserved ones is signed; a repeated key as one value.
    std::vector<SignedParam> signedParams;
    std::map<std::string, std::size_t> index;
    for (const auto& [key, value] : pairs) {
        if (isReserved(key)) continue;
        auto [it, added] = index.emplace(key, signedParams.size());
        // index remembers where a key first stood: "a=1&b=2&a=3" is signed as a with "1,3" and
        // then b with "2", the same joining handlePairs does for params.
        if (added) signedParams.push_back({key, value, false});
        else signedParams[it->second].value += "," + value;
    }
    // The file's bytes are signed under the name of its form field, after the text parameters.
    if (request.file) signedParams.push_back({request.file->field, request.file->bytes, true});
    const auto computed = route.unsignedForm ? std::optional<std::string>() : computeSignature(signedParams, expectedKey);
    const std::string& given = request.params["sig"];
    // The fallback is what the client sends when its signature text has no UTF-8 form.
    const bool signatureOk = computed ? constantTimeEquals(*computed, given) : constantTimeEquals(secrets_.fallbackSignature, given);
    if (!route.unsignedForm && !signatureOk && !(route.dataControl && dataControlSignatureOk(pairs, given))) {
        return Reply::fail(kCodeBadSignature, "请求签名错误");
    }

    // A header that does not decrypt gives a null value and one that is not JSON a discarded
    // value; neither is an object, so both end in the refusal below without an exception.
    auto plain = desDecryptBase64(clientInfoHeader, secrets_.clientInfoKey);
    nlohmann::json info = plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json();
    if (!info.is_object() || !info.contains("version") || !info.contains("mobiletype")) {
        return Reply::fail(kCodeBadClientInfo, "客户端信息无效");
    }
    request.clientInfo = std::move(info);

    request.token = request.param("token");
    if (route.access == Access::User || route.access == Access::OptionalUser) {
        if (!request.token.empty()) request.user = world_.userForToken(request.token);
        // A token that no longer names a session ends the client's session, also where a
        // session is optional: the client believes it is logged in.
        if (!request.user && (route.access == Access::User || !request.token.empty())) {
            request.token.clear();
            return Reply::fail(kCodeSessionInvalid, "登录已失效，请重新登录");
        }
    } else {
        // A Signed route ignores the session, so its handler finds no token in the request's own
        // field even when the client sent one.
        request.token.clear();
    }
    if (request.user) {
        for (const char* key : {"user_cid", "cid", "usercid"}) {
            if (route.otherUsercid && std::string_view(key) == "usercid") continue;
            const std::string named = request.param(key);
            // Repeated keys were joined, so a "cid" sent twice reads "x,x" and is refused even
            // when both values are the caller's own.
            if (!named.empty() && named != request.user->cid) return Reply::fail(kCodeForbidden, "无权操作");
        }
        const auto device = request.clientInfo.find("deviceToken");
        // Done last, so a refused request does not tie the device to the user.
        if (device != request.clientInfo.end() && device->is_string()) world_.bindDevice(device->get<std::string>(), request.user->id);
    }
    return Reply::ok();
}

Reply Router::handle(const std::string& path, std::map<std::string, std::string> params, const std::string& clientInfoHeader,
                     std::optional<UploadedFile> file) {
    // Coming from a map, the pairs are sorted by key and hold no repeats; handlePairs is the call
    // for a test of order or repeated keys.
    return handlePairs(path, {params.begin(), params.end()}, clientInfoHeader, std::move(file));
}

Reply Router::handlePairs(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pairs,
                          const std::string& clientInfoHeader, std::optional<UploadedFile> file) {
    const std::string canonical = canonicalPath(path);
    auto it = routes_.find(canonical);
    if (it == routes_.end()) {
        bool first = false;
        std::function<void(const std::string&)> sink;
        {
            std::lock_guard lock(logMutex_);
            // insert tells whether the path is new, so an unknown path is logged once, while each
            // request for it is still recorded.
            first = unknownSeen_.insert(canonical).second;
            sink = logSink_;
        }
        if (first && sink) sink("unknown interface: " + path);
        record(canonical, kCodeUnknownInterface, {});
        return Reply::fail(kCodeUnknownInterface, "接口不存在");
    }
    ApiRequest request;
    request.path = canonical;
    request.file = std::move(file);
    for (const auto& [key, value] : pairs) {
        auto [pos, added] = request.params.emplace(key, value);
        if (!added) pos->second += "," + value;
    }
    Reply reply = check(it->second, request, clientInfoHeader, pairs);
    double hold = 0;
    // Preset answers and holds are used up only by requests that passed the checks; a refused one
    // leaves them for the next.
    if (reply.code == kCodeOk) {
        std::optional<Reply> answered;
        {
            std::lock_guard lock(nextRepliesMutex_);
            if (auto next = nextReplies_.find(canonical); next != nextReplies_.end()) {
                // Taking the hold sets it to 0, so it delays one reply. With a hold of 5 seconds
                // and 2 answers set, the first request waits and uses one answer, the second uses
                // the other without a wait, and the entry is erased.
                hold = std::exchange(next->second.holdSeconds, 0);
                if (next->second.answers > 0) {
                    --next->second.answers;
                    answered = next->second.code == kCodeOk ? Reply::ok(next->second.message)
                                                            : Reply::fail(next->second.code, next->second.message);
                }
                if (next->second.answers == 0 && next->second.holdSeconds == 0) nextReplies_.erase(next);
            }
        }
        if (answered) {
            reply = *answered;
        } else {
            try {
                reply = it->second.handler(request);
            } catch (const std::exception&) {
                // An exception from a handler is turned into a reply here, so the request is still
                // recorded and answered.
                reply = Reply::fail(500, "服务器开小差了，请稍后再试");
            }
        }
    }
    // A held reply counts as answered when it goes out.
    if (hold > 0) {
        // The reply is already made; only its sending waits. wait_for gives up the mutex
        // meanwhile, so other requests go on, and once holdsOff_ is set it returns at once.
        std::unique_lock lock(nextRepliesMutex_);
        holdsReleased_.wait_for(lock, std::chrono::duration<double>(hold), [&] { return holdsOff_; });
    }
    record(canonical, reply.code, request.user ? request.user->cid : std::string());
    return reply;
}

void Router::holdNextReply(const std::string& path, double seconds) {
    std::lock_guard lock(nextRepliesMutex_);
    // Answers already set for the path stay in place; only the hold changes.
    nextReplies_[canonicalPath(path)].holdSeconds = seconds;
}

void Router::releaseHolds() {
    {
        std::lock_guard lock(nextRepliesMutex_);
        // Set under the mutex, so a waiter cannot check the flag, miss the notification and then
        // sleep on. Nothing sets it back.
        holdsOff_ = true;
    }
    holdsReleased_.notify_all();
}

void Router::answerNextReplies(const std::string& path, int code, const std::string& message, int count) {
    std::lock_guard lock(nextRepliesMutex_);
    NextReplies& next = nextReplies_[canonicalPath(path)];
    next.answers = count;
    next.code = code;
    next.message = message;
}

void Router::serve(const httplib::Request& req, httplib::Response& res) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::optional<UploadedFile> file;
    std::optional<Reply> refused;
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files) {
            if (part.filename.empty()) {
                pairs.emplace_back(name, part.content);
            } else if (file) {
                // A second file refuses the whole request before handlePairs, so no route is
                // looked up and nothing is recorded.
                refused = Reply::fail(kCodeBadValue, "一次只能上传一个文件");
            } else {
                std::string type = part.content_type;
                std::erase(type, '"');
                file = UploadedFile{name, part.filename, type, part.content};
            }
        }
    } else if (!req.body.empty()) {
        // The body is parsed here because the library's params are sorted by key, which would lose
        // the order the client sent.
        pairs = parseFormPairs(req.body);
    } else {
        for (const auto& [key, value] : req.params) pairs.emplace_back(key, value);
    }
    const Reply reply = refused ? *refused : handlePairs(req.path, pairs, req.get_header_value("klcinfo"), std::move(file));
    // Refusals also go out with status 200; the client reads the result from "code" in the body.
    res.status = 200;
    if (reply.stream) {
        // The logging function holds its own copy of the sink, so it does not reach back into the
        // router while the reply is written.
        serveStreamedReply(req, res, reply.stream, writeGap_, [sink = logSink_](const std::string& line) {
            if (sink) sink(line);
        });
        return;
    }
    res.set_content(reply.body(), kReplyContentType);
}

}  // namespace simserver
