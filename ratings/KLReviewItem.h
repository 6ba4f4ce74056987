#pragma once
// The review item: one review as the review lists and the one-review reply deliver it, a JSON
// object the review screens hold and write into after an answer or an appeal. Its author is
// "passenger_info" when the listed role is 2 (the user as a driver), else "driver_info".
// Values of the wrong kind read as absent, never throw.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

namespace KLReviewItem {


// "passenger_info" for role 2, else "driver_info".
const char* authorKey(long role);
// The author's object, or an empty object.
Json author(const Json& item, long role);
// The id as text ("id" a number or a text); empty when there is none.
std::string reviewId(const Json& item);
// "ride_id" as text, the same way.
std::string rideId(const Json& item);
// "score" read as a whole number (a number or a text); 0 otherwise.
std::int64_t score(const Json& item);
// Answered once "review_back" is present, whatever its content.
bool isAnswered(const Json& item);
bool isClosed(const Json& item);
// After an accepted answer: "review_back" becomes {"content": text}.
void setAnswer(Json& item, const std::string& content);
// After an accepted appeal: "compaint_info" becomes the record.
void setAppeal(Json& item, const Json& record);

// A page reply's "list" (an empty array without one) and "total_count" (0 without one).
Json pageList(const Json& reply);
std::int64_t pageTotal(const Json& reply);
// The one-review reply's item: "d2pReview", else "p2dReview"; nullopt without either.
std::optional<Json> oneReview(const Json& reply);

}  // namespace KLReviewItem
