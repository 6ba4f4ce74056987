/*
 * Animates a picture between its place in the window and a full-screen page, on a black cover that
 * lives in the key window for the length of the animation. Both directions move a temporary image
 * view, take the full-screen end from pageFrame, and remove the cover before running the
 * completion.
 */
#include "ui/media/KLImageShowUtil.h"

#include <cmath>

#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"

// On a 320 x 480 page a 640 x 480 picture gets height 240 and y 120; a 100 x 300 one gets height
// 960 and y 0, to be scrolled.
CGRect KLImageShowUtil::pageFrame(CGSize image, CGSize page) {
    CGFloat height = image.width > 0 ? std::floor(image.height * page.width / image.width) : 0;
    const bool taller = image.width > 0 && page.width > 0 && image.height / image.width > page.height / page.width;
    // A picture without a size, or so flat that its height rounds down to 0, takes the whole page,
    // so the frame keeps an area.
    if (!taller && (!(height >= 1) || std::isnan(height))) height = page.height;
    // A 320 x 481 picture on a 320 x 480 page becomes 480 high, which spares it a one-point
    // scroll.
    if (height > page.height && height - page.height <= 1) height = page.height;
    const CGFloat y = taller ? 0 : (page.height - height) / 2;
    return CGRectMake(0, y, page.width, height);
}

namespace {

std::shared_ptr<UIView> imageShowCover(CGFloat alpha) {
    auto cover = alloc<UIView>();
    cover->initWithFrame(UIScreen::mainScreen()->bounds());
    cover->setBackgroundColor(UIColor::blackColor());
    cover->setAlpha(alpha);
    if (auto window = UIApplication::sharedApplication()->keyWindow()) window->addSubview(cover);
    return cover;
}

std::shared_ptr<UIImageView> imageShowPicture(const UIImageRef& image, const CGRect& frame) {
    auto picture = alloc<UIImageView>();
    picture->initWithFrame(frame);
    picture->setImage(image);
    picture->setContentMode(UIViewContentModeScaleAspectFill);
    picture->setClipsToBounds(true);
    return picture;
}

}  // namespace

void KLImageShowUtil::showImage(const std::shared_ptr<UIImageView>& source, std::function<void()> completion) {
    // Nothing to animate, yet the completion still runs, since the caller's next step may hang on
    // it.
    if (!source) {
        if (completion) completion();
        return;
    }
    auto cover = imageShowCover(0);
    // A null view means window coordinates, which match the cover's because it fills the screen.
    auto picture = imageShowPicture(source->image(), source->convertRectToView(source->bounds(), nullptr));
    cover->addSubview(picture);
    const CGSize image = source->image() ? source->image()->size() : CGSizeZero;
    const CGRect target = pageFrame(image, cover->bounds().size);
    UIView::animateWithDuration(
        0.3,
        [cover, picture, target] {
            picture->setFrame(target);
            cover->setAlpha(1);
        },
        [cover, completion = std::move(completion)](bool) {
            cover->removeFromSuperview();
            if (completion) completion();
        });
}

void KLImageShowUtil::hideImage(const std::shared_ptr<UIImageView>& view, const CGRect& frame, std::function<void()> completion) {
    auto cover = imageShowCover(1);
    // Without a view or image the size is zero, pageFrame answers with the full page, and the fade
    // and completion run as usual.
    const UIImageRef image = view ? view->image() : nullptr;
    const CGRect start = pageFrame(image ? image->size() : CGSizeZero, cover->bounds().size);
    auto picture = imageShowPicture(image, start);
    cover->addSubview(picture);
    const CGRect target = cover->convertRectFromView(frame, nullptr);
    UIView::animateWithDuration(
        0.5,
        [cover, picture, target] {
            picture->setFrame(target);
            cover->setAlpha(0);
        },
        [cover, completion = std::move(completion)](bool) {
            cover->removeFromSuperview();
            if (completion) completion();
        });
}
