/*
 * Fills records from JSON and writes them back, driven by a table that ties properties to JSON
 * keys. ModelSchema builds that table from inherited and own fields; reading, writing, copying and
 * key-value access then go through the entries' field operations. The io functions convert single
 * values and return false for what they refuse, which initWithDictionary turns into a missing key
 * when the entry is required. JSON text and archives are read through initWithDictionary and
 * written through toDictionary, so both follow the same key rules.
 */
#include "platform/foundation/model/JSONModel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/model/ModelDate.h"
#include "platform/foundation/values/JsonValue.h"

// Searches from the property name back to the JSON key. If several keys map to one property, the
// first entry wins; nullopt lets the schema fall back to the property's own name.
std::optional<std::string> JSONKeyMapper::jsonKeyForProperty(std::string_view property) const {
    for (const auto& [key, name] : entries_)
        if (name == property) return key;
    return std::nullopt;
}

namespace platform::model {

namespace {

double finiteOrLimit(double value, double limit) {
    // NaN compares false with both limits and would pass through them, so it is caught first.
    // Infinities end up at the limit of their sign.
    if (std::isnan(value)) return 0;
    if (value > limit) return limit;
    if (value < -limit) return -limit;
    return value;
}

// Numbers, bools and texts convert into one another; null, arrays and objects do not.
bool isScalar(const Json& json) {
    return json.is_number() || json.is_boolean() || json.is_string();
}

}  // namespace

namespace io {

// The scalar reads share the NSNumber / NSString rules of JsonValue.h.
bool read(const Json& json, std::int64_t& out) {
    // Refusal comes before the assignment, so out keeps its old value. The other scalar reads keep
    // the same rule.
    if (!isScalar(json)) return false;
    out = integerValue(json);
    return true;
}

bool read(const Json& json, double& out) {
    if (!isScalar(json)) return false;
    out = finiteOrLimit(doubleValue(json), std::numeric_limits<double>::max());
    return true;
}

bool read(const Json& json, float& out) {
    double value = 0;
    // Goes through the double read to share its conversion rules: 1e300 arrives here intact and
    // becomes the largest float below.
    if (!read(json, value)) return false;
    // Out-of-range conversion to float is undefined, so clamp first.
    out = static_cast<float>(finiteOrLimit(value, std::numeric_limits<float>::max()));
    return true;
}

bool read(const Json& json, bool& out) {
    if (!isScalar(json)) return false;
    out = boolValue(json);
    return true;
}

bool read(const Json& json, std::string& out) {
    // Two ways to fail: the JSON is no scalar, or stringValue has no text for it. Both leave out
    // alone.
    auto text = isScalar(json) ? stringValue(json) : std::nullopt;
    if (!text) return false;
    out = std::move(*text);
    return true;
}

bool read(const Json& json, NSDate& out) {
    if (json.is_number()) {
        // Only instants of the years 1 to 9999, which the text form can write back.
        constexpr double earliest = -62135596800.0;  // 0001-01-01T00:00:00Z
        constexpr double latest = 253402300799.0;    // 9999-12-31T23:59:59Z
        double seconds = json.get<double>();
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too. 253402300799.5 is also refused, being past the last whole second.
        if (!(seconds >= earliest && seconds <= latest)) return false;
        out = NSDate::dateWithTimeIntervalSince1970(seconds);
        return true;
    }
    if (!json.is_string()) return false;
    auto date = dateFromText(json.get_ref<const std::string&>());
    if (!date) return false;
    out = *date;
    return true;
}

bool read(const Json& json, Value& out) {
    out = Value::fromJson(json);
    return true;
}

bool read(const Json& json, ValueDictionary& out) {
    if (!json.is_object()) return false;
    // The object test must come first, because the result of dictionary() is dereferenced
    // unchecked. The copy is made before the temporary Value dies at the end of the statement.
    out = *Value::fromJson(json).dictionary();
    return true;
}

bool read(const Json& json, std::shared_ptr<Json>& out) {
    if (json.is_null() || json.is_discarded()) return false;
    // A deep copy, so the record does not depend on the parsed document staying alive.
    out = std::make_shared<Json>(json);
    return true;
}

bool readRecord(const Json& json, JSONModel& record) {
    // Fills the record in place; after a failure it may hold some of the new values, so callers
    // should not go on using it as if untouched.
    return json.is_object() && record.initWithDictionary(json);
}

std::shared_ptr<JSONModel> copyRecord(const JSONModel& record) {
    return record.copy();
}

std::shared_ptr<Json> copyJson(const Json& json) {
    return std::make_shared<Json>(json);
}

void write(Json& json, std::int64_t value) {
    json = value;
}

void writeUnsigned(Json& json, std::uint64_t value) {
    // The unsigned type is kept: passing through std::int64_t would turn values above
    // 9223372036854775807 negative.
    json = value;
}

void write(Json& json, double value) {
    // JSON has no infinity or NaN, so they become null, which initWithDictionary treats like an
    // absent key.
    json = std::isfinite(value) ? Json(value) : Json(nullptr);
}

double widened(float value) {
    // The float's own shortest text read as a double: 15.8f gives 15.8, not
    // 15.800000190734863.
    double wide = static_cast<double>(value);
    // Non-finite values skip the text step; write(Json&, double) turns them into null.
    if (!std::isfinite(value)) return wide;
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    // If no text could be made, wide still holds the plain conversion from above.
    if (ec == std::errc()) std::from_chars(text, end, wide);
    return wide;
}

void write(Json& json, float value) {
    write(json, widened(value));
}

void write(Json& json, bool value) {
    json = value;
}

void write(Json& json, const std::string& value) {
    json = value;
}

void write(Json& json, const NSDate& value) {
    // Dates are written as text even when they were read from a number of seconds.
    json = textFromDate(value);
}

void write(Json& json, const Value& value) {
    json = value.toJson();
}

void write(Json& json, const ValueDictionary& value) {
    json = Value(value).toJson();
}

void write(Json& json, const Json& value) {
    json = value;
}

void writeRecord(Json& json, const JSONModel& record) {
    json = record.toDictionary();
}

Value toValue(const Json& json) {
    return Value::fromJson(json);
}

namespace {

// Descends into arrays and dictionaries itself instead of calling toJson on the whole value, so
// that records nested at any depth are turned into dictionaries as well. Only values that are
// neither records nor containers reach toJson.
Json jsonOf(const Value& value) {
    if (auto record = value.object<JSONModel>()) return record->toDictionary();
    if (const ValueArray* array = value.array()) {
        Json out = Json::array();
        for (const auto& element : *array) out.push_back(jsonOf(element));
        return out;
    }
    if (const ValueDictionary* dictionary = value.dictionary()) {
        Json out = Json::object();
        for (const auto& [key, element] : *dictionary) out[key] = jsonOf(element);
        return out;
    }
    return value.toJson();
}

}  // namespace

bool withJson(const Value& value, const std::function<bool(const Json&)>& use) {
    // The Json is a temporary that lives only for this call; the callback must copy whatever it
    // wants to keep.
    return use(jsonOf(value));
}

bool isArray(const Json& json) {
    return json.is_array();
}

std::size_t size(const Json& json) {
    return json.size();
}

const Json& element(const Json& json, std::size_t index) {
    // The index is not checked: it must be below size(json), and json must be an array.
    return json[index];
}

void makeArray(Json& json) {
    json = Json::array();
}

Json& append(Json& array) {
    // Adds a null placeholder for the caller to fill through the returned reference. The next
    // append may move the elements, so that reference must not be kept across it.
    array.push_back(nullptr);
    return array.back();
}

}  // namespace io

ModelSchema::ModelSchema(std::string className, const ModelSchema* parent, std::vector<Field> own,
                         const JSONKeyMapper& mapper, bool (*isOptional)(std::string_view))
    : className_(std::move(className)) {
    // Starts from the parent's fields, not its resolved keys, so a subclass's mapper also applies
    // to what it inherits. Parent fields id, name and own fields name, age give id, name, age,
    // with name taken from the subclass.
    std::vector<Field> fields;
    if (parent)
        for (const auto& entry : parent->entries_) fields.push_back(entry.field);
    for (auto& field : own) {
        // A subclass that lists an inherited property again replaces it in place.
        auto same = std::find_if(fields.begin(), fields.end(),
                                 [&](const Field& f) { return f.property == field.property; });
        if (same != fields.end()) *same = std::move(field);
        else fields.push_back(std::move(field));
    }
    // Keys and requirements are resolved with this class's hooks, inherited fields included.
    for (auto& field : fields) {
        // An explicit key wins, then the mapper's, then the property name itself. Both key and
        // requirement are worked out before the field is moved into its entry, since they read
        // from it.
        std::string key = field.explicitKey ? *field.explicitKey
                                            : mapper.jsonKeyForProperty(field.property).value_or(field.property);
        bool required = field.explicitRequired ? *field.explicitRequired : !isOptional(field.property);
        entries_.push_back(Entry{std::move(field), std::move(key), required});
    }
}

const ModelSchema::Entry* ModelSchema::entryForProperty(std::string_view property) const {
    // The constructor keeps property names unique, so the first match is the only one. The pointer
    // refers into the schema and is valid as long as the schema is.
    for (const auto& entry : entries_)
        if (entry.field.property == property) return &entry;
    return nullptr;
}

std::vector<std::shared_ptr<JSONModel>> arrayOfModels(const Json& array,
                                                      const std::function<std::shared_ptr<JSONModel>()>& make,
                                                      NSErrorPtr* error) {
    std::vector<std::shared_ptr<JSONModel>> out;
    // Cleared up front because the loop uses an empty error to recognise the first failure.
    if (error) *error = nullptr;
    if (!array.is_array()) {
        if (error)
            *error = NSError::errorWithDomain(JSONModelErrorDomain, array.is_null() ? JSONModelErrorNilInput
                                                                                    : JSONModelErrorInvalidData,
                                              std::string("The JSON value is not an array."));
        return out;
    }
    // Elements that do not make a record are skipped; the first one's error is reported.
    for (const auto& element : array) {
        // A new record for each element, so a half-filled one that failed is simply dropped; make
        // must not return null. With three elements of which the second fails, the result has two
        // records and error holds the second's error, so a set error does not mean an empty
        // result.
        auto record = make();
        NSErrorPtr elementError;
        if (record->initWithDictionary(element, &elementError)) out.push_back(std::move(record));
        else if (error && !*error) *error = elementError;
    }
    return out;
}

}  // namespace platform::model

const platform::model::ModelSchema& JSONModel::schema() {
    // The base class has no properties of its own. The static gives callers a reference that stays
    // valid between calls.
    static const platform::model::ModelSchema empty;
    return empty;
}

// Reads in place and checks afterwards: all entries are tried before missing keys are reported, so
// one error names them all. Fields read before a failure keep their new values, and an optional
// field whose key is absent or null is left as it was.
bool JSONModel::initWithDictionary(const Json& dictionary, NSErrorPtr* error) {
    if (error) *error = nullptr;
    auto fail = [&](long code, std::string text, ValueDictionary info = {}) {
        info.set(NSLocalizedDescriptionKey, std::move(text));
        if (error) *error = NSError::errorWithDomain(JSONModelErrorDomain, code, std::move(info));
        return false;
    };
    if (dictionary.is_null() || dictionary.is_discarded())
        return fail(JSONModelErrorNilInput, "The JSON value for " + className() + " is null.");
    if (!dictionary.is_object())
        return fail(JSONModelErrorInvalidData, "The JSON value for " + className() + " is not an object.");
    ValueArray missing;
    for (const auto& entry : modelSchema().entries()) {
        auto found = dictionary.find(entry.key);
        // The order matters: the iterator may be dereferenced only once the key is known to exist.
        // A value of the wrong kind counts as missing, so a required integer given as an array is
        // listed among the missing keys.
        bool usable = found != dictionary.end() && !found->is_null() && entry.field.read(*this, *found);
        if (!usable && entry.required) missing.emplace_back(entry.key);
    }

    if (!missing.empty()) {
        // Joined into text such as "id, name" here, because the array itself is moved into the
        // error's info below.
        std::string keys;
        for (const auto& key : missing) keys += (keys.empty() ? "" : ", ") + *key.string();
        platform::log::debug("{} is missing required keys: {}", className(), keys);
        return fail(JSONModelErrorInvalidData, "Required JSON keys are missing for " + className() + ": " + keys,
                    ValueDictionary{{"missingKeys", Value(std::move(missing))}});
    }
    // Runs last, so a check may rely on the required properties having been read.
    if (!validate(dictionary)) {
        platform::log::debug("{} refused what it read", className());
        return fail(JSONModelErrorInvalidData, "The JSON value for " + className() + " fails its check.");
    }
    return true;
}

bool JSONModel::validate(const Json&) { return true; }

bool JSONModel::keptWhereGiven(const Json& dictionary, std::string_view key, bool kept) {
    // False only when the dictionary holds an object under the key and kept is false. With kept
    // false, {"owner": {}} gives false, while {"owner": null}, a text there or no such key gives
    // true.
    if (kept || !dictionary.is_object()) return true;
    const auto it = dictionary.find(key);
    return it == dictionary.end() || !it->is_object();
}

bool JSONModel::initWithString(std::string_view jsonText, NSErrorPtr* error) {
    std::optional<Json> parsed = platform::parseJson(jsonText);
    // Text that does not parse fails before any field is touched; later failures follow the rules
    // of initWithDictionary.
    if (!parsed) {
        if (error)
            *error = NSError::errorWithDomain(JSONModelErrorDomain, JSONModelErrorBadJSON,
                                              "The text for " + className() + " is not valid JSON.");
        return false;
    }
    return initWithDictionary(*parsed, error);
}

Json JSONModel::toDictionary() const {
    Json out = Json::object();
    for (const auto& entry : modelSchema().entries()) {
        Json value;
        // A write that returns false leaves the key out altogether, rather than storing null.
        if (entry.field.write(*this, value)) out[entry.key] = std::move(value);
    }
    return out;
}

Json JSONModel::toDictionary(const std::vector<std::string>& propertyNames) const {
    Json out = Json::object();
    const auto& schema = modelSchema();
    for (const auto& name : propertyNames) {
        const auto* entry = schema.entryForProperty(name);
        // Unknown names are skipped. So is a name whose key is already present, which makes
        // repeated names harmless and lets the first of two properties sharing a key win.
        if (!entry || out.contains(entry->key)) continue;
        Json value;
        if (entry->field.write(*this, value)) out[entry->key] = std::move(value);
    }
    return out;
}

std::string JSONModel::toJSONString() const {
    return platform::jsonString(toDictionary());
}

std::string JSONModel::toJSONString(const std::vector<std::string>& propertyNames) const {
    return platform::jsonString(toDictionary(propertyNames));
}

void JSONModel::encodeWithCoder(NSCoder& coder) {
    // The archive holds the record as one JSON text, so a change to a class's keys or required
    // properties also affects archives already written.
    coder.encodeObject(Value(toJSONString()), kJSONModelArchiveKey);
}

std::shared_ptr<NSObject> JSONModel::initWithCoder(NSCoder& coder) {
    Value text = coder.decodeObjectForKey(kJSONModelArchiveKey);
    // The text is tested before it is dereferenced. An archive without it, or one that lacks a
    // required key, gives nullptr instead of a partly filled record.
    if (!text.string() || !initWithString(*text.string())) return nullptr;
    return self();
}

Value JSONModel::valueForKey(std::string_view key) const {
    // Looks up by property name, not by JSON key; names outside the schema are left to NSObject.
    if (const auto* entry = modelSchema().entryForProperty(key)) return entry->field.get(*this);
    return NSObject::valueForKey(key);
}

void JSONModel::setValueForKey(const Value& value, std::string_view key) {
    const auto* entry = modelSchema().entryForProperty(key);
    if (!entry) {
        NSObject::setValueForKey(value, key);
        return;
    }
    // Nothing clears a property that can be empty. A scalar has no empty state, so it falls
    // through to the report below and keeps its value.
    if (value.isNothing() && !entry->field.scalar) {
        entry->field.clear(*this);
        return;
    }
    if (value.isNothing() || !entry->field.set(*this, value))
        platform::logProblem(className() + "." + std::string(key) + " cannot take " + value.description() + ".");
}

std::shared_ptr<JSONModel> JSONModel::copy() const {
    // Only properties in the schema are carried over; other members keep what newModel() gave
    // them.
    auto out = newModel();
    for (const auto& entry : modelSchema().entries()) entry.field.copy(*out, *this);
    return out;
}

std::string JSONModel::description() const {
    return "<" + className() + "> " + toJSONString();
}

namespace platform::model {
// Explicit instantiation compiles all members of MemberOps for each listed type, so a type added
// here must support every operation, not just those in use.
template struct MemberOps<std::int32_t>;
template struct MemberOps<std::int64_t>;
template struct MemberOps<double>;
template struct MemberOps<float>;
template struct MemberOps<bool>;
template struct MemberOps<std::string>;
template struct MemberOps<NSDate>;
template struct MemberOps<Value>;
template struct MemberOps<ValueDictionary>;
template struct MemberOps<std::shared_ptr<Json>>;
template struct MemberOps<std::optional<std::int32_t>>;
template struct MemberOps<std::optional<std::int64_t>>;
template struct MemberOps<std::optional<double>>;
template struct MemberOps<std::optional<bool>>;
template struct MemberOps<std::optional<std::string>>;
template struct MemberOps<std::vector<std::string>>;
template struct MemberOps<std::vector<Value>>;
}  // namespace platform::model
