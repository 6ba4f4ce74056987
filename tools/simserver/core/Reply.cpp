/*
 * Builds the text of a reply, either by collecting the pieces its stream writes or by dumping
 * code, message and data keys as one JSON object.
 */
#include "tools/simserver/core/Reply.h"

namespace simserver {

std::string Reply::body() const {
    if (stream) {
        std::string text;
        stream([&text](std::string_view piece) {
            text.append(piece);
            return Written{true, piece.size()};
        });
        return text;
    }
    nlohmann::ordered_json out;
    out["code"] = code;
    if (sendsMessage) out["message"] = message;
    if (data.is_object()) {
        for (const auto& [key, value] : data.items()) {
            if (key != "code" && key != "message") out[key] = value;
        }
    }
    // Bytes that are not UTF-8 become replacement characters; the default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace simserver
