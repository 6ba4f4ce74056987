// The progress bar's states, the icon button loaded from its interface file, the button that
// shares its area by a fraction, and the avatar with its gender pictures, voice badge and tap.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

#include "core/model/VoiceMsgEntity.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/uikit/controls/UIButton.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TestImages.h"
#include "tests/support/UIDriverTest.h"
#include "ui/media/CustomButton.h"
#include "ui/media/KLAvatar.h"
#include "ui/media/KLButton.h"
#include "ui/media/KLProgressView.h"

namespace {

// Checks four small views without any screen controller: setters are called, then frames, colours,
// pictures and taps are read back. The progress bar, icon button and avatar sit in the test
// window, while the custom button is only asked for its rectangles. The tests that load pictures
// by URL start a local HTTP peer and run the loop until the download or request has happened.
// Loading state is reset around each test, so one test's requests cannot affect the next.
class SmallMediaViewsTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
    }
    void TearDown() override {
        // Mirrors the set-up in reverse: loading is reset while the base fixture is still in
        // place.
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
};

TEST_F(SmallMediaViewsTest, ProgressStates) {
    auto bar = addView<KLProgressView>(CGRectMake(10, 10, 200, 20));
    EXPECT_EQ(bar->progress(), 0.5);
    EXPECT_EQ(bar->layer()->cornerRadius(), 10);
    // The fill gets its frame during layout, so a commit has to come before the first check: half
    // of 200 is 100.
    commit();
    EXPECT_EQ(bar->progressView()->frame(), CGRectMake(0, 0, 100, 20));
    const auto orange = UIColor::colorWithRed(251 / 255.0, 128 / 255.0, 28 / 255.0, 1);
    const auto grey = UIColor::colorWithRed(209 / 255.0, 209 / 255.0, 209 / 255.0, 1);
    struct Case {
        double set;
        double kept;
        bool empty;
        CGFloat fill;
    };
    // Values up to and including 0.01 count as empty and are kept as 0; 1.5 is capped at 1.
    // Otherwise the fill is the share of 200 points: 0.3 gives 60 and 0.75 gives 150. In the empty
    // rows the last column is just the width from before, 100 from the initial half and 200 from
    // the full bar, and is not compared.
    const Case cases[] = {{0.005, 0, true, 100}, {0.3, 0.3, false, 60}, {1.5, 1, false, 200}, {0.01, 0, true, 200},
                          {0.75, 0.75, false, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // No commit follows, so border and fill width must be up to date as soon as the setter
        // returns.
        bar->setProgress(c.set);
        EXPECT_EQ(bar->progress(), c.kept);
        EXPECT_EQ(bar->showsEmpty(), c.empty);
        EXPECT_TRUE(UIColor::colorWithCGColor(bar->layer()->borderColor())->isEqual((c.empty ? grey : orange).get()));
        if (!c.empty) {
            EXPECT_EQ(bar->progressView()->frame().size.width, c.fill);
        }
    }
    // The same value again changes nothing (not even a layout).
    bar->progressView()->setFrame(CGRectMake(0, 0, 1, 1));
    // Equals the value left by the table's last row; with another row last, this would be a real
    // change and the planted 1 by 1 frame would be replaced.
    bar->setProgress(0.75);
    EXPECT_EQ(bar->progressView()->frame(), CGRectMake(0, 0, 1, 1));
}

// One delegate for both tappable views, with separate counts so that a call on the wrong interface
// would show.
class TapCounter : public KLButtonDelegate, public KLAvatarViewDelegate {
public:
    void didTapKLButton(const std::shared_ptr<KLButton>&) override { ++buttonTaps; }
    void avatarViewDidClicked() override { ++avatarTaps; }
    int buttonTaps = 0;
    int avatarTaps = 0;
};

TEST_F(SmallMediaViewsTest, TheIconButton) {
    kelotest::HttpPeer peer;
    const NSData png = UIImagePNGRepresentation(kelotest::filledImage(CGSizeMake(20, 20), UIColor::greenColor())).value_or(NSData());
    // Registered before the peer starts, so the first request already finds its answer.
    peer.route("GET", "/icon.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(png.string(), "image/png"); });
    peer.start();

    auto button = KLButton::loadFromNib();
    ASSERT_TRUE(button);
    button->setFrame(CGRectMake(20, 100, 60, 75));
    window->addSubview(button);
    EXPECT_EQ(button->iconImage->contentMode(), UIViewContentModeScaleToFill);
    EXPECT_TRUE(button->backgroundColor()->isEqual(UIColor::whiteColor().get()));
    // A name that is an image of the app.
    button->setImageNameAndTitleAndTitleColor("icon_photo_add", "相册", UIColor::redColor());
    EXPECT_EQ(button->iconImage->image()->resourceName(), "icon_photo_add");
    EXPECT_EQ(button->titleLabel->text(), "相册");
    // Without a title nothing changes.
    button->setImageNameAndTitleAndTitleColor("icon_message_voice", "", UIColor::redColor());
    EXPECT_EQ(button->iconImage->image()->resourceName(), "icon_photo_add");
    // A name that is no image of the app is loaded as a URL.
    button->setImageNameAndTitleAndTitleColor(peer.url("/icon.png"), "网络", UIColor::blueColor());
    // Images of the app carry a resource name and downloaded ones do not. The previous picture
    // still has its name, so this holds only once the download has replaced it.
    ASSERT_TRUE(runUntil([&] { return button->iconImage->image() && button->iconImage->image()->resourceName().empty(); }));
    EXPECT_EQ(peer.requestCount(), 1u);

    button->setImgCornerRadius(8);
    EXPECT_EQ(button->iconImage->layer()->cornerRadius(), 8);
    // The corner radius would not cut the picture without clipping, so the setter has to turn on
    // both.
    EXPECT_TRUE(button->iconImage->clipsToBounds());
    button->setFont(UIFont::systemFontOfSize(9));
    EXPECT_EQ(button->titleLabel->font()->pointSize(), 9);

    auto counter = std::make_shared<TapCounter>();
    button->setDelegate(counter);
    tap(ViewQuery::text("网络"));
    EXPECT_EQ(counter->buttonTaps, 1);
    button->setEnable(false);
    tap(ViewQuery::text("网络"));
    EXPECT_EQ(counter->buttonTaps, 1) << "off: no more taps";
    button->setEnable(true);
    tap(ViewQuery::text("网络"));
    EXPECT_EQ(counter->buttonTaps, 1) << "on again does not bring the delegate back";
}

TEST_F(SmallMediaViewsTest, CustomButtonRectangles) {
    struct Case {
        std::int32_t status;
        float scale;
        CGRect image;
        CGRect title;
    };
    // Statuses 0 and 1 divide the height, with the picture on top or at the bottom: a quarter of
    // 40 is 10, placed at 30. Statuses 2 and 3 divide the width, with the picture left or right
    // and a gap of 10 or 8 points before the second part. These four ignore the content's origin;
    // an unknown status such as 9 returns the content rectangle unchanged for both parts.
    const Case cases[] = {
        {0, 0.5f, {0, 0, 100, 20}, {0, 20, 100, 20}},
        {1, 0.25f, {0, 30, 100, 10}, {0, 0, 100, 30}},
        {2, 0.3f, {0, 0, 30, 40}, {40, 0, 70, 40}},
        {3, 0.5f, {58, 0, 50, 40}, {0, 0, 50, 40}},
        {9, 0.5f, {5, 6, 100, 40}, {5, 6, 100, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        auto button = CustomButton::buttonWithFrame(CGRectMake(0, 0, 100, 40), c.scale, c.status);
        // An origin other than zero tells the two behaviours apart: rectangles that start from 0
        // and those that keep 5 and 6.
        const CGRect content = CGRectMake(5, 6, 100, 40);
        const CGRect image = button->imageRectForContentRect(content);
        const CGRect title = button->titleRectForContentRect(content);
        for (const auto& [got, want] : {std::pair{image, c.image}, std::pair{title, c.title}}) {
            // The scale is a float, and 0.3f times 100 is slightly more than 30, so exact equality
            // would fail.
            EXPECT_NEAR(got.origin.x, want.origin.x, 1e-4);
            EXPECT_NEAR(got.origin.y, want.origin.y, 1e-4);
            EXPECT_NEAR(got.size.width, want.size.width, 1e-4);
            EXPECT_NEAR(got.size.height, want.size.height, 1e-4);
        }
        EXPECT_EQ(button->titleLabel()->font()->pointSize(), 14);
        EXPECT_EQ(button->imageView()->contentMode(), UIViewContentModeBottom);
    }
}

TEST_F(SmallMediaViewsTest, TheAvatar) {
    kelotest::HttpPeer peer;
    // The download is made to fail, so the default picture is what the avatar has to show.
    peer.route("GET", "/gone.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    peer.start();
    auto avatar = addView<KLAvatar>(CGRectMake(20, 100, 50, 50));
    ASSERT_TRUE(avatar->avatarImageView());
    ASSERT_TRUE(avatar->iconImageView());
    EXPECT_TRUE(avatar->iconImageView()->isHidden());
    EXPECT_TRUE(avatar->avatarImageView()->layer()->masksToBounds());
    ui.runUntilIdle();
    EXPECT_EQ(avatar->contentView()->frame(), CGRectMake(0, 0, 50, 50));

    struct Case {
        long gender;
        const char* picture;
    };
    // Only 1 selects the male picture; 2, 0 and the negative value all end at the female one.
    const Case cases[] = {{1, "F0_default_male_colour"}, {2, "F0_default_female_colour"}, {0, "F0_default_female_colour"},
                          {-1, "F0_default_female_colour"}};
    for (const Case& c : cases) {
        avatar->configWithGenderAvatarUrl(c.gender, peer.url("/gone.png"));
        // Read straight after the call, with no loop run between: the default picture is set at
        // once and does not wait for the download.
        EXPECT_EQ(avatar->avatarImageView()->image()->resourceName(), c.picture) << c.gender;
    }
    // Shows that the address was really requested. At least one, because four calls with the same
    // address need not make a fixed number of requests.
    ASSERT_TRUE(runUntil([&] { return peer.requestCount() >= 1; }));

    auto note = alloc<VoiceMsgEntity>();
    avatar->configureWithVoiceMsg(note);
    EXPECT_TRUE(avatar->iconImageView()->isHidden()) << "an empty address";
    note->url = "http://voice.example/me.amr";
    avatar->configureWithVoiceMsg(note);
    EXPECT_FALSE(avatar->iconImageView()->isHidden());
    // Comes while the badge is visible, so the hidden state afterwards proves that a null message
    // is accepted and clears it.
    avatar->configureWithVoiceMsg(nullptr);
    EXPECT_TRUE(avatar->iconImageView()->isHidden());

    avatar->setCornerRadius(25);
    EXPECT_EQ(avatar->avatarImageView()->layer()->cornerRadius(), 25);

    // The first tap has no delegate to tell and must pass without effect. The view is matched by
    // identity, as a picture has no text to search for.
    tap(ViewQuery::matching([&](const UIView& v) { return &v == avatar->avatarImageView().get(); }));
    auto counter = std::make_shared<TapCounter>();
    avatar->setDelegate(counter);
    tap(ViewQuery::matching([&](const UIView& v) { return &v == avatar->avatarImageView().get(); }));
    EXPECT_EQ(counter->avatarTaps, 1);
}

}  // namespace
