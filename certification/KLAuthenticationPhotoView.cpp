/*
 * Turns a review status and a photo URL into the views of one slot. A full refresh goes through
 * setStatusPhotoUrlExampleImageNameMessageIsReplace, which sets the texts and icon by way of
 * setStatusWithMessageIsCover and then loads the photo or shows a placeholder. Those steps fill
 * views without placing them; layoutSubviews later measures the texts and pictures and computes
 * the frames. One of the init methods has to run before anything else, because the getters that
 * build views on demand hang them on the photo view made there.
 */
#include "certification/KLAuthenticationPhotoView.h"

#include <cfloat>
#include <cmath>

#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLAuthenticationPhotoView) {}

namespace {

constexpr const char* kPhotoSlotSpinKey = "rotationAnimation";

// The status word's size: system font 15 in a box of unlimited width and 40 high; nothing
// for no word.
CGSize photoSlotWordSize(const std::string& word) {
    if (word.empty()) return CGSizeZero;
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)));
    return NSStringDrawing::boundingRectWithSize(word, CGSizeMake(1e6, 40), NSStringDrawingUsesLineFragmentOrigin,
                                                 attributes)
        .size;
}

// A missing user or driver record counts as not certified, so the slot then falls back to the
// plain word.
bool photoSlotDriverCertified() {
    auto user = GlobalObj::userInfoEntity();
    return user && user->driverInfo && user->driverInfo->allVerified == KLDriverVerified;
}

}  // namespace

// The views are built first and the type is stored afterwards, which works because building them
// does not depend on the type; it is read when a status is shown.
void KLAuthenticationPhotoView::initWithPhotoViewType(long photoType) {
    initWithFrame(CGRectZero);
    photoType_ = photoType;
}

void KLAuthenticationPhotoView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    // The button goes in first and so lies beneath the title and the photo. Labels and image views
    // ignore touches by UIKit default, so a tap on them still reaches the button.
    auto cover = UIButton::buttonWithType(UIButtonTypeCustom);
    cover->setBackgroundColor(UIColor::clearColor());
    cover->addTarget(self<NSObject>(), SEL("viewDidClicked", &KLAuthenticationPhotoView::viewDidClicked),
                     UIControlEventTouchUpInside);
    addSubview(cover);
    coverBtn_ = cover;
    auto title = alloc<UILabel>();
    title->init();
    title->setFont(UIFont::systemFontOfSize(15));
    addSubview(title);
    titleLab_ = title;
    mainImageView_ = alloc<UIImageView>();
    mainImageView_->init();
    // Aspect fill scales the photo until it covers the whole frame, so one side can stick out; the
    // clipping on the next line cuts that off.
    mainImageView_->setContentMode(UIViewContentModeScaleAspectFill);
    mainImageView_->setClipsToBounds(true);
    addSubview(mainImageView_);
}

void KLAuthenticationPhotoView::setTitle(const std::string& title) {
    title_ = title;
    if (auto label = titleLab()) label->setText(title);
}

void KLAuthenticationPhotoView::setTitleAttribute(const NSAttributedStringRef& title) {
    // The copy keeps the slot's title unchanged if the caller goes on editing a mutable string.
    // Null clears both the styled and the plain title.
    titleAttribute_ = title ? title->copy() : nullptr;
    title_ = title ? title->string() : std::string();
    if (auto label = titleLab()) label->setAttributedText(titleAttribute_);
}

void KLAuthenticationPhotoView::setMessage(const std::string& message) {
    message_ = message;
    // The getter builds the line, and the band around it, if they don't exist yet. The line's
    // height depends on whether the text is empty and is worked out in layoutSubviews, so a change
    // made here shows its right height after the next layout pass.
    messageLab()->setText(message);
}

void KLAuthenticationPhotoView::setUploaded(bool uploaded) {
    uploaded_ = uploaded;
    clickedImage()->setHidden(uploaded);
}

UIViewRef KLAuthenticationPhotoView::statusView() {
    if (auto view = statusView_.lock()) return view;
    auto band = alloc<UIView>();
    band->init();
    band->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    // The band must be added to its superview before the local pointer goes away, since the member
    // is weak and would otherwise expire at once. The other getters with weak members follow the
    // same order.
    mainImageView_->addSubview(band);
    statusView_ = band;
    return band;
}

std::shared_ptr<UIImageView> KLAuthenticationPhotoView::statusImage() {
    if (auto view = statusImage_.lock()) return view;
    auto icon = alloc<UIImageView>();
    icon->init();
    statusView()->addSubview(icon);
    statusImage_ = icon;
    return icon;
}

std::shared_ptr<UILabel> KLAuthenticationPhotoView::statusLab() {
    if (auto label = statusLab_.lock()) return label;
    auto word = alloc<UILabel>();
    word->init();
    word->setFont(UIFont::systemFontOfSize(15));
    word->setTextColor(UIColor::whiteColor());
    word->setTextAlignment(NSTextAlignmentCenter);
    statusView()->addSubview(word);
    statusLab_ = word;
    return word;
}

std::shared_ptr<UILabel> KLAuthenticationPhotoView::messageLab() {
    if (auto label = messageLab_.lock()) return label;
    auto line = alloc<UILabel>();
    line->init();
    line->setFont(UIFont::systemFontOfSize(15));
    line->setTextColor(UIColor::whiteColor());
    line->setTextAlignment(NSTextAlignmentCenter);
    line->setNumberOfLines(0);
    statusView()->addSubview(line);
    messageLab_ = line;
    return line;
}

std::shared_ptr<UIImageView> KLAuthenticationPhotoView::clickedImage() {
    if (auto view = clickedImage_.lock()) return view;
    auto hint = alloc<UIImageView>();
    hint->initWithImage(UIImage::imageNamed("icon_uploadpictures"));
    mainImageView_->addSubview(hint);
    clickedImage_ = hint;
    return hint;
}

// The ring is held strongly because endLoading takes it out of its superview; a weak pointer would
// lose it there and startLoading would have to build it again.
const std::shared_ptr<UIImageView>& KLAuthenticationPhotoView::loadingImage() {
    if (!loadingImage_) {
        loadingImage_ = alloc<UIImageView>();
        loadingImage_->initWithImage(UIImage::imageNamed("loadingAnimate"));
    }
    return loadingImage_;
}

void KLAuthenticationPhotoView::setStatusWithMessageIsCover(std::int32_t status, const std::string& message, bool isCover) {
    status_ = status;
    setMessage(message);
    auto icon = statusImage();
    // A previous status may have hidden the icon through the default case, so it is shown again
    // before the switch decides.
    icon->setHidden(false);
    auto word = statusLab();
    switch (status) {
        case KLPhotoReviewing:
            icon->setImage(UIImage::imageNamed("icon_state_review_circle"));
            word->setText(isCover ? "替换审核中" : "审核中");
            break;
        case KLPhotoFailed:
            icon->setImage(UIImage::imageNamed("icon_state_failure_circle"));
            word->setText("未通过");
            break;
        case KLPhotoPassed:
            icon->setImage(UIImage::imageNamed("icon_state_success_circle"));
            word->setText(photoType_ == kCarPhoto && photoSlotDriverCertified() ? "已认证-点击替换" : "已认证");
            break;
        case KLPhotoExpiring:
            icon->setImage(UIImage::imageNamed("icon_state_unrecognized_circle"));
            word->setText("即将过期");
            break;
        default:
            icon->setHidden(true);
            word->setText("");
            break;
    }
    messageLab()->setText(message_);
    // A new word or message changes the widths and the band's height, so the frames have to be
    // computed again.
    setNeedsLayout();
}

void KLAuthenticationPhotoView::setStatusPhotoUrlExampleImageNameMessageIsReplace(std::int32_t status,
                                                                                 const std::string& photoUrl,
                                                                                 const std::string& exampleImageName,
                                                                                 const std::string& message,
                                                                                 bool isReplace) {
    status_ = status;
    exampleImage_ = exampleImageName.empty() ? nullptr : UIImage::imageNamed(exampleImageName);
    // Only a refusal carries its reason to the slot.
    const std::string kept = status == KLPhotoFailed ? message : std::string();
    // The status goes first and the photo second; the message passed on is already filtered, since
    // setStatusWithMessageIsCover itself keeps whatever text it gets.
    setStatusWithMessageIsCover(status, kept, isReplace);
    auto placeholder = UIImage::imageNamed(status == KLPhotoExpiring ? kExpiringPlaceholder : kDefaultPlaceholder);
    if (!photoUrl.empty()) {
        // Uploaded means that a URL exists, not that the picture has arrived: the hint disappears
        // at once and the placeholder stands in during the download.
        setUploaded(true);
        UIImageView_WebCache::setImageWithURL(mainImageView_, photoUrl, placeholder);
    } else {
        setUploaded(false);
        // Without the cancel, a download started for an earlier URL could finish later and cover
        // the placeholder.
        UIImageView_WebCache::cancelCurrentImageLoad(mainImageView_);
        mainImageView_->setImage(placeholder);
    }
}

void KLAuthenticationPhotoView::startLoading() {
    const auto& ring = loadingImage();
    ring->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
    // Half the width as radius makes a square ring a full circle: 40 wide gives 20.
    ring->layer()->setCornerRadius(ring->frame().size.width / 2);
    mainImageView_->addSubview(ring);
    ring->setCenter(CGPointMake(mainImageView_->bounds().size.width / 2, mainImageView_->bounds().size.height / 2));
    auto spin = CAKeyframeAnimation::animationWithKeyPath("transform.rotation");
    // Eight eighths of a turn, one per key time.
    static const ValueArray values = [] {
        ValueArray angles;
        // Step 2 is a quarter turn at time 0.25, and step 8 a full turn at time 1. The end looks
        // the same as the start, so the repetition shows no jump.
        for (int k = 0; k <= 8; ++k) angles.emplace_back(k * M_PI / 4);
        return angles;
    }();
    std::vector<double> times;
    for (int k = 0; k <= 8; ++k) times.push_back(k / 8.0);
    spin->setKeyTimes(times);
    spin->setValues(values);
    spin->setDuration(1);
    // Practically endless; the spinning ends when endLoading removes the animation.
    spin->setRepeatCount(FLT_MAX);
    // Core Animation replaces an animation added under the same key, so a second startLoading does
    // not stack another spin on the ring.
    ring->layer()->addAnimation(spin, kPhotoSlotSpinKey);
}

void KLAuthenticationPhotoView::endLoading() {
    // Tests the member rather than the getter, which would build a ring just to remove it.
    if (!loadingImage_) return;
    loadingImage_->layer()->removeAllAnimations();
    loadingImage_->removeFromSuperview();
}

// The ring's place in the view tree is the loading state; there is no separate flag to keep in
// step.
bool KLAuthenticationPhotoView::isLoading() const { return loadingImage_ && loadingImage_->superview() == mainImageView_; }

void KLAuthenticationPhotoView::viewDidClicked() {
    // The delegate is held weakly, so a tap after it has gone is dropped.
    if (auto d = delegate()) d->imageViewDidClick(self<KLAuthenticationPhotoView>());
}

void KLAuthenticationPhotoView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    if (auto cover = coverBtn()) cover->setFrame(b);
    if (auto title = titleLab()) title->setFrame(CGRectMake(10, 10, b.size.width - 20, 20));
    const CGFloat photoWidth = b.size.width - 20;
    const CGFloat photoHeight = photoWidth * 0.75;
    // The photo sits at the bottom with sides 4 to 3. In a slot 375 wide and 301.25 high it is 355
    // by 266.25 and starts at 35, five points below the title.
    mainImageView_->setFrame(CGRectMake(10, b.size.height - photoHeight, photoWidth, photoHeight));

    auto icon = statusImage();
    auto word = statusLab();
    auto line = messageLab();
    const CGSize measured = photoSlotWordSize(word->text());
    const CGSize picture = icon->image() ? icon->image()->size() : CGSizeZero;
    // Centres icon, gap and word as one group. With a width of 375, a picture 16 wide and a word
    // 48 wide, the icon starts at (355 - 16 - 5 - 48) / 2 = 143 and the word at 164.
    icon->setFrame(CGRectMake((b.size.width - 20 - picture.width - 5 - measured.width) / 2, 2, 16, 16));
    word->setFrame(CGRectMake(CGRectGetMaxX(icon->frame()) + 5, 1, measured.width, picture.height));
    const CGFloat lineHeight = line->text().empty() ? 0 : 22;
    line->setFrame(CGRectMake(0, CGRectGetMaxY(icon->frame()), b.size.width - 20, lineHeight));
    // A word 18 high gives 20, and a message adds 22, so the band is 42 high and ends at the
    // photo's lower edge. With neither text it shrinks to zero height and disappears.
    const CGFloat wordBand = measured.height != 0 ? measured.height + 2 : 0;
    const CGFloat bandHeight = wordBand + lineHeight;
    statusView()->setFrame(CGRectMake(0, photoHeight - bandHeight, photoWidth, bandHeight));

    auto hint = clickedImage();
    const CGSize hintSize = hint->image() ? hint->image()->size() : CGSizeZero;
    hint->setFrame(CGRectMake((photoWidth - hintSize.width) / 2, (photoHeight - hintSize.height) / 2, hintSize.width,
                              hintSize.height));
    // Keeps a running ring in the middle when the slot changes size; isLoading also covers the
    // case that no ring was made yet.
    if (isLoading()) loadingImage_->setCenter(CGPointMake(photoWidth / 2, photoHeight / 2));
}
