/*
 * Builds small subviews for nibs made in code and keeps the logged-out cover in step with the
 * session. The view and image factories start from a zero frame and add the result to the parent,
 * so placing it is left to the caller. updateLoginCover compares the login state with the caller's
 * cover pointer, which is its only record of whether a cover is up.
 */
#include "matching/MatchingViewParts.h"

#include "core/session/KLAuth.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "shell/session/KLLoginView.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

namespace MatchingViewParts {

UIViewRef view(const UIViewRef& parent) {
    auto view = alloc<UIView>();
    view->initFromNib(CGRectZero);
    parent->addSubview(view);
    return view;
}


std::shared_ptr<UIImageView> image(const UIViewRef& parent, const char* name) {
    auto image = alloc<UIImageView>();
    image->initFromNib(CGRectZero);
    image->setContentMode(UIViewContentModeScaleAspectFit);
    // With no name the view starts without a picture, for the caller to set later.
    if (name) image->setImage(UIImage::imageNamed(name));
    parent->addSubview(image);
    return image;
}

std::shared_ptr<UILabel> friendTag(const UIViewRef& parent) {
    auto tag = UILabel_Plain::label(parent, 10, UIColor::whiteColor());
    tag->setText("好友");
    tag->setTextAlignment(NSTextAlignmentCenter);
    tag->setBackgroundColor(KLPalette::rgb(254, 114, 82));
    return tag;
}

std::string text(const Json& object, const char* key) { return platform::stringValue(object, key).value_or(""); }

void updateLoginCover(const UIViewRef& content, std::shared_ptr<KLLoginView>& cover) {
    if (!KLAuth::isLoggedIn()) {
        // Calls repeated while logged out keep the first cover instead of stacking another, and
        // without a content view nothing is made.
        if (cover || !content) return;
        cover = KLLoginView::loadFromNib(content->bounds());
        // The pointer is still null here, so the next call tries again.
        if (!cover) return;
        if (cover->tipImg()) cover->tipImg()->setHidden(true);
        cover->setBackgroundColor(UIColor::clearColor());
        content->addSubview(cover);
        cb::make(cover, [](cb::Maker& m) {
            m.leading().trailing().top().equalToSuperview();
            m.bottom().equalToSuperview().offset(-50);
        });
        auto picture = alloc<UIImageView>();
        picture->initWithImage(UIImage::imageNamed("icon_not_logged_in"));
        cover->addSubview(picture);
        cb::make(picture, [](cb::Maker& m) { m.center().equalToSuperview(); });
    } else if (cover) {
        cover->removeFromSuperview();
        // Emptying the caller's pointer lets a later logout build a new cover.
        cover.reset();
    }
}

}  // namespace MatchingViewParts
