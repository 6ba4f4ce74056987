// The photo slot and the photo popup: the status table (icon, word with the slot kind, cover and
// the overall state, message kept only for a refusal, placeholders), the band measured with the
// real font, the loading ring; the popup's state table, its sheet rows and heights, "取消" by
// default, taps reported without closing, fades on the clock; the fast-review label table.

#include <gtest/gtest.h>

#include <cmath>

#include "certification/KLAuthenticationPhotoView.h"
#include "certification/KLDriverLicenceEditeView.h"
#include "certification/KLStatusInfoModel.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/UIDriverTest.h"

namespace {

// Replaces the global user with one that has these states. Call it before building the view or
// popup under test, which gets no driver passed in and can learn the overall state only from the
// global user.
void setDriver(std::int32_t allVerified, std::int32_t infoState = 0, std::int32_t carReplacementState = -1) {
    auto user = alloc<UserInfoEntity>();
    user->cid = "C7";
    auto driver = alloc<DriverEntity>();
    driver->allVerified = allVerified;
    driver->driver_info_state = infoState;
    // The default of -1 leaves the driver without a replacement record; 0 already adds one.
    if (carReplacementState >= 0) {
        driver->carPhotoInfos.push_back(Value(ValueDictionary{{"photo_id", 2}, {"carPhotoState", carReplacementState}}));
    }
    user->driverInfo = driver;
    GlobalObj::setUserInfoEntity(user);
}

// Measures a word independently of the views, so that the expected frames follow the real font
// instead of fixed numbers. The width of 1e6 keeps the word on one line, and an empty word gives
// zero because a slot without a status word must have no band.
CGSize wordSize(const std::string& word, CGFloat fontSize, CGFloat boxHeight) {
    if (word.empty()) return CGSizeZero;
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(fontSize)));
    return NSStringDrawing::boundingRectWithSize(word, CGSizeMake(1e6, boxHeight), NSStringDrawingUsesLineFragmentOrigin, attributes)
        .size;
}

class PhotoViewsTest : public kelotest::UIDriverTest {
protected:
    // The slot is 300 by 260 and sits in the test window; the frame numbers expected further down
    // derive from this size.
    std::shared_ptr<KLAuthenticationPhotoView> slot(long kind) {
        auto view = alloc<KLAuthenticationPhotoView>();
        view->initWithPhotoViewType(kind);
        view->setFrame(CGRectMake(0, 0, 300, 260));
        window->addSubview(view);
        return view;
    }
};

TEST_F(PhotoViewsTest, SlotStatusTable) {
    struct Row {
        std::int32_t status;
        long kind;
        std::int32_t allVerified;
        bool replace;
        const char* icon;  // nullptr: hidden
        const char* word;
        bool messageKept;
        const char* placeholder;
    };
    const char* review = "icon_state_review_circle";
    const char* failure = "icon_state_failure_circle";
    const char* success = "icon_state_success_circle";
    const char* due = "icon_state_unrecognized_circle";
    const char* plain = KLAuthenticationPhotoView::kDefaultPlaceholder;
    const char* expiring = KLAuthenticationPhotoView::kExpiringPlaceholder;
    // The rows with status 3 differ in kind and overall state: only kind 2 with state 3 gets the
    // "点击替换" ending, and kind 2 with state 1 or another kind with state 3 does not. Status 9
    // stands for an unknown value and must look like status 0.
    const Row rows[] = {
        {0, 2, 0, false, nullptr, "", false, plain},
        {1, 1, 1, false, review, "审核中", false, plain},
        {1, 2, 3, true, review, "替换审核中", false, plain},
        {2, 0, 2, false, failure, "未通过", true, plain},
        {3, 2, 3, false, success, "已认证-点击替换", false, plain},
        {3, 2, 1, false, success, "已认证", false, plain},
        {3, 1, 3, false, success, "已认证", false, plain},
        {3, 0, 3, false, success, "已认证", false, plain},
        {4, 0, 3, false, due, "即将过期", false, expiring},
        {9, 1, 0, false, nullptr, "", false, plain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.status << "/" << row.kind << "/" << row.allVerified);
        setDriver(row.allVerified);
        auto view = slot(row.kind);
        // Each row passes the same message, so an empty label afterwards proves that the slot
        // dropped it.
        view->setStatusPhotoUrlExampleImageNameMessageIsReplace(row.status, "", "", "照片模糊", row.replace);
        view->layoutIfNeeded();
        EXPECT_EQ(view->status(), row.status);
        EXPECT_EQ(view->statusImage()->isHidden(), row.icon == nullptr);
        if (row.icon) {
            EXPECT_EQ(view->statusImage()->image(), UIImage::imageNamed(row.icon));
        }
        EXPECT_EQ(view->statusLab()->text(), row.word);
        EXPECT_EQ(view->messageLab()->text(), row.messageKept ? "照片模糊" : "");
        // The band: the word measured with the slot's font, plus the message line when kept.
        const CGSize measured = wordSize(row.word, 15, 40);
        const CGFloat band = (measured.height ? measured.height + 2 : 0) + (row.messageKept ? 22 : 0);
        EXPECT_DOUBLE_EQ(view->statusView()->frame().size.height, band);
        EXPECT_DOUBLE_EQ(view->messageLab()->frame().size.height, row.messageKept ? 22 : 0);
        EXPECT_DOUBLE_EQ(view->statusLab()->frame().size.width, measured.width);
        // No URL: the placeholder and the upload hint.
        EXPECT_EQ(view->mainImageView()->image(), UIImage::imageNamed(row.placeholder));
        EXPECT_FALSE(view->isUploaded());
        EXPECT_FALSE(view->clickedImage()->isHidden());
        // Removed so that the next row starts without this slot in the window.
        view->removeFromSuperview();
    }
}

// Follows one slot through layout, upload mark and loading ring, so the later checks build on the
// state left by the earlier ones.
TEST_F(PhotoViewsTest, SlotFramesUploadAndRing) {
    setDriver(0);
    auto view = slot(KLAuthenticationPhotoView::kCarPhoto);
    view->setStatusPhotoUrlExampleImageNameMessageIsReplace(2, "", "", "", false);
    view->layoutIfNeeded();
    // The photo is 4:3 on the slot's bottom; the band sits on the photo's bottom edge.
    EXPECT_EQ(view->mainImageView()->frame(), CGRectMake(10, 260 - 210, 280, 210));
    EXPECT_EQ(view->titleLab()->frame(), CGRectMake(10, 10, 280, 20));
    EXPECT_EQ(view->coverBtn()->frame(), view->bounds());
    const CGRect band = view->statusView()->frame();
    // The band's frame is relative to the photo, so its lower edge is the photo's height of 210
    // and not the slot's 260.
    EXPECT_DOUBLE_EQ(band.origin.y + band.size.height, 210);
    const CGSize icon = UIImage::imageNamed("icon_state_failure_circle")->size();
    // Icon, a gap of 5 and the word are centred together in the 280 wide band. An icon of 15 and a
    // word of 45 would leave 215, so the icon would start at 107.5.
    EXPECT_DOUBLE_EQ(view->statusImage()->frame().origin.x, (300 - 20 - icon.width - 5 - wordSize("未通过", 15, 40).width) / 2);

    // A URL marks the slot uploaded and hides the hint.
    view->setStatusPhotoUrlExampleImageNameMessageIsReplace(0, "http://127.0.0.1:1/c.jpg", "", "", false);
    // Checked right after the call, without waiting for any download: the URL itself makes the
    // slot uploaded, not the arrival of a picture.
    EXPECT_TRUE(view->isUploaded());
    EXPECT_TRUE(view->clickedImage()->isHidden());

    // The ring: added, spinning, then gone; ending again changes nothing.
    view->endLoading();
    EXPECT_FALSE(view->isLoading());
    view->startLoading();
    ASSERT_TRUE(view->isLoading());
    // Held here so that its superview and animations can still be examined after endLoading has
    // taken it off the photo.
    auto ring = view->loadingImage();
    EXPECT_EQ(ring->superview(), view->mainImageView());
    // Half of the photo's 280 by 210, in the photo's own coordinates.
    EXPECT_EQ(ring->center(), CGPointMake(140, 105));
    EXPECT_FALSE(ring->layer()->animationKeys().empty());
    view->endLoading();
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(ring->superview(), nullptr);
    EXPECT_TRUE(ring->layer()->animationKeys().empty());
    view->endLoading();
    EXPECT_EQ(ring->superview(), nullptr);
}

// Uses the global user alone, without a window or view.
TEST(StatusInfoModel, FastReviewLabel) {
    struct Row {
        std::int32_t allVerified, infoState;
        const char* text;
    };
    // The label leaves its default only when the info state is 1 and the overall state is 1 or 2.
    // States 0 and 3 keep the default even with info state 1, and info state 0 keeps it for both 1
    // and 2.
    const Row rows[] = {
        {1, 1, "快速审核资料已提交，请等待审核。"}, {2, 1, "快速审核资料已提交，请重新申请认证。"},
        {0, 1, "快速审核通道"}, {3, 1, "快速审核通道"}, {1, 0, "快速审核通道"}, {2, 0, "快速审核通道"},
    };
    for (const Row& row : rows) {
        setDriver(row.allVerified, row.infoState);
        EXPECT_EQ(KLStatusInfoModel::fastAuthenticationStatusInfo(), row.text) << row.allVerified << "/" << row.infoState;
    }
}

// Only notes the titles and never dismisses, so a popup that disappears after a tap would have
// closed itself.
class RecordingPopupDelegate : public NSObject, public KLDriverLicenceEditeDelegate {
public:
    void licenceEditeClickedButtonWithTitle(const std::shared_ptr<KLDriverLicenceEditeView>&, const std::string& title) override {
        titles.push_back(title);
    }
    std::vector<std::string> titles;
};

// Opens one popup per state and checks which of icon, word and line it shows, then where they
// stand.
TEST_F(PhotoViewsTest, PopupStateTable) {
    struct Row {
        std::int32_t status;
        std::int32_t replacement;  // -1 none
        const char* icon;          // nullptr: hidden
        const char* word;          // nullptr: hidden
        const char* line;          // nullptr: hidden
    };
    // With state 1 only a replacement whose own state is 1 changes the word to "替换审核中"; state 2
    // leaves "审核中". State 6 is an unknown value and must look like 0.
    const Row rows[] = {
        {1, -1, "icon_state_review_circle", "审核中", nullptr},
        {1, 1, "icon_state_review_circle", "替换审核中", nullptr},
        {1, 2, "icon_state_review_circle", "审核中", nullptr},
        {2, -1, "icon_state_failure_circle", "未通过", "照片模糊"},
        {3, -1, "icon_state_success_circle", "已认证", nullptr},
        {4, -1, "icon_state_unrecognized_circle", "即将过期", "请上传清晰的照片"},
        {0, -1, nullptr, nullptr, "请上传清晰的照片"},
        {6, -1, nullptr, nullptr, "请上传清晰的照片"},
    };
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.status << "/" << row.replacement);
        setDriver(3, 0, row.replacement);
        auto popup = alloc<KLDriverLicenceEditeView>();
        // Message and text are both given in each row, so the line shown tells which one the state
        // picks: the message for 2, the text for 0, 4 and 6, neither for 1 and 3.
        popup->initWithImage(nullptr, std::nullopt, row.status, "照片模糊", "请上传清晰的照片", std::nullopt, nullptr,
                             std::nullopt, std::nullopt, {});
        popup->show();
        ui.settle();
        EXPECT_EQ(popup->statusImage()->isHidden(), row.icon == nullptr);
        if (row.icon) {
            EXPECT_EQ(popup->statusImage()->image(), UIImage::imageNamed(row.icon));
        }
        EXPECT_EQ(popup->resultLab()->isHidden(), row.word == nullptr);
        if (row.word) {
            EXPECT_EQ(popup->resultLab()->text(), row.word);
        }
        EXPECT_EQ(popup->messageLab()->isHidden(), row.line == nullptr);
        if (row.line) {
            EXPECT_EQ(popup->messageLab()->text(), row.line);
        }
        // Below the photo area (empty without image and URL).
        const CGFloat photoBottom = 30 + width * 0.75;
        if (row.word) {
            EXPECT_DOUBLE_EQ(popup->resultLab()->frame().origin.y, photoBottom + 15);
            // The popup's word uses size 17 in a box 35 high, unlike the slot's 15 in 40.
            EXPECT_DOUBLE_EQ(popup->resultLab()->frame().size.width, wordSize(row.word, 17, 35).width);
        }
        if (row.line) {
            EXPECT_DOUBLE_EQ(popup->messageLab()->center().x, width / 2);
        }
        // The popup must be gone before the next row changes the global driver and opens another.
        popup->dismiss();
        ui.settle();
    }
}

// Checks the button sheet from its layout to the closing fade, once for each mix of title, cancel,
// destructive and other buttons.
TEST_F(PhotoViewsTest, PopupSheetRowsAndTaps) {
    setDriver(0);
    struct Row {
        std::optional<std::string> title, cancel, destructive;
        std::vector<std::string> others;
        int rows;
        const char* cancelShown;
    };
    // The title takes a row of its own: a title and two buttons make 3, a destructive button and
    // one other make 2. The cancel button stands apart and is not counted.
    const Row rows[] = {
        {std::nullopt, std::nullopt, std::nullopt, {}, 0, "取消"},
        {"请上传行驶证 [蓝本]", "关闭", std::nullopt, {"拍照", "选择图片"}, 3, "关闭"},
        {std::nullopt, std::nullopt, "重新上传", {"查看示例"}, 2, "取消"},
    };
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat height = UIScreen::mainScreen()->bounds().size.height;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rows);
        auto delegate = alloc<RecordingPopupDelegate>();
        auto popup = alloc<KLDriverLicenceEditeView>();
        popup->initWithImage(nullptr, std::nullopt, 0, "", "", row.title, delegate, row.cancel, row.destructive, row.others);
        popup->show();
        EXPECT_EQ(popup->alpha(), 1);
        ui.advance(0.2);
        ui.settle();
        EXPECT_EQ(popup->frame(), UIScreen::mainScreen()->bounds());
        const CGRect cancel = popup->cancelButton()->frame();
        EXPECT_EQ(cancel, CGRectMake(10, height - 10 - 40, width - 20, 40));
        EXPECT_EQ(popup->cancelButton()->titleForState(UIControlStateNormal), row.cancelShown);
        const CGRect sheet = popup->sheet()->frame();
        // Rows are 40 high and the sheet ends 10 above the cancel button. With 3 rows on a screen
        // 480 high, cancel starts at 430, the sheet ends at 420 and is 120 high, so it starts at
        // 300.
        EXPECT_DOUBLE_EQ(sheet.size.height, row.rows * 40);
        EXPECT_DOUBLE_EQ(sheet.origin.y + sheet.size.height, cancel.origin.y - 10);
        EXPECT_EQ(popup->sheetTitle() != nullptr, row.title.has_value());
        // Each row spans the container, which holds the white "btn_white" behind them.
        EXPECT_DOUBLE_EQ(sheet.size.width, width - 20);
        std::vector<UIViewRef> shownRows;
        if (popup->sheetTitle()) shownRows.push_back(popup->sheetTitle());
        for (const auto& button : popup->actionButtons()) shownRows.push_back(button);
        for (const auto& shown : shownRows) {
            EXPECT_DOUBLE_EQ(shown->frame().origin.x, 0);
            EXPECT_DOUBLE_EQ(shown->frame().size.width, sheet.size.width);
        }
        // The background must be the first subview, since later subviews are drawn over it.
        auto back = std::dynamic_pointer_cast<UIImageView>(popup->sheet()->subviews().front());
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->image()) << "the sheet's white background";
        EXPECT_EQ(back->frame(), popup->sheet()->bounds());
        EXPECT_TRUE(popup->cancelButton()->backgroundImageForState(UIControlStateNormal));
        // The destructive button comes before the others, whatever their number.
        std::vector<std::string> expected;
        if (row.destructive) expected.push_back(*row.destructive);
        expected.insert(expected.end(), row.others.begin(), row.others.end());
        ASSERT_EQ(popup->actionButtons().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(popup->actionButtons()[i]->titleForState(UIControlStateNormal), expected[i]);
            // A title pushes the buttons down by one row: they start at 40 and 80 instead of 0 and
            // 40.
            EXPECT_DOUBLE_EQ(popup->actionButtons()[i]->frame().origin.y, (i + (row.title ? 1 : 0)) * 40.0);
        }
        // A tap is reported by its title; the popup stays until dismissed, then fades away.
        popup->btnDidClick(popup->cancelButton());
        // Exactly one report is expected, carrying the title shown, also when that is the default
        // "取消" and none was given.
        ASSERT_EQ(delegate->titles, std::vector<std::string>{row.cancelShown});
        ui.settle();
        EXPECT_TRUE(popup->superview());
        popup->dismiss();
        // The fade must last longer than 0.1 seconds and be over by 0.25, when the popup has left
        // its superview.
        ui.advance(0.1);
        EXPECT_TRUE(popup->superview()) << "still fading";
        ui.advance(0.15);
        ui.settle();
        EXPECT_FALSE(popup->superview());
    }
}

}  // namespace
