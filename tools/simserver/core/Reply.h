#pragma once
// What a handler answers: the operator's reply object {"code", "message", ...} whose data keys
// sit beside "code" at the top level, where the client reads them ("userinfo", "list", ...).

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace simserver {

// Codes of the operator's replies. 0 is success and 205 ends the client's session; the others
// are refusals whose message the client shows.
enum ReplyCode : int {
    kCodeOk = 0,
    kCodeMissingParameter = 201,
    kCodeBadSignature = 202,
    kCodeBadClientInfo = 203,
    kCodeUnknownInterface = 204,
    kCodeSessionInvalid = 205,
    kCodeLoginFailed = 206,
    kCodeWrongCheckCode = 207,
    kCodeCheckCodeExpired = 208,
    kCodeTooManyTries = 209,
    kCodePasswordReset = 210,  // the success code of "/User/passwordForget"
    kCodeAccountExists = 211,
    kCodeCodeAlreadySent = 212,  // the client restarts its countdown on this one
    kCodeBadPhone = 213,
    kCodeNoAccount = 214,
    kCodeBadValue = 215,
    kCodeForbidden = 216,
    kCodeUpstreamPending = 217,
    kCodeControlOff = 403,
};

struct Reply {
    int code = kCodeOk;
    std::string message;
    nlohmann::json data = nlohmann::json::object();
    // Some paths answer success without a "message" key (their clients toast any message).
    bool sendsMessage = true;
    // A body too long to build before its first byte is written as it is made, instead of from
    // the fields above: the writer runs once, on the connection's thread, and hands each piece
    // to `write`, which answers whether all of it was written; when not, the reply was cut (the
    // client stopped taking bytes or went away) and `reached` tells how many of the piece's
    // first bytes may have reached the client (0: none). The writer returns false to cut the
    // reply off, which the client sees as a broken body.
    struct Written {
        bool whole = false;
        std::size_t reached = 0;
    };
    using Write = std::function<Written(std::string_view piece)>;
    using Writer = std::function<bool(const Write& write)>;
    Writer stream;

    static Reply ok(std::string message = "成功", nlohmann::json data = nlohmann::json::object()) {
        return {kCodeOk, std::move(message), std::move(data)};
    }
    static Reply fail(int code, std::string message) { return {code, std::move(message), nlohmann::json::object()}; }
    static Reply okWithoutMessage(nlohmann::json data) { return {kCodeOk, {}, std::move(data), false}; }

    // The JSON text sent: "code", "message", then the data keys (or all the stream writes).
    std::string body() const;
};

// Every API reply goes out as "text/html": the older client accepts no other type.
inline constexpr const char* kReplyContentType = "text/html; charset=utf-8";

}  // namespace simserver
