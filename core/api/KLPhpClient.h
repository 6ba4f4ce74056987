#pragma once
// The API client, and the way new code calls the server (see core/api/ServerReply.h): a path
// and its parameters become a signed form POST to the API host under "V3", with fresh client
// information in "klcinfo"; the reply's code is examined. Code 205 (the session is no longer
// valid) returns the user to the first screen, ends the session and gives the caller the error
// (domain "Server", code 401, user info {"message": the server's message}). A reply that is not
// a JSON object gives the caller the error (domain "Server", code 102, "服务异常，请稍后重试").
//
// A reply: a JSON object with "code" (0 success, 205 forced logout, anything else a failure),
// "message" (shown to the user on failure) and the path's data.

#include <functional>
#include <optional>
#include <string>

#include "core/api/KLHttpClient.h"
#include "core/api/ServerReply.h"

class KLPhpClient : public KLHttpClient {
public:
    using Completion = KLHttpClient::ReplyCompletion;

    enum UploadContentType : int { UploadJPEG = 0, UploadAMR = 1 };

    // Merges entries into the static common parameters (made on the first call with "actid",
    // "mobiletype" and "version").
    static void setCommonParams(const ValueDictionary& params);
    static ValueDictionary commonParams();
    // Drops one entry of the common parameters (the session's token when the session changes).
    static void removeCommonParam(const std::string& key);

    static void request(const std::string& path, const ValueDictionary& params, Completion completion);
    // success gets (nil, reply) for code 0; anything else goes to failed, or without a failed
    // block shows the reply's message (else the error's description) as a toast.
    static void request(const std::string& path, const ValueDictionary& params, Completion success,
                        Completion failed);
    // A signed multipart POST of parameters holding one binary value; a 205 is an ordinary
    // failed reply here.
    static void upload(const std::string& path, const ValueDictionary& params, Completion completion,
                       int contentType);

    // The transport's request with "klcinfo" set to fresh client information.
    static NSMutableURLRequestPtr generatRequest(const std::string& url, const std::string& method);

    // The parameters of a request as they are sent: the common parameters, the caller's, then
    // signed.
    static ValueDictionary signedParameters(const ValueDictionary& params);
    // The toast of a failure without a failed block: the reply's message, else the error's.
    static void showFailure(const NSErrorPtr& error, const std::optional<Json>& reply);
    // Whether a reply's "code" is present (not null, not an empty text) and reads as `code`.
    static bool replyHasCode(const std::optional<Json>& reply, int code);
    static bool replyHasCode(const Json& reply, int code);
};
