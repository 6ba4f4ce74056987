#include "core/model/PersonalityEntity.h"

#include <nlohmann/json.hpp>

#include "core/model/StylishEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/values/JsonValue.h"

KL_MODEL_DEFINE(PersonalityEntity, KL_FIELD(ageSection), KL_FIELD(appearArea), KL_FIELD(homeTown),
                KL_FIELD(profession), KL_FIELD(stylishes), KL_FIELD(company_name), KL_FIELD(company_logo),
                KL_FIELD(voice_msg), KL_FIELD(married_status))

namespace {

constexpr const char* kUnset = "未设置";
constexpr const char* kTagSeparator = " · ";

}  // namespace

std::string PersonalityEntity::getHomeTownForShow() const {
    if (homeTown.empty()) return kUnset;
    auto parts = NSString::componentsSeparatedByString(homeTown, "|");
    if (parts.size() == 1) return parts[0];
    // A municipality comes as the same name twice; Jilin is both a province and its city.
    if (parts[0] == parts[1] && parts[0] != "吉林") return parts[0];
    return NSString::stringByReplacingOccurrencesOfString(homeTown, "|", "  ");
}

std::string PersonalityEntity::getAgeLevelForShow() const {
    return ageSection.empty() ? kUnset : ageSection;
}

std::string PersonalityEntity::getCompanyNameForShow() const {
    return company_name.empty() ? "公司未设置" : company_name;
}

std::string PersonalityEntity::getMarriedStatusForShow() const {
    static const char* const kStatuses[] = {"保密", "单身", "已婚", "同性", "恋爱中"};
    // Codes beyond the known five read as unset too.
    if (married_status < 0 || married_status >= static_cast<std::int32_t>(std::size(kStatuses)))
        return "情感状态未设置";
    return kStatuses[married_status];
}

std::string PersonalityEntity::getStylishesForShow() const {
    if (stylishes.empty()) return kUnset;
    auto parsed = platform::parseJson(stylishes);
    if (!parsed || !parsed->is_array()) return {};
    std::string text;
    for (const Json& element : *parsed) {
        // An element that makes no tag adds nothing.
        auto tag = StylishEntity::fromDictionary(element);
        if (!tag) continue;
        text += tag->content;
        text += kTagSeparator;
    }
    // Drops the last separator; a text of fewer than four characters is left as it is.
    if (NSString::length(text) >= 4) text.erase(text.size() - std::char_traits<char>::length(kTagSeparator));
    return text;
}
