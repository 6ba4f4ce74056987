#pragma once
// The request signature: the lower-case MD5 of the parameters' "key=value" pairs, sorted by
// their UTF-16 units and joined without separators, followed by the key. Texts longer than the
// limit (in UTF-16 units) are cut for the signature only.

#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"

class ToolHelper {
public:
    // params nullptr or key nullopt: md5 of the key alone (nullopt without a key).
    static std::optional<std::string> signature(const ValueDictionary* params, const std::optional<std::string>& key,
                                                long valueLenLimit);

    // The text a value is signed as: a text (cut to the limit), a number in decimal as the
    // body writes it, data as "<0a1b2c3d 4e5f>", a list or a dictionary as its JSON text.
    static std::string signedValueText(const Value& value, long valueLenLimit);
    // A text cut for the signature: texts of at most `limit` UTF-16 units (or any text when
    // `limit` < 1) stay whole; longer ones keep their first `limit` units. Where that cut would
    // split a surrogate pair, the text is cut at whole characters instead: the shortest run of
    // whole composed character sequences covering the first `limit` units; when that run is
    // longer than `limit` bytes in UTF-8 (and `limit` >= 2), the run covering n units is taken
    // for n = limit-1, limit-2, ... down to the first run of at most `limit` bytes (or n = 1).
    // The server cuts the same way, so any other cut breaks the signature.
    static std::string cutForSignature(const std::string& text, long limit);
};
