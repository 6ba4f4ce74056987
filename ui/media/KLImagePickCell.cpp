/*
 * Shows one photo in a collection cell, set directly or loaded from a URL under a spinner, and
 * runs a replaceable block on a tap. Since cells are recycled, reuse cancels the running load and
 * clears the picture and the block before the next item is configured.
 */
#include "ui/media/KLImagePickCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "ui/UIView+Loading.h"

KELO_CLASS(KLImagePickCell) {}

void KLImagePickCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    imageView_ = alloc<UIImageView>();
    imageView_->initWithFrame(contentView()->bounds());
    imageView_->setContentMode(UIViewContentModeScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(imageView_);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapped", &KLImagePickCell::tapped));
    addGestureRecognizer(tap);
}

void KLImagePickCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    // Without this, a slow download for the previous item could finish later and put its picture
    // into the reused cell.
    UIImageView_WebCache::cancelCurrentImageLoad(imageView_);
    imageView_->setImage(nullptr);
    // Drops the old action, which would otherwise act on the previous item.
    singleTapGestureBlock = nullptr;
}

void KLImagePickCell::setContentMode(UIViewContentMode mode) {
    UICollectionViewCell::setContentMode(mode);
    // The picture is a separate view, so the mode has to be passed on to it. The check covers a
    // call made before initWithFrame has created it.
    if (imageView_) imageView_->setContentMode(mode);
}

void KLImagePickCell::setUrl(const std::string& url, const UIImageRef& placeholder) {
    auto me = self<KLImagePickCell>();
    UIView_Loading::showLoadingTouchEnable(me, true);
    // The load may outlast the cell, so its callback holds only a weak reference.
    std::weak_ptr<KLImagePickCell> weak = me;
    UIImageView_WebCache::setImageWithURL(imageView_, url, placeholder, 0,
                                          [weak](const UIImageRef&, const NSErrorPtr&, ImageCacheType, const std::string&) {
                                              // The error is not looked at: the spinner goes away
                                              // on failure too.
                                              if (auto cell = weak.lock()) UIView_Loading::hideLoading(cell);
                                          });
}

void KLImagePickCell::tapped() {
    if (singleTapGestureBlock) singleTapGestureBlock();
}
