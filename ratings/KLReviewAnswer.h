#pragma once
// Answering a received review, as the review list and the one-review screen do: a text over
// 800 UTF-16 units is refused with "你写的太多了，精简一下吧" (the bar stays); otherwise it is
// trimmed of spaces and tabs at both ends and, when anything is left, sent with
// "/User/reviewBack". A refusal shows the server's message, a failure the error's description;
// the item is the caller's to change on success.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

namespace KLReviewAnswer {

inline constexpr std::size_t kMaxLength = 800;
inline constexpr const char* kTooLongText = "你写的太多了，精简一下吧";

enum class Check { TooLong, Blank, Ready };
struct Checked {
    Check check = Check::Blank;
    std::string text;  // the trimmed answer when Ready
};
Checked check(const std::string& typed);

// Posts the answer for the item; done(true) after "code" 0 (on the main thread).
void send(const Json& item, const std::string& answer, std::function<void(bool accepted)> done);

}  // namespace KLReviewAnswer
