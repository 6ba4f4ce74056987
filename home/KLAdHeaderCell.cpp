/*
 * Both ways of initialising the cell end in addCarousel, which builds a default carousel and
 * passes it to setAdView, the one place where a carousel enters or leaves the content view.
 */
#include "home/KLAdHeaderCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "ui/controls/KLCarouselView.h"

KELO_CLASS(KLAdHeaderCell) {}

void KLAdHeaderCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    addCarousel();
}

void KLAdHeaderCell::initWithFrame(const CGRect& frame) {
    KLTableViewCell::initWithFrame(frame);
    addCarousel();
}

void KLAdHeaderCell::addCarousel() {
    // Keeps the first carousel should both initialisers run on one cell.
    if (adView_) return;
    auto carousel = alloc<KLCarouselView>();
    carousel->initWithFrame(contentView()->bounds());
    setAdView(std::move(carousel));
}

void KLAdHeaderCell::setAdView(std::shared_ptr<KLCarouselView> view) {
    if (adView_ == view) return;
    // Must come before the pointer is overwritten, or the old carousel would stay in the content
    // view beneath the new one.
    if (adView_) adView_->removeFromSuperview();
    adView_ = std::move(view);
    if (!adView_) return;
    adView_->setFrame(contentView()->bounds());
    adView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(adView_);
}
