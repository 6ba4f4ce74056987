// Post records read from the dictionaries the feeds keep: counts written back as texts, genders
// as numbers, missing parts, the liked flag, and values that make no record at all.

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "core/model/MapPointEntity.h"
#include "core/model/ProvinceCityEntity.h"
#include "core/model/VoiceMsgEntity.h"
#include "social/feed/CategoryEntity.h"
#include "social/feed/PostEntity.h"
#include "social/feed/PostReplyEntity.h"

namespace {

// Parses a literal; malformed JSON throws, so a typing error in a test shows up as a failure of
// that test.
Json post(std::string_view text) { return Json::parse(text); }

// Besides the full set of values, the input has a second photo without "thumb_url" and an unlisted
// key, "extra", which must not prevent the record.
TEST(PostEntityTest, AFullPostReadsEveryField) {
    auto p = PostEntity::postWithDictionary(post(R"({
        "post_cid": "600001", "user_cid": "C7", "category": "周末出游", "category_id": 1, "content": "周六去西站",
        "post_user_info": {"name": "结伴小周", "gender": "2", "role": 1, "logourl": "http://a/l.jpg", "bigLogourl": "http://a/b.jpg",
                           "is_verified_driver": 1, "voice_msg": {"url": "http://a/v.amr", "duration_seconds": 9}},
        "images": [{"image_id": "3", "thumb_url": "http://a/t3.jpg", "url": "http://a/3.jpg"}, {"image_id": "4", "url": "http://a/4.jpg"}],
        "create_time": "20261214080000", "update_time": "20261214090000", "likes_num": 3, "replies_num": 2,
        "dest_location": {"latitude": "39.9", "longitude": "116.3", "short_address": "北京西站", "long_address": "北京市丰台区北京西站",
                          "city": {"city_name": "北京"}},
        "post_location": {"short_address": "国贸大厦"}, "distance_text": "1.2km", "liked": 1, "extra": "ignored"})"));
    // ASSERT rather than EXPECT, because the lines below dereference the pointer; the same holds
    // for the author, voice and city checks.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->post_cid, "600001");
    EXPECT_EQ(p->topicText(), "#周末出游#");
    EXPECT_EQ(p->category_id, 1);
    ASSERT_TRUE(p->post_user_info);
    EXPECT_TRUE(p->isAuthorFemale());
    EXPECT_TRUE(p->post_user_info->isVerifiedDriver());
    ASSERT_TRUE(p->post_user_info->voice_msg);
    EXPECT_EQ(p->post_user_info->voice_msg->duration_seconds, 9);
    // The empty second entry keeps the thumbnails in step with the photo addresses: both lists
    // have two elements.
    EXPECT_EQ(p->thumbnailUrls(), (std::vector<std::string>{"http://a/t3.jpg", ""}));
    EXPECT_EQ(p->photoUrls(), (std::vector<std::string>{"http://a/3.jpg", "http://a/4.jpg"}));
    EXPECT_EQ(p->destinationShortAddress(), "北京西站");
    // The city sits two levels below the post, so this shows that nested records are filled in
    // turn.
    ASSERT_TRUE(p->dest_location->city);
    EXPECT_EQ(p->dest_location->city->city_name, "北京");
    EXPECT_EQ(p->post_location->short_address, "国贸大厦");
    EXPECT_EQ(p->likes_num, 3);
    EXPECT_EQ(p->replies_num, 2);
    EXPECT_TRUE(p->isLiked());
}

// The edge cases of the mapping, each on a minimal dictionary.
TEST(PostEntityTest, EdgeCasesOfTheMapping) {
    // One row of the table: a label for failure messages, the dictionary to read, and the checks
    // on the resulting record.
    struct Case {
        const char* what;
        const char* json;
        std::function<void(const PostEntity&)> check;
    };
    // Each row must produce a record; inputs that must not are in
    // ValuesThatCannotBeReadMakeNoRecord.
    const Case cases[] = {
        {"likes as a decimal text", R"({"likes_num": "7", "replies_num": "12"})",
         [](const PostEntity& p) {
             // The card writes changed counts back as texts, so "7" has to read as the integer 7.
             EXPECT_EQ(p.likes_num, 7);
             EXPECT_EQ(p.replies_num, 12);
         }},
        {"gender as the number 2", R"({"post_user_info": {"gender": 2}})",
         [](const PostEntity& p) {
             // The number 2 is stored as the text "2", which isFemale then reads as an integer
             // again.
             EXPECT_EQ(p.post_user_info->gender, "2");
             EXPECT_TRUE(p.isAuthorFemale());
         }},
        {"gender as the text 1", R"({"post_user_info": {"gender": "1"}})", [](const PostEntity& p) { EXPECT_FALSE(p.isAuthorFemale()); }},
        {"an id as a number", R"({"post_cid": 600002})", [](const PostEntity& p) { EXPECT_EQ(p.post_cid, "600002"); }},
        {"no images", R"({})", [](const PostEntity& p) { EXPECT_TRUE(p.thumbnailUrls().empty()); }},
        {"no destination", R"({})", [](const PostEntity& p) { EXPECT_EQ(p.destinationShortAddress(), ""); }},
        {"a destination without short address", R"({"dest_location": {"latitude": "39.9", "longitude": "116.3"}})",
         [](const PostEntity& p) { EXPECT_EQ(p.destinationShortAddress(), ""); }},
        {"no author", R"({})",
         [](const PostEntity& p) {
             // A missing author leaves a null pointer, and isAuthorFemale must answer false
             // without following it.
             EXPECT_FALSE(p.post_user_info);
             EXPECT_FALSE(p.isAuthorFemale());
         }},
        {"liked 2", R"({"liked": 2})", [](const PostEntity& p) { EXPECT_FALSE(p.isLiked()); }},
        {"liked as the text 1", R"({"liked": "1"})", [](const PostEntity& p) { EXPECT_TRUE(p.isLiked()); }},
        {"null values count as absent", R"({"likes_num": null, "post_user_info": null, "images": null})",
         [](const PostEntity& p) {
             // The count keeps its default of 0 and the author stays null, exactly as if the keys
             // were missing.
             EXPECT_EQ(p.likes_num, 0);
             EXPECT_FALSE(p.post_user_info);
         }},
        {"an element of images that is no object is left out", R"({"images": ["x", {"thumb_url": "t"}]})",
         [](const PostEntity& p) { EXPECT_EQ(p.thumbnailUrls(), std::vector<std::string>{"t"}); }},
    };
    for (const Case& c : cases) {
        // Adds the row's label to a failure, which would otherwise point at the same lines for the
        // whole table.
        SCOPED_TRACE(c.what);
        auto p = PostEntity::postWithDictionary(post(c.json));
        // Leaves the whole test when a row gives no record, so the rows after it do not run; the
        // check below needs the object.
        ASSERT_TRUE(p);
        c.check(*p);
    }
}

// The first three inputs are not objects at all, and the rest hold a field of the wrong kind. A
// null document is refused although a null field is accepted. Likewise an object in place of the
// "images" array is refused, while a stray element inside the array is merely dropped, as the
// table above shows.
TEST(PostEntityTest, ValuesThatCannotBeReadMakeNoRecord) {
    for (const char* json : {R"([])", R"("600001")", R"(null)", R"({"likes_num": {}})", R"({"likes_num": [1]})",
                             R"({"post_user_info": "小周"})", R"({"images": {"url": "x"}})", R"({"content": {"t": 1}})",
                             R"({"dest_location": 5})"}) {
        SCOPED_TRACE(json);
        // EXPECT lets the loop go on, so one run reports all the inputs that wrongly give a
        // record.
        EXPECT_FALSE(PostEntity::postWithDictionary(post(json)));
    }
}

// These two records are read with fromDictionary, not with the strict reader that posts go
// through.
TEST(PostEntityTest, TopicsMapTheirIdAndRepliesTheirReplier) {
    auto topic = CategoryEntity::fromDictionary(post(R"({"id": 3, "title": "长途结伴", "desc": "d", "image_url": "u"})"));
    ASSERT_TRUE(topic);
    EXPECT_EQ(topic->_id, 3);
    EXPECT_EQ(topic->title, "长途结伴");
    // The member is _id but the JSON key is "id"; writing the record out must use that key too.
    EXPECT_EQ(topic->toDictionary()["id"], 3);

    // "reply_id" is not among the record's listed fields, and its presence must not stop the
    // reading.
    auto reply = PostReplyEntity::fromDictionary(post(
        R"({"reply_id": "9", "post_cid": "600001", "user_cid": "C8", "re_user_name": "结伴小周",
            "reply_user_info": {"name": "车主小陈", "gender": "1"}, "content": "我也想去", "create_time": "20261214101010"})"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->re_user_name, "结伴小周");
    ASSERT_TRUE(reply->reply_user_info);
    EXPECT_EQ(reply->reply_user_info->name, "车主小陈");
    // The replier is the same author class as in a post, so gender "1" reads as the integer 1 and
    // is not female.
    EXPECT_FALSE(reply->reply_user_info->isFemale());
}

}  // namespace
