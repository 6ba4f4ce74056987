/*
 * Shows one advertisement's picture and turns a tap on it into a web page for the owner.
 * setAdEntity stores the entity that adTouched reads later, so a tap follows the entity set last,
 * whichever picture is on screen.
 */
#include "shell/routing/KLAdView.h"

#include "core/model/SysAdEventEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"

KELO_CLASS(KLAdView) {}

void KLAdView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    adImageView_ = alloc<UIImageView>();
    adImageView_->initWithFrame(bounds());
    // The bounds are read once, at creation; this mask makes the picture follow later size
    // changes.
    adImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    adImageView_->setBackgroundColor(UIColor::whiteColor());
    adImageView_->setContentMode(UIViewContentModeScaleAspectFit);
    addSubview(adImageView_);
    setUserInteractionEnabled(true);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("adTouched", &KLAdView::adTouched));
    addGestureRecognizer(tap);
    adEntity_ = nullptr;
}

void KLAdView::setAdEntity(const std::shared_ptr<SysAdEventEntity>& entity) {
    adEntity_ = entity;
    if (entity && !entity->image_url.empty()) UIImageView_WebCache::setImageWithURL(adImageView_, entity->image_url);
}

void KLAdView::adTouched() {
    if (!adEntity_ || adEntity_->url.empty()) return;
    auto page = KLServerLinks::webPageFor(adEntity_->url);
    // webPageFor gives nullptr for a refused scheme, so the owner's block gets a page or is not
    // called.
    if (page && blockAdTouched_) blockAdTouched_(page);
}
