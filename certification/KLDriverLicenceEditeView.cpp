/*
 * Covers the screen with a dark popup showing a licence photo, its status with a message, a sheet
 * of action buttons and a separate cancel button. initWithImage does the building: it makes the
 * base views, loads the photo, places the status below it and stacks the sheet's rows.
 * layoutSubviews then pins the cancel button to the bottom and the sheet above it. show and
 * dismiss fade the view in and out, and a press on a button goes to the delegate with the button's
 * title.
 */
#include "certification/KLDriverLicenceEditeView.h"

#include "core/model/CarPhotoInfoEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLDriverLicenceEditeView) {}

namespace {

UIColorRef licencePopupButtonColour() { return KLPalette::rgb(42, 144, 249); }

// The current car photo replacement counts as under review while its state is 1.
bool licencePopupReplacementUnderReview() {
    auto user = GlobalObj::userInfoEntity();
    auto driver = user ? user->driverInfo : nullptr;
    Value last;
    // The last entry counts as the current one. With no user, driver or entry, last stays empty
    // and is passed on like that.
    if (driver && !driver->carPhotoInfos.empty()) last = driver->carPhotoInfos.back();
    return CarPhotoInfoEntity::carinfoWithDict(last)->carPhotoState == 1;
}

}  // namespace

void KLDriverLicenceEditeView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(KLPalette::rgb(16, 16, 16, 0.9));
    auto icon = alloc<UIImageView>();
    icon->initWithImage(UIImage::imageNamed("icon_state_unrecognized_circle"));
    addSubview(icon);
    statusImage_ = icon;
    auto word = alloc<UILabel>();
    word->init();
    word->setTextColor(UIColor::whiteColor());
    word->setFont(UIFont::systemFontOfSize(17));
    addSubview(word);
    resultLab_ = word;
    auto line = alloc<UILabel>();
    line->init();
    line->setTextColor(UIColor::whiteColor());
    line->setFont(UIFont::systemFontOfSize(14));
    line->setTextAlignment(NSTextAlignmentCenter);
    line->setNumberOfLines(0);
    addSubview(line);
    messageLab_ = line;
}

// Buttons made here share their handler with the cancel button, and the delegate is told just the
// title, so the titles in one popup need to differ.
std::shared_ptr<UIButton> KLDriverLicenceEditeView::sheetButton(const std::string& title, CGFloat y, CGFloat width) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, y, width, kRowHeight));
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(licencePopupButtonColour(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(20));
    button->addTarget(self<NSObject>(), SEL("btnDidClick:", &KLDriverLicenceEditeView::btnDidClick),
                      UIControlEventTouchUpInside);
    auto separator = alloc<UIView>();
    separator->initWithFrame(CGRectMake(0, 0, width, 1));
    separator->setBackgroundColor(UIColor::colorWithWhite(0, 0.1));
    separator->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    button->addSubview(separator);
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return button;
}

void KLDriverLicenceEditeView::initWithImage(const std::shared_ptr<UIImage>& image, const std::optional<std::string>& imageUrl,
                                             std::int32_t status, const std::string& failed, const std::string& message,
                                             const std::optional<std::string>& title,
                                             const std::shared_ptr<KLDriverLicenceEditeDelegate>& delegate,
                                             const std::optional<std::string>& cancelButtonTitle,
                                             const std::optional<std::string>& destructiveButtonTitle,
                                             const std::vector<std::string>& otherButtonTitles) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    initWithFrame(screen);
    delegate_ = delegate;

    imageView_ = alloc<UIImageView>();
    imageView_->initWithFrame(CGRectMake(0, 30, screen.size.width, screen.size.width * 0.75));
    imageView_->setContentMode(UIViewContentModeScaleAspectFit);
    imageView_->setClipsToBounds(true);
    addSubview(imageView_);
    // An image in hand wins over the URL; with neither, the photo area stays empty.
    if (image) {
        imageView_->setImage(image);
    } else if (imageUrl && !imageUrl->empty()) {
        UIImageView_WebCache::setImageWithURL(imageView_, *imageUrl);
    }

    // Needs the photo view framed already, as the status starts from its bottom edge: on a screen
    // 320 wide the photo ends at 30 + 240 = 270. It also fills the icon and labels that
    // initWithFrame made.
    setupStatusViewWithStatusFailedMessage(status, failed, message);

    // The sheet: rows of 40 from the container's top, behind them the stretched "btn_white".
    // The container has its width before the rows go in: rows that follow its width must not
    // grow by it a second time when it is framed.
    const CGFloat sheetWidth = screen.size.width - 20;
    sheet_ = alloc<UIView>();
    sheet_->initWithFrame(CGRectMake(0, 0, sheetWidth, 0));
    auto back = alloc<UIImageView>();
    back->initWithImage(resizeImageWithName("btn_white"));
    back->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    sheet_->addSubview(back);
    // Counts the rows filled so far and so gives the next row its place. A title, a destructive
    // button and two others make four rows: the title at 0, the buttons at 40, 80 and 120, and a
    // sheet 160 high.
    CGFloat rows = 0;
    if (title) {
        sheetTitle_ = alloc<UILabel>();
        sheetTitle_->initWithFrame(CGRectMake(0, 0, sheetWidth, kRowHeight));
        sheetTitle_->setText(*title);
        sheetTitle_->setTextAlignment(NSTextAlignmentCenter);
        sheetTitle_->setTextColor(UIColor::lightGrayColor());
        sheetTitle_->setFont(UIFont::systemFontOfSize(16));
        sheetTitle_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        sheet_->addSubview(sheetTitle_);
        rows += 1;
    }
    std::vector<std::string> titles;
    if (destructiveButtonTitle) titles.push_back(*destructiveButtonTitle);
    titles.insert(titles.end(), otherButtonTitles.begin(), otherButtonTitles.end());
    for (const auto& text : titles) {
        auto button = sheetButton(text, rows * kRowHeight, sheetWidth);
        sheet_->addSubview(button);
        actionButtons_.push_back(button);
        rows += 1;
    }
    sheet_->setFrame(CGRectMake(0, 0, sheetWidth, rows * kRowHeight));
    back->setFrame(sheet_->bounds());
    addSubview(sheet_);

    cancelButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    cancelButton_->setTitle(cancelButtonTitle.value_or("取消"), UIControlStateNormal);
    cancelButton_->setTitleColor(licencePopupButtonColour(), UIControlStateNormal);
    cancelButton_->titleLabel()->setFont(UIFont::systemFontOfSize(20));
    cancelButton_->setBackgroundImage(resizeImageWithName("btn_white"), UIControlStateNormal);
    cancelButton_->addTarget(self<NSObject>(), SEL("btnDidClick:", &KLDriverLicenceEditeView::btnDidClick),
                             UIControlEventTouchUpInside);
    addSubview(cancelButton_);
    // The cancel button has no frame yet and the sheet still sits at the origin; layoutSubviews
    // gives both their places.
    setNeedsLayout();
}

void KLDriverLicenceEditeView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!cancelButton_ || !sheet_) return;
    const CGRect b = bounds();
    // Worked from the bottom up: in bounds of 320 by 568 the cancel button is at y 518, and a
    // sheet 160 high is at 518 - 10 - 160 = 348. The sheet's height is kept from the row count;
    // its place and width follow the bounds.
    cancelButton_->setFrame(CGRectMake(10, b.size.height - 10 - kRowHeight, b.size.width - 20, kRowHeight));
    const CGFloat sheetHeight = sheet_->frame().size.height;
    sheet_->setFrame(CGRectMake(10, cancelButton_->frame().origin.y - 10 - sheetHeight, b.size.width - 20, sheetHeight));
}

void KLDriverLicenceEditeView::setupStatusViewWithStatusFailedMessage(std::int32_t status, const std::string& failed,
                                                                      const std::string& message) {
    auto icon = statusImage();
    auto word = resultLab();
    auto line = messageLab();
    // The three views are shown first, so a case just hides what it does not need and a repeated
    // call does not inherit an old hidden state.
    icon->setHidden(false);
    word->setHidden(false);
    line->setHidden(false);
    switch (status) {
        case KLPhotoReviewing:
            icon->setImage(UIImage::imageNamed("icon_state_review_circle"));
            word->setText(licencePopupReplacementUnderReview() ? "替换审核中" : "审核中");
            line->setHidden(true);
            break;
        case KLPhotoFailed:
            icon->setImage(UIImage::imageNamed("icon_state_failure_circle"));
            word->setText("未通过");
            line->setText(failed);
            break;
        case KLPhotoPassed:
            icon->setImage(UIImage::imageNamed("icon_state_success_circle"));
            word->setText("已认证");
            line->setHidden(true);
            break;
        case KLPhotoExpiring:
            icon->setImage(UIImage::imageNamed("icon_state_unrecognized_circle"));
            word->setText("即将过期");
            line->setText(message);
            break;
        default:
            icon->setHidden(true);
            word->setHidden(true);
            line->setText(message);
            break;
    }
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat photoBottom = imageView_ ? CGRectGetMaxY(imageView_->frame()) : 0;
    ValueDictionary attributes;
    // This size has to match the font given to the label in initWithFrame, or the measured width
    // would not fit the word.
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(17)));
    const CGSize measured = word->text().empty()
                                ? CGSizeZero
                                : NSStringDrawing::boundingRectWithSize(word->text(), CGSizeMake(1e6, 35),
                                                                        NSStringDrawingUsesLineFragmentOrigin, attributes)
                                      .size;
    const CGSize picture = icon->image() ? icon->image()->size() : CGSizeZero;
    // Centres the icon, a gap of 5 and the word as one group. On a screen 320 wide, with an icon
    // of 20 and a word of 51, the icon starts at 122 and the word at 147; the group ends at 198,
    // which leaves 122 on the right too.
    icon->setFrame(CGRectMake((screenWidth - picture.width - 5 - measured.width) / 2, photoBottom + 15, picture.width,
                              picture.height));
    word->setFrame(CGRectMake(CGRectGetMaxX(icon->frame()) + 5, photoBottom + 15, measured.width, measured.height));
    // The message may wrap within the screen's width less 20; the label is then cut down to the
    // fitted size, centred and put 5 below the word.
    line->setFrame(CGRectMake(0, 0, screenWidth - 20, 0));
    const CGSize fitted = line->sizeThatFits(CGSizeMake(screenWidth - 20, 1e6));
    line->setFrame(CGRectMake((screenWidth - fitted.width) / 2, photoBottom + 15 + measured.height + 5, fitted.width,
                              fitted.height));
}

void KLDriverLicenceEditeView::show() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    setFrame(UIScreen::mainScreen()->bounds());
    // Set before the view joins the window, so it starts out unseen and the fade begins from
    // nothing. Without a key window the view is not added.
    setAlpha(0);
    if (window) window->addSubview(self<UIView>());
    UIView::animateWithDuration(kFadeDuration, [me = self<UIView>()] { me->setAlpha(1); });
}

void KLDriverLicenceEditeView::dismiss() {
    auto me = self<UIView>();
    // Removal waits for the end of the fade, or the view would vanish at once. Both closures hold
    // the view, so it lives until then even if its owner lets go.
    UIView::animateWithDuration(kFadeDuration, [me] { me->setAlpha(0); }, [me](bool) { me->removeFromSuperview(); });
}

void KLDriverLicenceEditeView::btnDidClick(const std::shared_ptr<UIButton>& button) {
    if (!button) return;
    // Nothing here closes the popup, not even for the cancel button; the delegate receives the
    // view along with the title and decides what follows.
    if (auto d = delegate()) d->licenceEditeClickedButtonWithTitle(self<KLDriverLicenceEditeView>(), button->currentTitle());
}

std::shared_ptr<UIImage> KLDriverLicenceEditeView::resizeImageWithName(const std::string& name) {
    auto image = UIImage::imageNamed(name);
    // The outer 10 on each side keep their size and the middle stretches, so the corners stay
    // undistorted whatever the size of the button or sheet. An unknown name gives null.
    return image ? image->resizableImageWithCapInsets(UIEdgeInsetsMake(10, 10, 10, 10)) : nullptr;
}
