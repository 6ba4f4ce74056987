/*
 * Reads and updates review objects whose fields may be missing or of an unexpected kind. The
 * readers check the kind before taking a value and fall back to an empty, zero or false result,
 * while the two setters write into the caller's object in place. Objects and lists are returned as
 * copies, so changing one leaves the source as it was.
 */
#include "ratings/KLReviewItem.h"

#include <charconv>
#include <cmath>

namespace KLReviewItem {

namespace {

// Ids sent as 42, 42.0 or "42" all come out as "42", so callers can handle them as one kind.
std::string idText(const Json& item, const char* key) {
    auto it = item.is_object() ? item.find(key) : item.end();
    if (!item.is_object() || it == item.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    if (it->is_number_float() && std::isfinite(it->get<double>())) return std::to_string(static_cast<std::int64_t>(it->get<double>()));
    return {};
}

// A number, or a text holding one; 0 otherwise.
std::int64_t wholeNumber(const Json& object, const char* key) {
    auto it = object.is_object() ? object.find(key) : object.end();
    if (!object.is_object() || it == object.end()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float() && std::isfinite(it->get<double>())) return static_cast<std::int64_t>(it->get<double>());
    if (it->is_string()) {
        const std::string text = it->get<std::string>();
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be an integer in range: "12" gives 12, while "12a", "4.5" and " 12"
        // give 0.
        return error == std::errc() && end == text.data() + text.size() ? value : 0;
    }
    return 0;
}

}  // namespace

const char* authorKey(long role) { return role == 2 ? "passenger_info" : "driver_info"; }

Json author(const Json& item, long role) {
    if (!item.is_object()) return Json::object();
    auto it = item.find(authorKey(role));
    return it != item.end() && it->is_object() ? *it : Json::object();
}

std::string reviewId(const Json& item) { return idText(item, "id"); }
std::string rideId(const Json& item) { return idText(item, "ride_id"); }

std::int64_t score(const Json& item) { return wholeNumber(item, "score"); }

// A null review_back counts as unanswered; an empty object counts as answered.
bool isAnswered(const Json& item) { return item.is_object() && item.contains("review_back") && !item["review_back"].is_null(); }

// Only a boolean or a number can mark a review closed; a text such as "1" reads as open.
bool isClosed(const Json& item) {
    if (!item.is_object()) return false;
    auto it = item.find("review_closed");
    if (it == item.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return false;
}

void setAnswer(Json& item, const std::string& content) {
    // Indexing an array or a text by key would throw, so a non-object is left unchanged.
    if (!item.is_object()) return;
    item["review_back"] = Json{{"content", content}};
}

void setAppeal(Json& item, const Json& record) {
    if (!item.is_object()) return;
    item["compaint_info"] = record;
}

Json pageList(const Json& reply) {
    if (!reply.is_object()) return Json::array();
    auto it = reply.find("list");
    return it != reply.end() && it->is_array() ? *it : Json::array();
}

std::int64_t pageTotal(const Json& reply) { return wholeNumber(reply, "total_count"); }

std::optional<Json> oneReview(const Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    // The order matters when both are objects: the first key wins. A value of another kind is
    // passed over.
    for (const char* key : {"d2pReview", "p2dReview"}) {
        auto it = reply.find(key);
        if (it != reply.end() && it->is_object()) return *it;
    }
    return std::nullopt;
}

}  // namespace KLReviewItem
