/*
 * Lays out a title, a row of round avatars, a placeholder text and a prompt with an arrow, and
 * switches between the row and the placeholder. initWithFrame creates the subviews through
 * initViews; setAvatars then refills the row and flips what is hidden, so it must run after the
 * initialiser. Row and placeholder take the same place under the title, which is why showing one
 * has to hide the other.
 */
#include "matching/KLSameWayView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLSameWayView) {}

void KLSameWayView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    initViews();
}

// Constraints tie views to siblings, so each anchor is added first: the row and the placeholder
// hang from the title's bottom, and the prompt ends 10 points before the arrow.
void KLSameWayView::initViews() {
    titleLabel_ = alloc<UILabel>();
    titleLabel_->init();
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setTextColor(KLPalette::accent());
    titleLabel_->setText("发现顺路小伙伴");
    addSubview(titleLabel_);
    cb::make(titleLabel_, [](cb::Maker& m) {
        m.leading().equalToSuperview().offset(20);
        m.trailing().equalToSuperview().offset(-40);
        m.top().equalToSuperview().offset(15);
    });

    listView_ = alloc<UIView>();
    listView_->init();
    // Hidden from the start, so that the placeholder shows alone in this place until avatars
    // arrive.
    listView_->setHidden(true);
    addSubview(listView_);
    cb::make(listView_, [&](cb::Maker& m) {
        m.leading().equalToSuperview().offset(20);
        m.trailing().equalToSuperview().offset(-40);
        m.top().equalTo(cb::attr(titleLabel_).bottom()).offset(10);
        m.height().equalTo(kAvatarSize);
    });

    const UIColorRef grey = KLPalette::rgb(163, 162, 161);
    placeHodlerLabel_ = alloc<UILabel>();
    placeHodlerLabel_->init();
    placeHodlerLabel_->setFont(UIFont::systemFontOfSize(14));
    placeHodlerLabel_->setTextColor(grey);
    placeHodlerLabel_->setText("暂时还没有发现顺路小伙伴哦");
    addSubview(placeHodlerLabel_);
    cb::make(placeHodlerLabel_, [&](cb::Maker& m) {
        m.leading().equalToSuperview().offset(20);
        m.trailing().equalToSuperview().offset(-40);
        m.top().equalTo(cb::attr(titleLabel_).bottom()).offset(10);
    });

    arrowView_ = alloc<UIImageView>();
    arrowView_->initWithImage(UIImage::imageNamed("B1_icon_arrow_small"));
    addSubview(arrowView_);
    cb::make(arrowView_, [](cb::Maker& m) {
        m.trailing().equalToSuperview().offset(-15);
        m.centerY().equalToSuperview();
    });

    premoteLabel_ = alloc<UILabel>();
    premoteLabel_->init();
    premoteLabel_->setFont(UIFont::systemFontOfSize(13));
    premoteLabel_->setTextColor(grey);
    premoteLabel_->setText("马上加入");
    addSubview(premoteLabel_);
    cb::make(premoteLabel_, [&](cb::Maker& m) {
        m.trailing().equalTo(cb::attr(arrowView_).leading()).offset(-10);
        m.centerY().equalToSuperview();
    });
}

// The old avatars are walked through a copy of the subview list, because each removal changes the
// list itself. Clearing happens before the empty check, so going back to no addresses also drops
// the old pictures.
void KLSameWayView::setAvatars(const std::optional<std::vector<std::string>>& urls) {
    // Earlier avatars go first, so a second configuration does not stack views.
    for (const UIViewRef& old : std::vector<UIViewRef>(listView_->subviews())) old->removeFromSuperview();
    if (!urls || urls->empty()) {
        listView_->setHidden(true);
        premoteLabel_->setHidden(true);
        placeHodlerLabel_->setHidden(false);
        return;
    }
    placeHodlerLabel_->setHidden(true);
    listView_->setHidden(false);
    premoteLabel_->setHidden(false);
    for (std::size_t i = 0; i < urls->size(); ++i) {
        auto avatar = alloc<UIImageView>();
        // A step of 30 with a size of 25 leaves gaps of 5: the third avatar (i = 2) runs from 60
        // to 85.
        avatar->initWithFrame(CGRectMake(kAvatarStep * static_cast<CGFloat>(i), 0, kAvatarSize, kAvatarSize));
        // Half of 25 is a radius of 12.5, which turns the square into a circle. Clipping is needed
        // for the picture to follow it, and aspect fill crops a picture that is not square instead
        // of leaving bars.
        avatar->layer()->setCornerRadius(kAvatarSize / 2);
        avatar->setClipsToBounds(true);
        avatar->setContentMode(UIViewContentModeScaleAspectFill);
        listView_->addSubview(avatar);
        UIImageView_WebCache::setImageWithURL(avatar, (*urls)[i]);
    }
}
