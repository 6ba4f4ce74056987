#pragma once
// A companion post as the API delivers it, with its author and its topic. The feeds keep every
// post as the reply's dictionary (a shared, mutable JSON object) and make a PostEntity from it
// only to show it; the card writes like and reply counts back into that dictionary as decimal
// texts, so every integer field also reads a decimal text and every text field a number.
//
// postWithDictionary() gives no record for a value that is not an object, or for a field whose
// value cannot be read as its type (an object where a number belongs, an author that is not an
// object); null counts as absent.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class MapPointEntity;
class VoiceMsgEntity;

// The author as shown beside a post ("post_user_info", "reply_user_info").
class PostItemUserEntity : public JSONModel {
public:
    std::string name;
    std::string gender;  // "2" female; anything else (or nothing) male
    std::int32_t role = 0;  // 1 passenger, 2 driver
    std::string logourl;
    std::string bigLogourl;
    std::int32_t is_verified_driver = 0;
    std::shared_ptr<VoiceMsgEntity> voice_msg;

    bool isFemale() const;
    bool isVerifiedDriver() const { return is_verified_driver != 0; }
    KL_MODEL_DECLARE(PostItemUserEntity)
};

// One photo, the element form of a post's "images".
class PostImageEntity : public JSONModel {
public:
    std::string image_id;
    std::string thumb_url;
    std::string url;
    KL_MODEL_DECLARE(PostImageEntity)
};

class PostEntity : public JSONModel {
public:
    std::string post_cid;
    std::string user_cid;
    std::shared_ptr<PostItemUserEntity> post_user_info;
    std::string category;  // the topic's title, without the "#" marks
    std::int32_t category_id = 0;
    std::string content;
    // The photos in display order, kept as the dictionaries they arrived as.
    std::vector<ValueDictionary> images;
    std::string create_time;  // "yyyyMMddHHmmss", local time
    std::string update_time;
    std::int32_t likes_num = 0;
    std::int32_t replies_num = 0;
    std::shared_ptr<MapPointEntity> dest_location;
    std::shared_ptr<MapPointEntity> post_location;
    std::string distance_text;
    std::int32_t liked = 0;

    // The record of one post dictionary, or nullptr (see above).
    static std::shared_ptr<PostEntity> postWithDictionary(const Json& dictionary);

    bool isLiked() const { return liked == 1; }
    bool isAuthorFemale() const;
    // "#" + title + "#".
    std::string topicText() const;
    // "距我" and the distance; nothing for a post without a distance.
    std::string distanceForShow() const;
    // The destination's short address, "" when the post has none.
    std::string destinationShortAddress() const;
    // Every photo's "thumb_url" and "url", "" where one is missing.
    std::vector<std::string> thumbnailUrls() const;
    std::vector<std::string> photoUrls() const;

    KL_MODEL_DECLARE(PostEntity)
};

// The same strict reading for any record class: nullptr when a present, non-null value of a
// field cannot be read as its type.
std::shared_ptr<JSONModel> strictRecordFromDictionary(const Json& dictionary, const std::shared_ptr<JSONModel>& empty);
