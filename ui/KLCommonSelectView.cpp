/*
 * Both initialisers end in p_commonInit, which creates the subviews, pins them with constraints
 * and ties the background button to p_touched. Icon and text are stored in those subviews and
 * nowhere else, so their accessors must not be called before an initialiser has run. Text and
 * placeholder share one label and differ in colour alone.
 */
#include "ui/KLCommonSelectView.h"

#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"

namespace {

constexpr double kCommonSelectFlashDuration = 0.4;

// Takes a level from 0 to 255: 51 gives 0.2 for real text, 179 about 0.7 for the paler
// placeholder.
UIColorRef commonSelectGrey(CGFloat white) { return UIColor::colorWithRed(white / 255, white / 255, white / 255, 1); }

}  // namespace

void KLCommonSelectView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    p_commonInit();
}

void KLCommonSelectView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    p_commonInit();
}

void KLCommonSelectView::p_commonInit() {
    backgroundButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    leftIconHolder_ = alloc<UIView>();
    leftIconHolder_->init();
    leftIconView_ = alloc<UIImageView>();
    leftIconView_->init();
    textShowLabel_ = alloc<UILabel>();
    textShowLabel_->init();
    rightIconHolder_ = alloc<UIImageView>();
    rightIconHolder_->initWithImage(UIImage::imageNamed("B1_icon_arrow_small"));
    mask_ = alloc<UIView>();
    mask_->init();
    addSubview(backgroundButton_);
    addSubview(leftIconHolder_);
    leftIconHolder_->addSubview(leftIconView_);
    addSubview(textShowLabel_);
    addSubview(rightIconHolder_);
    // Added last, so the veil lies over icon, text and arrow and darkens them together.
    addSubview(mask_);
    sendSubviewToBack(backgroundButton_);

    setBackgroundColor(UIColor::whiteColor());
    backgroundButton_->setBackgroundColor(UIColor::whiteColor());

    auto me = self<UIView>();
    cb::make(backgroundButton_, [&](cb::Maker& m) { m.edges().equalTo(me); });
    cb::make(leftIconHolder_, [&](cb::Maker& m) {
        m.left().top().bottom().equalTo(me);
        m.width().equalTo(60);
    });
    // No size is set: the icon view takes the size of its image and stays centred in the column.
    cb::make(leftIconView_, [&](cb::Maker& m) { m.center().equalTo(leftIconHolder_); });
    cb::make(rightIconHolder_, [&](cb::Maker& m) {
        m.right().equalTo(me).offset(-15);
        m.centerY().equalTo(me);
    });
    cb::make(textShowLabel_, [&](cb::Maker& m) {
        m.left().equalTo(cb::attr(leftIconHolder_).right()).offset(2);
        m.top().bottom().equalTo(me);
        m.right().equalTo(cb::attr(rightIconHolder_).right()).offset(-2);
    });
    cb::make(mask_, [&](cb::Maker& m) { m.edges().equalTo(me); });

    mask_->setBackgroundColor(UIColor::blackColor());
    // UIKit's hit testing skips a view with alpha 0, so the resting veil does not keep taps from
    // the button below.
    mask_->setAlpha(0);
    backgroundButton_->addTarget(self<NSObject>(), SEL("p_touched", &KLCommonSelectView::p_touched),
                                 UIControlEventTouchUpInside);
    textShowLabel_->setFont(UIFont::systemFontOfSize(15));
}

UIImageRef KLCommonSelectView::leftIcon() const { return leftIconView_->image(); }

void KLCommonSelectView::setLeftIcon(const UIImageRef& image) { leftIconView_->setImage(image); }

std::string KLCommonSelectView::text() const { return textShowLabel_->text(); }

void KLCommonSelectView::setText(const std::string& text) {
    textShowLabel_->setText(text);
    // Set on each call, because an earlier placeholder may have left the label in the paler grey.
    textShowLabel_->setTextColor(commonSelectGrey(51));
}

void KLCommonSelectView::setPlaceHolder(const std::string& placeHolder) {
    textShowLabel_->setText(placeHolder);
    textShowLabel_->setTextColor(commonSelectGrey(179));
}

void KLCommonSelectView::p_touched() {
    // Held weakly so that a running flash does not keep the veil alive after its row is gone.
    std::weak_ptr<UIView> weakMask = mask_;
    UIView::animateWithDuration(
        kCommonSelectFlashDuration, [weakMask] { if (auto mask = weakMask.lock()) mask->setAlpha(0.1); },
        [weakMask](bool) {
            // Started from the completion of the first half; started alongside it, the return to 0
            // would override the darkening.
            UIView::animateWithDuration(kCommonSelectFlashDuration, [weakMask] {
                if (auto mask = weakMask.lock()) mask->setAlpha(0);
            });
        });
    // Runs right after the flash has started, without waiting for its 0.8 s to end. The block may
    // be unset.
    if (selected_) selected_(self<KLCommonSelectView>());
}
