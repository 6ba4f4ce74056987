/*
 * Maps post, author, photo, topic and reply records to JSON keys and derives the values the feeds
 * display. A post dictionary goes through a strict check of its fields before the record is
 * filled, so a wrongly typed value yields no record instead of a half-read one. The display
 * helpers work on the finished record and turn missing parts into empty strings or false.
 */
#include "social/feed/PostEntity.h"

#include <nlohmann/json.hpp>

#include "core/model/MapPointEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "social/feed/CategoryEntity.h"
#include "social/feed/PostReplyEntity.h"

// These lists form the schema that strictRecordFromDictionary walks, so a key that is not listed
// is ignored there, whatever its value.
KL_MODEL_DEFINE(PostItemUserEntity, KL_FIELD(name), KL_FIELD(gender), KL_FIELD(role), KL_FIELD(logourl), KL_FIELD(bigLogourl),
                KL_FIELD(is_verified_driver), KL_FIELD(voice_msg))
KL_MODEL_DEFINE(PostImageEntity, KL_FIELD(image_id), KL_FIELD(thumb_url), KL_FIELD(url))
KL_MODEL_DEFINE(PostEntity, KL_FIELD(post_cid), KL_FIELD(user_cid), KL_FIELD(post_user_info), KL_FIELD(category),
                KL_FIELD(category_id), KL_FIELD(content), KL_FIELD(images), KL_FIELD(create_time), KL_FIELD(update_time),
                KL_FIELD(likes_num), KL_FIELD(replies_num), KL_FIELD(dest_location), KL_FIELD(post_location),
                KL_FIELD(distance_text), KL_FIELD(liked))
KL_MODEL_DEFINE(CategoryEntity, KL_FIELD(_id), KL_FIELD(title), KL_FIELD(desc), KL_FIELD(image_url))
KL_MODEL_DEFINE(PostReplyEntity, KL_FIELD(post_cid), KL_FIELD(user_cid), KL_FIELD(re_user_name), KL_FIELD(reply_user_info),
                KL_FIELD(content), KL_FIELD(create_time))

namespace {

// "2" as a number or a text: the integer value of the gender code.
bool genderIsFemale(const std::string& gender) {
    std::int64_t value = 0;
    return platform::model::io::read(Json(gender), value) && value == 2;
}

std::vector<std::string> photoKeys(const std::vector<ValueDictionary>& images, std::string_view key) {
    std::vector<std::string> out;
    out.reserve(images.size());
    for (const ValueDictionary& image : images) {
        const Value& v = image[key];
        // A missing key still adds an entry, so index i here is the same photo as images[i].
        out.push_back(v.stringValue().value_or(std::string()));
    }
    return out;
}

}  // namespace

bool PostItemUserEntity::isFemale() const { return genderIsFemale(gender); }

std::shared_ptr<JSONModel> strictRecordFromDictionary(const Json& dictionary, const std::shared_ptr<JSONModel>& empty) {
    if (!dictionary.is_object() || !empty) return nullptr;
    // The trial reading goes into a scratch record, so a field that fails the check leaves the
    // caller's record untouched.
    const auto scratch = empty->newModel();
    for (const auto& entry : empty->modelSchema().entries()) {
        auto it = dictionary.find(entry.key);
        // Skipping null keeps the default: {"likes_num": null} passes and likes_num stays 0, while
        // {"likes_num": {}} fails below.
        if (it == dictionary.end() || it->is_null()) continue;
        if (!entry.field.read(*scratch, *it)) return nullptr;
    }
    if (!empty->initWithDictionary(dictionary)) return nullptr;
    // The result is the very object passed in, now filled, which is why postWithDictionary may
    // cast it back to PostEntity.
    return empty;
}

std::shared_ptr<PostEntity> PostEntity::postWithDictionary(const Json& dictionary) {
    return std::static_pointer_cast<PostEntity>(strictRecordFromDictionary(dictionary, std::make_shared<PostEntity>()));
}

bool PostEntity::isAuthorFemale() const { return post_user_info && post_user_info->isFemale(); }

std::string PostEntity::topicText() const { return "#" + category + "#"; }

std::string PostEntity::distanceForShow() const { return distance_text.empty() ? std::string() : "距我" + distance_text; }

std::string PostEntity::destinationShortAddress() const { return dest_location ? dest_location->short_address : std::string(); }

std::vector<std::string> PostEntity::thumbnailUrls() const { return photoKeys(images, "thumb_url"); }

std::vector<std::string> PostEntity::photoUrls() const { return photoKeys(images, "url"); }
