// The tourism destination field: a scene becomes the destination (one change), its arrow and
// picture show only with a web page, and a tap follows that page only to the app's own links
// and the web's.

#include "booking/BookingTest_test.h"
#include "booking/KLEndAddressView.h"
#include "core/model/SceneEntity.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/text/UITextField.h"

namespace bookingtest {
namespace {

class TourismFieldsTest : public BookingTest {};

TEST_F(TourismFieldsTest, ASceneIsTheDestinationAndItsLinkIsFollowedOnlyWhereAllowed) {
    const struct {
        const char* url;
        bool shown;   // arrow and picture
        bool opened;  // a tap opens it
    } links[] = {{"https://127.0.0.1:1/scene", true, true}, {"http://127.0.0.1:1/scene", true, true},
                 {"kelorusomi://booking?type=21", true, true}, {"tel:10086", true, false},
                 {"javascript:alert(1)", true, false}, {"", false, false}};
    for (const auto& l : links) {
        SCOPED_TRACE(l.url);
        auto field = alloc<KLEndAddressView>();
        field->initWithFrame(CGRectMake(0, 0, 375, 45));
        int changes = 0;
        field->setBlockLocationChanged([&] { ++changes; });
        auto scene = alloc<SceneEntity>();
        scene->_id = 9;
        scene->name = "八达岭长城";
        scene->address = "八达岭长城";
        scene->long_address = "北京市延庆区八达岭长城";
        scene->lat = 40.36f;
        scene->lon = 116.02f;
        scene->url = l.url;
        field->setSceneEntity(scene);
        EXPECT_EQ(changes, 1);
        ASSERT_TRUE(field->isAddressSetted());
        EXPECT_EQ(field->endLocation()->short_address(), "八达岭长城");
        EXPECT_FLOAT_EQ(static_cast<float>(field->endLocation()->coordinate().latitude), 40.36f);
        EXPECT_EQ(field->addressTextField->text(), "八达岭长城");
        EXPECT_EQ(!field->rightArrowImageView->isHidden(), l.shown);
        EXPECT_EQ(!field->endAddressThumbnail->isHidden(), l.shown);
        platform::resetSystemOpenedURLs();
        field->addressAction();
        EXPECT_EQ(platform::systemOpenedURLs().size(), l.opened ? 1u : 0u);

        // No scene keeps the destination.
        field->setSceneEntity(nullptr);
        EXPECT_EQ(field->endLocation()->short_address(), "八达岭长城");
    }
}

}  // namespace
}  // namespace bookingtest
