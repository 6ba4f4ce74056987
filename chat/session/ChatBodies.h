#pragma once
// The pieces the sessions share to write and read message bodies (JSON objects of string
// members carried as text; the readers are the store's, chat/store/MessageBodies.h) and
// request descriptions ({"url": path, "params": parameters}).

#include <optional>
#include <string>

#include "chat/store/MessageBodies.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

namespace ChatBodies {

// The text as a JSON string literal ("" for none).
std::string jsonText(const std::optional<std::string>& text);
// The parameters of a request description (empty when it has none).
ValueDictionary requestParams(const ValueDictionary& info);
ValueDictionary requestInfo(const std::string& path, ValueDictionary params);
// The current user's cid and token as a send names them: "cid", "user_cid", "token", after
// the common parameters stamped now (the token moved after the cids).
ValueDictionary sendingParams(const std::string& fallbackCid);
void toast(const std::optional<std::string>& text);

}  // namespace ChatBodies
