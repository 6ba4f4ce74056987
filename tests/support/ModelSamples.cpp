/*
 * Builds JSON replies from a model class's own field table, so tests can feed records without
 * hand-written samples. sampleJson and sampleValue call each other: the first walks a table's
 * entries, the second makes one value and returns to the first, one level lower, for nested
 * records. The mistyped and uniform variants stay flat.
 */
#include "tests/support/ModelSamples.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/base/ClassRegistry.h"

namespace kelotest {

using platform::model::FieldKind;
using platform::model::ModelSchema;

std::vector<std::string> modelClassNames() {
    std::vector<std::string> names;
    for (const auto& name : platform::ClassRegistry::classNames())
        if (makeModel(name)) names.push_back(name);
    return names;
}

std::shared_ptr<JSONModel> makeModel(const std::string& className) {
    Class cls = NSClassFromString(className);
    // The cast turns an instance of a class that is no JSONModel into null, the same result as an
    // unknown name.
    return cls ? std::dynamic_pointer_cast<JSONModel>(cls->create()) : nullptr;
}

namespace {

Json sampleValue(const ModelSchema::Entry& entry, int depth) {
    const auto& field = entry.field;
    switch (field.kind) {
        case FieldKind::Integer: return 7;
        case FieldKind::Real: return 1.5;
        case FieldKind::Boolean: return true;
        case FieldKind::Text: return "sample " + field.property;
        case FieldKind::Date: return "2015-06-01T12:00:00+0800";
        case FieldKind::Record: return sampleJson(field.recordSchema(), depth - 1);
        case FieldKind::Array:
            // Without a record schema the array holds plain values, whatever the depth.
            if (!field.recordSchema) return Json::array({1, "x"});
            if (depth <= 0) return Json::array();
            return Json::array({sampleJson(field.recordSchema(), depth - 1)});
        case FieldKind::Dictionary: return Json{{"k", 1}};
        case FieldKind::Any: return Json{{"k", Json::array({1})}};
    }
    return nullptr;
}

}  // namespace

Json sampleJson(const ModelSchema& schema, int depth) {
    Json out = Json::object();
    // With depth 1, a record field is built at depth 0 and so keeps its required keys only.
    // Required records still nest below that, with depth going negative.
    for (const auto& entry : schema.entries())
        if (depth > 0 || entry.required) out[entry.key] = sampleValue(entry, depth);
    return out;
}

Json mistypedJson(const ModelSchema& schema) {
    Json out = Json::object();
    for (const auto& entry : schema.entries()) {
        switch (entry.field.kind) {
            case FieldKind::Integer:
            case FieldKind::Real:
            case FieldKind::Boolean:
            case FieldKind::Text:
            case FieldKind::Date:
            case FieldKind::Array: out[entry.key] = Json{{"nested", Json::array({1})}}; break;
            case FieldKind::Record:
            case FieldKind::Dictionary: out[entry.key] = Json::array({Json::object()}); break;
            case FieldKind::Any: break;  // takes anything
        }
    }
    return out;
}

Json uniformJson(const ModelSchema& schema, const Json& value) {
    Json out = Json::object();
    for (const auto& entry : schema.entries()) out[entry.key] = value;
    return out;
}

}  // namespace kelotest
