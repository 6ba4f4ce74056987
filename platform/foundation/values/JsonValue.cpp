#include "platform/foundation/values/JsonValue.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/values/JsonTextReader.h"

namespace platform {
namespace {

constexpr std::size_t kJsonMaxDepth = 512;

// What a block of `bytes` takes from the heap, as glibc's allocator lays blocks out.
constexpr std::size_t heapBlock(std::size_t bytes) {
    return std::max<std::size_t>(32, (bytes + 8 + 15) & ~std::size_t(15));
}

// The estimated cost of the values, counted as they are built: an array item or an object
// member is its slot twice over (a vector's spare capacity), a text its string object plus
// the characters beyond what the string keeps inline, a container its vector object. The
// counts stay at or above what the heap really gives (the bench compares the two).
constexpr std::size_t kArrayItemCost = 2 * sizeof(Json);
constexpr std::size_t kObjectMemberCost = 2 * sizeof(Json::object_t::value_type);
constexpr std::size_t kTextCost = heapBlock(sizeof(Json::string_t));
constexpr std::size_t kContainerCost = heapBlock(std::max(sizeof(Json::object_t), sizeof(Json::array_t)));
// An object's key index: a node and a bucket per member.
constexpr std::size_t kIndexedMemberCost = heapBlock(3 * sizeof(void*)) + 2 * sizeof(void*);
// Objects smaller than this find a repeated key by looking through their members.
constexpr std::size_t kIndexedObjectSize = 32;

std::size_t textCharactersCost(const std::string& text) {
    static const std::size_t inlineCapacity = std::string().capacity();
    return text.size() > inlineCapacity ? heapBlock(text.size() + 1) : 0;
}

// Builds the values of a text as nlohmann's own reader does (a repeated key keeps its first
// place and takes the last value), counting their cost as it goes; it gives up when the cost
// passes the budget or the nesting passes kJsonMaxDepth (deep nesting would overflow the
// stack of the recursive writers later on). Once an object has grown, its keys are found
// through an index, so an object of many keys is read in linear time, not quadratic.
class BoundedJsonBuilder {
public:
    BoundedJsonBuilder(std::size_t budget, JsonTextFilter filter) : budget_(budget), filter_(filter) {}

    Json take() { return std::move(root_); }
    bool overBudget() const { return overBudget_; }

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
    bool number_float(Json::number_float_t value) { return place(Json(value)); }
    // The reader makes each token afresh: its texts may be taken, not copied.
    bool string(Json::string_t& value) {
        if (filter_) filter_(value, valueKey());
        return charge(kTextCost + textCharactersCost(value)) && place(Json(std::move(value)));
    }
    bool start_object() { return open(Json::object()); }
    bool start_array() { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& key) {
        if (!charge(kObjectMemberCost + textCharactersCost(key))) return false;
        Open& top = open_.back();
        Members& members = top.value->get_ref<Json::object_t&>();
        if (top.index) {
            if (!charge(kIndexedMemberCost)) return false;
            members.emplace_back(std::move(key), nullptr);
            const auto [at, added] = top.index->insert(members.size() - 1);
            if (!added) members.pop_back();
            memberAt_ = *at;
            member_ = &members[memberAt_].second;
            return true;
        }
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].first == key) {
                memberAt_ = i;
                member_ = &members[i].second;
                return true;
            }
        }
        members.emplace_back(std::move(key), nullptr);
        memberAt_ = members.size() - 1;
        member_ = &members.back().second;
        if (members.size() == kIndexedObjectSize) {
            if (!charge(kIndexedMemberCost * members.size())) return false;
            top.index = std::make_unique<MemberIndex>(0, MemberHash{&members}, SameKey{&members});
            for (std::size_t i = 0; i < members.size(); ++i) top.index->insert(i);
        }
        return true;
    }

private:
    using Members = Json::object_t::Container;
    // Members by position, hashed and compared by their keys.
    struct MemberHash {
        const Members* members;
        std::size_t operator()(std::size_t at) const { return std::hash<std::string_view>()((*members)[at].first); }
    };
    struct SameKey {
        const Members* members;
        bool operator()(std::size_t a, std::size_t b) const { return (*members)[a].first == (*members)[b].first; }
    };
    using MemberIndex = std::unordered_set<std::size_t, MemberHash, SameKey>;
    // A container being filled. Its address stays put: its parent grows only after it closed.
    struct Open {
        Json* value;
        std::unique_ptr<MemberIndex> index;
        // An array's items are found under the key the array is (for the text filter).
        std::string key;
    };

    // The key the next value is found under: its member's, its array's, or "" at the top.
    std::string_view valueKey() const {
        if (open_.empty()) return {};
        const Open& top = open_.back();
        if (top.value->is_array()) return top.key;
        const Members& members = top.value->get_ref<const Json::object_t&>();
        return members[memberAt_].first;
    }

    bool charge(std::size_t cost) {
        used_ += cost;
        if (used_ <= budget_) return true;
        overBudget_ = true;
        return false;
    }

    // The value in its place: the root, the next item of the open array, or the member the
    // last key named.
    Json* place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back().value;
        if (parent.is_array()) {
            if (!charge(kArrayItemCost)) return nullptr;
            auto& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *member_ = std::move(value);
        return member_;
    }

    bool open(Json&& container) {
        if (open_.size() >= kJsonMaxDepth || !charge(kContainerCost)) return false;
        std::string key = filter_ && container.is_array() ? std::string(valueKey()) : std::string();
        Json* placed = place(std::move(container));
        if (!placed) return false;
        open_.push_back({placed, nullptr, std::move(key)});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    const std::size_t budget_;
    const JsonTextFilter filter_;
    std::size_t used_ = 0;
    bool overBudget_ = false;
    Json root_;
    std::vector<Open> open_;
    Json* member_ = nullptr;
    std::size_t memberAt_ = 0;
};

// Scalars go through Value, so JSON reads and dynamic-value reads share one set of rules.
Value scalar(const Json& json) {
    if (json.is_array() || json.is_object()) return Value();
    return Value::fromJson(json);
}

const Json& memberOrNull(const Json& object, std::string_view key) {
    static const Json null;
    const Json* member = jsonMember(object, key);
    return member ? *member : null;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
    return parseJson(text, nullptr);
}

std::optional<Json> parseJson(std::string_view text, JsonTextFilter filter) {
    BoundedJsonBuilder builder(kJsonMaximumBuildCost, filter);
    if (!jsontext::read(text, builder)) {
        if (builder.overBudget())
            platform::log::warn("json: a text of {} bytes would cost more than {} MiB to read; it is refused",
                                text.size(), kJsonMaximumBuildCost >> 20);
        return std::nullopt;
    }
    return builder.take();
}

std::optional<Json> parseJson(const NSData& data) {
    return parseJson(data, nullptr);
}

std::optional<Json> parseJson(const NSData& data, JsonTextFilter filter) {
    return parseJson(std::string_view(reinterpret_cast<const char*>(data.bytes()), data.length()), filter);
}

std::string jsonString(const Json& json) {
    return json.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string jsonPrettyString(const Json& json) {
    return json.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

namespace {

Json jsonWithSortedKeys(const Json& json) {
    if (json.is_array()) {
        Json out = Json::array();
        for (const Json& item : json) out.push_back(jsonWithSortedKeys(item));
        return out;
    }
    if (!json.is_object()) return json;
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    Json out = Json::object();
    for (const std::string& key : keys) out[key] = jsonWithSortedKeys(json[key]);
    return out;
}

}  // namespace

std::string jsonPrettyString(const Json& json, bool sortedKeys) {
    return jsonPrettyString(sortedKeys ? jsonWithSortedKeys(json) : json);
}

NSData jsonData(const Json& json) {
    return NSData::fromString(jsonString(json));
}

const Json* jsonMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool hasKey(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    if (!member || member->is_null()) return false;
    if (member->is_string()) return !member->get_ref<const std::string&>().empty();
    return true;
}

bool hasKey(const Value& dictionary, std::string_view key) {
    const Value& member = dictionary[key];
    if (member.isNothing()) return false;
    if (const std::string* s = member.string()) return !s->empty();
    return true;
}

bool isNull(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member && member->is_null();
}

bool containsKey(const Json& object, std::string_view key) {
    return jsonMember(object, key) != nullptr;
}

std::int32_t intValue(const Json& value) {
    return scalar(value).intValue();
}

std::int64_t integerValue(const Json& value) {
    return scalar(value).integerValue();
}

long long longLongValue(const Json& value) {
    return scalar(value).longLongValue();
}

double doubleValue(const Json& value) {
    return scalar(value).doubleValue();
}

float floatValue(const Json& value) {
    return scalar(value).floatValue();
}

bool boolValue(const Json& value) {
    return scalar(value).boolValue();
}

std::optional<std::string> stringValue(const Json& value) {
    return scalar(value).stringValue();
}

std::int32_t intValue(const Json& object, std::string_view key) {
    return intValue(memberOrNull(object, key));
}

std::int64_t integerValue(const Json& object, std::string_view key) {
    return integerValue(memberOrNull(object, key));
}

long long longLongValue(const Json& object, std::string_view key) {
    return longLongValue(memberOrNull(object, key));
}

double doubleValue(const Json& object, std::string_view key) {
    return doubleValue(memberOrNull(object, key));
}

float floatValue(const Json& object, std::string_view key) {
    return floatValue(memberOrNull(object, key));
}

bool boolValue(const Json& object, std::string_view key) {
    return boolValue(memberOrNull(object, key));
}

std::optional<std::string> stringValue(const Json& object, std::string_view key) {
    return stringValue(memberOrNull(object, key));
}

}  // namespace platform
