// The grabbed-order pop-up's content: the message with its orange values, the icons after the
// name, the star row, the score and the car block.

#include "app/push/AttentionView.h"

#include <gtest/gtest.h>

#include "core/model/SimpleRideEntity.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIKitTest.h"

namespace {

// Fixture that builds real cards from JSON, so each test passes through the nib builder, the
// entity parsing and loadMainView together.
class AttentionViewTest : public kelotest::UIKitTest {
protected:
    // Loads the card by its nib name and gives it the parsed ride. The expectations here do not
    // stop the test and the result may be null, so callers that go on to use the card should
    // assert it first.
    std::shared_ptr<AttentionView> make(const std::string& rideInfo) {
        auto objects = loadNibNamed(nullptr, kAttentionXibName, nullptr);
        EXPECT_FALSE(objects.empty());
        auto view = objects.empty() ? nullptr : std::dynamic_pointer_cast<AttentionView>(objects.front());
        EXPECT_TRUE(view);
        auto entity = SimpleRideEntity::fromJSONString(rideInfo);
        EXPECT_TRUE(entity) << rideInfo;
        if (view && entity) view->setRideEntity(entity);
        return view;
    }
    // Both arguments are pasted into the JSON unescaped: the message must contain no quotes or
    // backslashes, and the driver must already be a JSON value.
    static std::string ride(const std::string& message, const std::string& driver) {
        return R"({"rideMessage":")" + message + R"(","driver_user_info":)" + driver + "}";
    }
    // A character without a colour attribute yields no colour object and counts as not orange.
    static bool orangeAt(const NSAttributedStringRef& text, std::size_t location) {
        const Value color = text->attributesAtIndex(location)[NSForegroundColorAttributeName];
        auto object = color.object<UIColor>();
        return object && object->isEqual(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1).get());
    }
};

TEST_F(AttentionViewTest, TheMessage) {
    struct Case {
        const char* message;
        const char* shown;
        // The two values expected in orange, or empty when the message must be shown unchanged.
        std::vector<std::string> orange;
    };
    // The second message starts with a bracket and repeats its value, so the places cannot come
    // from searching the joined text: they are 1 and 1 + 3 + 1 + 2 + 1 = 8. The messages after it
    // break the pairing by count, by order or by nesting, and the last has no brackets.
    const Case cases[] = {
        {"预计[08:30]出发，车费[25元]", "预计 08:30 出发，车费 25元 ", {"08:30", "25元"}},
        {"[25元]车费[25元]", " 25元 车费 25元 ", {"25元", "25元"}},
        {"车费[25元]", "车费[25元]", {}},
        {"[a][b][c]", "[a][b][c]", {}},
        {"预计]08:30[出发，车费]25元[", "预计]08:30[出发，车费]25元[", {}},
        {"预计[08:30出发，车费[25元]]", "预计[08:30出发，车费[25元]]", {}},
        {"没有括号", "没有括号", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto view = make(ride(c.message, R"({"name":"王师傅","gender":1})"));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->dateLabel()->text(), c.shown);
        auto split = AttentionView::splitMessage(c.message);
        EXPECT_EQ(split.has_value(), !c.orange.empty());
        // An unchanged message has no ranges to check.
        if (!split) continue;
        auto text = view->dateLabel()->attributedText();
        // Each value is orange where it stands, and what is around it is not.
        EXPECT_EQ(NSString::substringWithRange(split->text, NSMakeRange(split->firstLocation, split->firstLength)), c.orange[0]);
        // Substrings are taken in UTF-16 units, so a location counted in bytes would fail here as
        // soon as Chinese text precedes the value.
        EXPECT_EQ(NSString::substringWithRange(split->text, NSMakeRange(split->secondLocation, split->secondLength)),
                  c.orange[1]);
        EXPECT_TRUE(orangeAt(text, split->firstLocation));
        EXPECT_TRUE(orangeAt(text, split->secondLocation));
        // Both neighbours exist for any split message: a space is inserted before the first value
        // and another after the second, even at the ends of the text.
        EXPECT_FALSE(orangeAt(text, split->firstLocation - 1));
        EXPECT_FALSE(orangeAt(text, split->secondLocation + split->secondLength));
    }
}

TEST_F(AttentionViewTest, DriverScoreAndCar) {
    // allVerified is 2, one short of the badge, and the photo address is empty while the rest of
    // the car data is present. This separates hiding the photo from hiding the whole driver row.
    auto view = make(ride("已接单", R"({"name":"王师傅","gender":1,"driverinfo":{"cartypename":"大众 朗逸",)"
                                     R"("allVerified":2,"carPhotoUrl":""},"stat_info":{"as_driver_average_score":4.75}})"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->nameLabel()->text(), "王师傅");
    EXPECT_EQ(view->carTypeLabel()->text(), "大众 朗逸");
    EXPECT_EQ(view->scoreLabel()->text(), "4.8分");
    EXPECT_TRUE(view->vipIcon()->isHidden());          // not fully certified
    EXPECT_TRUE(view->carPhotoImage()->isHidden());    // no photo
    EXPECT_FALSE(view->driverInfoBackView()->isHidden());
    EXPECT_EQ(view->starBackView()->subviews().size(), 1u);
    EXPECT_EQ(view->starBackView()->subviews()[0]->frame(), CGRectMake(0, 0, 70, 14));
    EXPECT_EQ(view->layer()->cornerRadius(), 5);
    EXPECT_EQ(view->headImage()->layer()->cornerRadius(), 25);

    // Filled again: still one star row.
    view->setRideEntity(SimpleRideEntity::fromJSONString(ride("已接单", R"({"name":"李","gender":2})")));
    EXPECT_EQ(view->starBackView()->subviews().size(), 1u);
    // The second driver has no stat_info, so the score of the first ride must give way to 0.
    EXPECT_EQ(view->scoreLabel()->text(), "0.0分");

    // No car data: neither the car block nor the photo.
    auto bare = make(ride("已接单", R"({"name":"李师傅","gender":2})"));
    // The driver is present but carries no driverinfo, which is the case that hides the row as
    // well as the photo.
    EXPECT_TRUE(bare->driverInfoBackView()->isHidden());
    EXPECT_TRUE(bare->carPhotoImage()->isHidden());
}

// The card is as tall as what it shows: with the car photo it ends 15 points under it; without
// one it ends where the photo would start, so no empty band is left in the pop-up.
TEST_F(AttentionViewTest, TheCardEndsUnderWhatItShows) {
    struct Case {
        const char* name;
        const char* driver;
        bool photo;
    };
    // Supplies an address for the photo. The photo is unhidden as soon as the address is not
    // empty, so the layout checks do not wait for an image to arrive.
    kelotest::ScriptedPeer images;
    // Kept in a named string because the case table stores only a pointer to its characters.
    const std::string withPhoto = R"({"name":"王","gender":1,"driverinfo":{"carphotourl":")" + images.url("/car.jpg") + R"("}})";
    const Case cases[] = {
        {"a car photo", withPhoto.c_str(), true},
        {"car data without a photo", R"({"name":"王","gender":1,"driverinfo":{"cartypename":"朗逸","carphotourl":""}})", false},
        {"no car data", R"({"name":"王","gender":1})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = make(ride("已接单", c.driver));
        ASSERT_TRUE(view);
        const CGRect photo = view->carPhotoImage()->frame();
        EXPECT_EQ(view->carPhotoImage()->isHidden(), !c.photo);
        // With the builder's frames this is 135 + 80 + 15 = 230 with a photo and 135 without.
        EXPECT_EQ(view->bounds().size.height, c.photo ? CGRectGetMaxY(photo) + 15 : photo.origin.y);
        // Everything shown lies inside the card.
        for (const auto& part : view->subviews()) {
            // A hidden photo keeps its frame from 135 to 215, beyond the shortened card, so only
            // visible parts are measured.
            if (part->isHidden()) continue;
            EXPECT_LE(CGRectGetMaxY(part->frame()), view->bounds().size.height);
        }
    }
    // Filled again with a photo, the card grows back.
    auto view = make(ride("已接单", cases[2].driver));
    // The same view goes from 135 back to 230, which also requires the photo to be unhidden.
    view->setRideEntity(SimpleRideEntity::fromJSONString(ride("已接单", cases[0].driver)));
    EXPECT_EQ(view->bounds().size.height, CGRectGetMaxY(view->carPhotoImage()->frame()) + 15);
}

TEST_F(AttentionViewTest, TheIconsAfterTheName) {
    struct Case {
        const char* name;
        bool verified;
    };
    // Short and long names, each with and without the badge. The long name has 15 characters,
    // about 225 points in the 15-point font, so it is too wide for either layout and forces the
    // name to be narrowed.
    const Case cases[] = {{"王", true}, {"王师傅", false}, {"欧阳诸葛慕容东方师傅长长长长长", true},
                          {"欧阳诸葛慕容东方师傅长长长长长", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 3 is the only value that shows the badge; 1 stands for a driver who is not fully
        // verified.
        auto view = make(ride("m", std::string(R"({"name":")") + c.name + R"(","gender":1,"driverinfo":{"allVerified":)" +
                                       (c.verified ? "3" : "1") + "}}"));
        ASSERT_TRUE(view);
        const CGRect name = view->nameLabel()->frame();
        const CGRect gender = view->genderImageView()->frame();
        const CGRect vip = view->vipIcon()->frame();
        // The same limit as in placeIcons, 270 - 5 = 265. The 0.01 in the checks allows for
        // floating-point rounding.
        const CGFloat right = view->bounds().size.width - 5;
        EXPECT_EQ(view->vipIcon()->isHidden(), !c.verified);
        // 5 points apart, never overlapping, inside the margin.
        EXPECT_NEAR(gender.origin.x - CGRectGetMaxX(name), 5, 0.01);
        EXPECT_LE(CGRectGetMaxX(gender), right + 0.01);
        // placeIcons does not reposition a hidden badge, so its frame means nothing for an
        // unverified driver.
        if (c.verified) {
            EXPECT_NEAR(vip.origin.x - CGRectGetMaxX(gender), 5, 0.01);
            EXPECT_LE(CGRectGetMaxX(vip), right + 0.01);
        }
        // Narrowing the name must stop at zero and not turn the width negative.
        EXPECT_GE(name.size.width, 0);
    }
}

}  // namespace
