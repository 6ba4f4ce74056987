// The review card: the reviewer by role (the driver when no role is given), placeholders by
// gender (none counts as male), and "分享" handing a JPEG titled "评价分享" to the share sheet.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ratings/KLJudgeShareController.h"
#include "ratings/RatingsScreenTest_test.h"
#include "shell/share/SNSShareObject.h"

namespace {


// The driver has a gender and the passenger has none, so one fixture covers both the choice by
// role and the placeholder used when no gender is given.
const Json kBoth = {{"content", "车很干净"},
                    {"driver_info", {{"name", "老李"}, {"gender", 2}}},
                    {"passenger_info", {{"name", "小王"}}}};

// The last two rows differ only in the role: with just a passenger record, role 0 falls back to
// "小王", while role 1 insists on the driver and gets an empty name.
TEST(ShareCardReviewer, TheRoleChoosesTheReviewer) {
    struct Case {
        Json review;
        long role;
        const char* name;
    } const cases[] = {
        {kBoth, 0, "老李"},
        {kBoth, 1, "老李"},
        {kBoth, 2, "小王"},
        {Json{{"passenger_info", {{"name", "小王"}}}}, 0, "小王"},
        {Json{{"passenger_info", {{"name", "小王"}}}}, 1, ""},
    };
    for (const Case& c : cases) {
        // value() throws on anything but an object, so this also relies on reviewer returning an
        // empty object when there is no record. The streamed role tells which row failed.
        EXPECT_EQ(KLJudgeShareController::reviewer(c.review, c.role).value("name", std::string()), c.name) << c.role;
    }
}

class ShareCardTest : public kelotest::RatingsScreenTest {
protected:
    // Sets the current user before the scene is made, because the card's own side is filled from
    // it. The review and the role go in before the push, which loads the view. A failed cast
    // returns null, hence the ASSERT_TRUE in each caller.
    std::shared_ptr<KLJudgeShareController> open(const std::optional<Json>& review, long role) {
        auto me = alloc<UserInfoEntity>();
        me->cid = "1001";
        me->name = "车主老李";
        GlobalObj::setUserInfoEntity(me);
        auto card = std::dynamic_pointer_cast<KLJudgeShareController>(
            UIStoryboard::storyboardWithName("AllJudge", nullptr)->instantiateViewControllerWithIdentifier("KLJudgeShare"));
        EXPECT_TRUE(card);
        if (!card) return nullptr;
        // Goes through key-value access under the spelling "judement", so the property's
        // registration is exercised together with its setter.
        if (review) card->setValueForKey(Value::fromJson(*review), "judement");
        card->setRole(role);
        pushScreen(card);
        ui.settle();
        return card;
    }
};

TEST_F(ShareCardTest, TheCardShowsBothSidesAndSharesAJpeg) {
    auto card = open(kBoth, 2);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), "评价分享");
    EXPECT_EQ(card->fromLabel->text(), "小王");
    EXPECT_EQ(card->fromAvatar->image(), UIImage::imageNamed("F0_default_male_colour"));  // no gender
    EXPECT_EQ(card->toLabel->text(), "车主老李");
    EXPECT_EQ(card->toAvatar->image(), UIImage::imageNamed("F0_default_male_colour"));
    EXPECT_EQ(card->contentLabel->attributedText()->string(), "车很干净");
    card->share();
    ui.settle();
    ASSERT_TRUE(card->lastShare());
    EXPECT_EQ(card->lastShare()->title(), "评价分享");
    ASSERT_TRUE(card->lastShare()->imgData());
    const auto& jpeg = *card->lastShare()->imgData();
    ASSERT_GE(jpeg.length(), 3u);
    // A JPEG stream starts with the bytes FF D8. The casts matter where char is signed, since 0xFF
    // would otherwise read as -1.
    EXPECT_EQ(static_cast<unsigned char>(jpeg.bytes()[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg.bytes()[1]), 0xD8);
}

// A missing review leaves both names blank, even though open has set a current user with a name.
TEST_F(ShareCardTest, WithoutAReviewOnlyTheBackdropsShow) {
    auto card = open(std::nullopt, 0);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->backgroundImageView->image());
    EXPECT_EQ(card->fromLabel->text(), "");
    EXPECT_EQ(card->toLabel->text(), "");
}

}  // namespace
