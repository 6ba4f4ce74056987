#pragma once
// A user's personality: age bracket, home town, profession, style tags, company, voice
// introduction and relationship status, with the texts the profile screens show for them.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class VoiceMsgEntity;

class PersonalityEntity : public JSONModel {
public:
    std::string ageSection;
    std::string appearArea;  // area the user is often in
    std::string homeTown;    // "province|city", or a single name
    std::string profession;
    std::string stylishes;  // JSON text: an array of style tag objects
    std::string company_name;
    std::string company_logo;
    std::shared_ptr<VoiceMsgEntity> voice_msg;
    std::int32_t married_status = 0;  // 0 "保密", 1 "单身", 2 "已婚", 3 "同性", 4 "恋爱中"

    // Both parts joined by two spaces, or one part where the two are the same city.
    std::string getHomeTownForShow() const;
    std::string getAgeLevelForShow() const;
    std::string getCompanyNameForShow() const;
    std::string getMarriedStatusForShow() const;
    // The tag texts joined by " · "; empty when the text is no JSON array of tags.
    std::string getStylishesForShow() const;

    KL_MODEL_DECLARE(PersonalityEntity)
};
