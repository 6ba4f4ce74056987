#pragma once
// The operator's side of the request signature: the request key "vkey" derived from "actid"
// and "ts", and "sig" recomputed over every parameter the client signed (all but the
// reserved ones), long texts cut as the client cuts them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simserver {

struct SignedParam {
    std::string key;
    std::string value;    // text, or the raw bytes of an uploaded file
    bool binary = false;  // an uploaded file: signed as its "<0a1b2c3d 4e5f>" hex text
};

// Values longer than this (in UTF-16 units) are cut for the signature.
inline constexpr std::size_t kSignatureValueLimit = 50;

// Upper-case MD5 of (upper-case MD5 of upper(actId + ts)) + salt.
std::string requestKey(std::string_view actId, std::string_view ts, std::string_view salt);

// The signed form of one text value: whole when it has at most `limit` UTF-16 units, else its
// first `limit` units, or whole characters when that cut would split one (see the .cpp).
std::string signatureValue(std::string_view text, std::size_t limit);

// Lower-case MD5 of the sorted "key=value" pairs followed by the key; nullopt when a key or a
// text value has no UTF-8 form (the client then sends its fallback signature).
std::optional<std::string> computeSignature(const std::vector<SignedParam>& params, std::string_view vkey,
                                            std::size_t limit = kSignatureValueLimit);

}  // namespace simserver
