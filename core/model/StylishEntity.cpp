/*
 * Registers the tag and tag list models, and converts tags to and from the JSON array text in
 * which a profile stores them.
 */
#include "core/model/StylishEntity.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/values/JsonValue.h"

KL_MODEL_DEFINE(StylishEntity, KL_FIELD(_id), KL_FIELD(type), KL_FIELD(content))

KL_MODEL_DEFINE(StylishList, KL_FIELD(list))

std::vector<std::shared_ptr<StylishEntity>> StylishEntity::entitiesFromStoredText(const std::string& text) {
    std::vector<std::shared_ptr<StylishEntity>> out;
    if (text.empty()) return out;
    const auto json = platform::parseJson(text);
    if (!json || !json->is_array()) return out;
    for (const auto& element : *json) {
        if (!element.is_object()) continue;
        // An element that yields no entity is left out, so the result can be shorter than the
        // array.
        if (auto tag = fromDictionary(element)) out.push_back(tag);
    }
    return out;
}

std::string StylishEntity::storedTextOf(const std::vector<std::shared_ptr<StylishEntity>>& tags) {
    Json array = Json::array();
    for (const auto& tag : tags) {
        if (!tag) continue;
        Json object = Json::object();
        // Has to be the JSON key "id", not the member name: reading back goes through keyMapper,
        // which turns "id" into _id.
        object["id"] = tag->_id;
        object["type"] = tag->type;
        object["content"] = tag->content;
        array.push_back(std::move(object));
    }
    return platform::jsonString(array);
}
