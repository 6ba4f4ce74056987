// The avatar setter: the source sheet and its pickers, the face check (none, one to three,
// four), the scaling to 1024 points wide, the upload with its retry of the same photo, the
// cache under both new addresses, and the skip/done buttons of a screen opened with canSkip.

#include "shell/session/AccountTestFixture_test.h"

#include <functional>

#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/CIDetector.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIImageView.h"
#include "profile/editor/KLAvatarController.h"
#include "tests/support/TestImages.h"
#include "ui/KLBarButtonItem.h"
#include "ui/media/KLImagePickerController.h"

namespace {

// Keeps each reported state in order, so a test can check how often the delegate was called as
// well as with what value.
class AvatarRecorder : public KLAvatarControllerDelegate {
public:
    void comitImageState(bool state) override { states.push_back(state); }
    std::vector<bool> states;
};

// Logs in a user without an avatar address and opens the setter on a navigation stack. The helpers
// read what the tests compare: the number of uploads, the photo that was sent and the title of the
// right bar button.
class AvatarSetterTest : public kelotest::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // This request is answered with a code and no user data, so the user's details come from
        // the record filled in below.
        answer("/User/userInfoGet", R"({"code":1})");
        KLAuth::saveSession("C940", "tk-940");
        auto json = platform::parseJson(R"({"cid":"C940","phone":"13800000040","name":"小王"})");
        ASSERT_TRUE(json);
        const Value record = Value::fromJson(*json);
        ASSERT_TRUE(record.dictionary());
        KLUser::currentUser()->refreshWithEntities(*record.dictionary());
    }
    std::shared_ptr<KLAvatarController> open(bool canSkip) {
        screen = alloc<KLAvatarController>();
        screen->init();
        // Flag and delegate are set before the push, because the push loads the view and the skip
        // button depends on the flag.
        screen->setCanSkip(canSkip);
        screen->setDelegate(recorder);
        nav->pushViewController(screen, false);
        ui.settle();
        return screen;
    }
    std::size_t uploads() const { return peer.requestsTo("/V3/User/infoModify").size(); }
    // The JPEG of the last upload, decoded.
    UIImageRef lastUploadedImage() const {
        const auto requests = peer.requestsTo("/V3/User/infoModify");
        if (requests.empty()) return nullptr;
        for (const auto& part : requests.back().parts) {
            // A JPEG begins with the bytes FF D8, which picks the photo out from text parts such
            // as "cid". The first such part is decoded.
            if (part.content.rfind("\xFF\xD8", 0) == 0) return UIImage::imageWithData(NSData::fromString(part.content));
        }
        return nullptr;
    }
    // The bar may hold the app's own item type, whose title is read through its own class, or a
    // plain one. An empty string means there is no button.
    std::string rightTitle() const {
        auto item = screen->navigationItem()->rightBarButtonItem();
        if (!item) return "";
        if (auto kl = std::dynamic_pointer_cast<KLBarButtonItem>(item)) return kl->title();
        return item->title();
    }

    std::shared_ptr<KLAvatarController> screen;
    std::shared_ptr<AvatarRecorder> recorder = std::make_shared<AvatarRecorder>();
};

TEST_F(AvatarSetterTest, ShowsTheCurrentAvatarRoundWithAWhiteShadow) {
    open(false);
    auto avatar = screen->avatarImage();
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->layer()->cornerRadius(), 70);
    EXPECT_EQ(avatar->layer()->shadowRadius(), 4);
    EXPECT_FLOAT_EQ(avatar->layer()->shadowOpacity(), 0.6f);
    EXPECT_EQ(avatar->layer()->shadowOffset(), CGSizeMake(0, 0));
    EXPECT_TRUE(avatar->image()) << "default_head without an address";
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()) << "no skip without canSkip";
    // Only the avatar: the avatar view's nib, which the screen's name would find ("KLAvatar"),
    // brings no voice badge and no empty picture behind it.
    std::vector<std::string> pictures;
    // Visits the whole view tree and notes each visible image view. It is a std::function because
    // the lambda has to call itself. The avatar gets a fixed label and other pictures their image
    // name, so a failure prints which picture was too many.
    std::function<void(const UIViewRef&)> walk = [&](const UIViewRef& view) {
        if (auto picture = std::dynamic_pointer_cast<UIImageView>(view); picture && !picture->isHidden())
            pictures.push_back(picture == avatar ? "the avatar" : picture->shownImageName());
        for (const auto& sub : view->subviews()) walk(sub);
    };
    walk(screen->contentView());
    EXPECT_EQ(pictures, std::vector<std::string>{"the avatar"});
}

TEST_F(AvatarSetterTest, TheSheetOpensTheLibraryOrTheFrontCameraWithASquareCrop) {
    // Both entries of the sheet lead to the same picker and differ only in the camera preference:
    // 2 for taking a photo, 0 for the library.
    for (const char* source : {"照片", "拍照"}) {
        SCOPED_TRACE(source);
        open(false);
        screen->change();
        ui.settle();
        ASSERT_TRUE(shows("修改头像"));
        press(source);
        ui.settle();
        auto picker = std::dynamic_pointer_cast<KLImagePickerController>(screen->presentedViewController());
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->cropSize(), CGSizeMake(375, 375));
        // The cast yields the address of the delegate part inside the screen, which is what the
        // picker holds; it may differ from the address of the screen itself.
        EXPECT_EQ(picker->pickerDelegate().get(), static_cast<KLImagePickerDelegate*>(screen.get()));
        EXPECT_EQ(picker->prefferCamera(), std::string(source) == "拍照" ? 2 : 0);
        // The picker is closed and the screen popped, so the second round opens a new screen from
        // the root.
        screen->dismissViewControllerAnimated(false);
        ui.settle();
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(AvatarSetterTest, PhotosWithoutAFaceOrWithMoreThanThreeAreRefused) {
    struct Row {
        int faces;
        const char* toast;  // nullptr: accepted
    };
    // The rows stand on both sides of each limit: 0 and 4 faces are refused, each with its own
    // message, and 1 and 3 are accepted.
    const Row rows[] = {
        {0, "哎呀，照片里还没发现您的身影哦，换一张吧！"},
        {1, nullptr},
        {3, nullptr},
        {4, "矮油，照片不错哦，就是人太多了，晒一张您自己的照片吧！"},
    };
    answer("/User/infoModify", R"({"code":0,"userinfo":{"cid":"C940","logourl":"http://a/n.jpg","biglogourl":"http://a/nb.jpg"}})");
    open(false);
    // The picture before any pick. A refused photo must leave it in place, and accepted rows put
    // it back afterwards, so the last row can be compared with it as well.
    const auto shown = screen->avatarImage()->image();
    std::size_t expected = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.faces);
        platform::FaceTable::setDefaultFaceCount(row.faces);
        const auto photo = kelotest::filledImage(CGSizeMake(600, 600), UIColor::blueColor());
        // What was prepared for upload before this pick. After a refusal it must be unchanged:
        // still absent, or with photo data of the same length. The row with four faces follows two
        // accepted photos and so checks the second case.
        const auto pending = screen->modified();
        screen->imagePickerFinished(nullptr, photo);
        if (row.toast) {
            EXPECT_EQ(lastToast(), row.toast);
            EXPECT_EQ(screen->modified().has_value(), pending.has_value()) << "a refused photo prepares no upload";
            if (pending) {
                EXPECT_EQ((*screen->modified())["logourl"].data()->length(), (*pending)["logourl"].data()->length());
            }
            EXPECT_EQ(screen->avatarImage()->image(), shown);
        } else {
            // The peer counts requests over the whole test, so the wait is for the running total
            // and not for one request per row.
            ++expected;
            ASSERT_TRUE(waitForRequests("/User/infoModify", expected));
            settleReplies();
            EXPECT_EQ(screen->avatarImage()->image()->size(), CGSizeMake(600, 600));
            screen->avatarImage()->setImage(shown);
        }
    }
    // Only the rows with one and with three faces may have sent anything.
    EXPECT_EQ(uploads(), 2u);
}

TEST_F(AvatarSetterTest, WidePhotosAreScaledTo1024PointsNarrowOnesKeepTheirSize) {
    answer("/User/infoModify", R"({"code":0,"userinfo":{"cid":"C940","logourl":"http://a/n.jpg","biglogourl":"http://a/nb.jpg"}})");
    open(false);
    struct Row {
        CGSize photo;
        CGSize sent;
    };
    // A width of 3000 shrinks by 1024 / 3000, which turns the height of 1500 into 512. Exactly
    // 1024 is still left alone, and 800 x 1200 shows that only the width counts, not the longer
    // side.
    const Row rows[] = {{CGSizeMake(3000, 1500), CGSizeMake(1024, 512)},
                        {CGSizeMake(1024, 300), CGSizeMake(1024, 300)},
                        {CGSizeMake(800, 1200), CGSizeMake(800, 1200)}};
    std::size_t count = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.photo.width);
        screen->imagePickerFinished(nullptr, kelotest::filledImage(row.photo, UIColor::redColor()));
        ASSERT_TRUE(waitForRequests("/User/infoModify", ++count));
        settleReplies();
        auto image = lastUploadedImage();
        ASSERT_TRUE(image);
        // Compared in pixels, because the decoded JPEG need not have the same scale as the image
        // on screen: points times scale must agree on both sides.
        EXPECT_EQ(image->size().width * image->scale(), row.sent.width * screen->avatarImage()->image()->scale());
        EXPECT_EQ(screen->avatarImage()->image()->size(), row.sent);
        const auto parts = peer.requestsTo("/V3/User/infoModify").back().parts;
        // Looked up by name, so the test does not depend on the order of the parts.
        auto cid = std::find_if(parts.begin(), parts.end(), [](const auto& part) { return part.name == "cid"; });
        ASSERT_NE(cid, parts.end());
        EXPECT_EQ(cid->content, "C940");
    }
}

// Goes through one refused upload and one repeat. After the refusal the progress text is gone, the
// server's message is shown, the bar offers another try and the delegate has heard nothing. The
// repeat is started without picking a photo again.
TEST_F(AvatarSetterTest, AFailedUploadOffersTheSameUploadAgainAndSuccessFillsTheCache) {
    answer("/User/infoModify", R"({"code":215,"message":"图片需为5MB以内的JPEG"})");
    open(false);
    screen->imagePickerFinished(nullptr, kelotest::filledImage(CGSizeMake(500, 500), UIColor::greenColor()));
    // Checked before waiting for the request, while the upload is still under way.
    EXPECT_TRUE(shows("上传中..."));
    ASSERT_TRUE(waitForRequests("/User/infoModify", 1));
    settleReplies();
    EXPECT_FALSE(shows("上传中..."));
    EXPECT_EQ(lastToast(), "图片需为5MB以内的JPEG");
    EXPECT_EQ(rightTitle(), "重新上传");
    EXPECT_TRUE(recorder->states.empty());
    // Kept as a copy, to be compared with the second request after that one has been sent.
    const auto first = peer.requestsTo("/V3/User/infoModify").back();

    // Replaces the refusal, so the repeated upload succeeds and returns two new addresses.
    answer("/User/infoModify", R"({"code":0,"userinfo":{"cid":"C940","logourl":"http://a/new.jpg","biglogourl":"http://a/new_big.jpg"}})");
    screen->upload();
    ASSERT_TRUE(waitForRequests("/User/infoModify", 2));
    settleReplies();
    const auto again = peer.requestsTo("/V3/User/infoModify").back();
    // The loop below indexes both lists together, so a different number of parts has to stop the
    // test here.
    ASSERT_EQ(again.parts.size(), first.parts.size());
    for (std::size_t i = 0; i < first.parts.size(); ++i) {
        if (first.parts[i].content.rfind("\xFF\xD8", 0) == 0) {
            EXPECT_EQ(again.parts[i].content, first.parts[i].content) << "the same photo";
        }
    }
    // The photo must be found in memory under the small and the big address of the reply, so
    // showing either needs no download.
    auto cache = ImageCache::sharedImageCache();
    EXPECT_TRUE(cache->imageFromMemoryCacheForKey("http://a/new.jpg"));
    EXPECT_TRUE(cache->imageFromMemoryCacheForKey("http://a/new_big.jpg"));
    // Exactly one entry: the failed attempt reported nothing, the successful one reported true.
    EXPECT_EQ(recorder->states, std::vector<bool>{true});
    EXPECT_EQ(rightTitle(), "重新上传") << "without canSkip the bar is left as it was";
}

// Follows the right bar button of a screen opened with canSkip: it offers to skip until an upload
// has succeeded and then changes to done.
TEST_F(AvatarSetterTest, CanSkipOffersSkipAndDoneAfterTheUpload) {
    answer("/User/infoModify", R"({"code":0,"userinfo":{"cid":"C940","logourl":"http://a/s.jpg","biglogourl":"http://a/sb.jpg"}})");
    open(true);
    EXPECT_EQ(rightTitle(), "跳过");
    // No left button is offered in this mode, so the right one is the way out that the bar shows.
    EXPECT_FALSE(screen->navigationItem()->leftBarButtonItem());
    screen->imagePickerFinished(nullptr, kelotest::filledImage(CGSizeMake(400, 400), UIColor::greenColor()));
    ASSERT_TRUE(waitForRequests("/User/infoModify", 1));
    settleReplies();
    EXPECT_EQ(rightTitle(), "完成");
    press("完成");
    ui.settle();
    // Pressing done must leave the setter and bring back the screen it was pushed from.
    EXPECT_EQ(nav->topViewController(), home);
}

}  // namespace
