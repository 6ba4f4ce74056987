/*
 * Builds an image view with a small badge from a view tree registered in code, and connects it to
 * a remote picture, a voice note and a delegate. Both initialisers end in the same setup, which
 * loads the tree with the avatar as owner; during that load the builder hands the two image views
 * to the owner and wires the tap. The avatar holds them weakly, so what keeps them alive is their
 * place under the content view, and the methods that use them look them up again and skip the work
 * when they are gone.
 */
#include "ui/media/KLAvatar.h"

#include "core/model/VoiceMsgEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"

KELO_CLASS(KLAvatar) {}

namespace {

// The picture filling a 60 x 60 view, the voice badge (16 x 16) at its bottom right, and a tap
// on the picture wired to the owner's avatarTouchedHandler:.
[[maybe_unused]] const bool kKLAvatarNibRegistered = [] {
    platform::registerNib("KLAvatar", [](const id& owner, const ValueDictionary&) {
        auto content = alloc<UIView>();
        content->initFromNib(CGRectMake(0, 0, 60, 60));
        auto picture = alloc<UIImageView>();
        picture->initFromNib(CGRectMake(0, 0, 60, 60));
        picture->setContentMode(UIViewContentModeScaleAspectFill);
        picture->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // Image views ignore touches by default, so without this the tap recogniser below would
        // never fire.
        picture->setUserInteractionEnabled(true);
        auto badge = alloc<UIImageView>();
        // 44 is 60 - 16, which puts the badge flush with the bottom right corner. The flexible
        // left and top margins keep it there when the view is resized: at 100 x 100 it sits at 84,
        // 84.
        badge->initFromNib(CGRectMake(44, 44, 16, 16));
        badge->setImage(UIImage::imageNamed("icon_avatar_voice"));
        badge->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
        content->addSubview(picture);
        content->addSubview(badge);
        // An owner of another type still gets the views, but no outlets and no tap.
        if (auto avatar = std::dynamic_pointer_cast<KLAvatar>(owner)) {
            avatar->setAvatarImageView(picture);
            avatar->setIconImageView(badge);
            auto tap = alloc<UITapGestureRecognizer>();
            tap->initWithTarget(avatar, SEL("avatarTouchedHandler:", &KLAvatar::avatarTouchedHandler));
            picture->addGestureRecognizer(tap);
        }
        return std::vector<id>{content};
    });
    return true;
}();

}  // namespace

void KLAvatar::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonSetup();
}

void KLAvatar::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonSetup();
}

void KLAvatar::commonSetup() {
    // The outlets are filled while this call runs, so avatarImageView() and iconImageView() can
    // only be used after it.
    auto objects = loadNibNamed(NSBundle::mainBundle(), "KLAvatar", self<NSObject>());
    contentView_ = objects.empty() ? nullptr : std::dynamic_pointer_cast<UIView>(objects.back());
    if (contentView_) {
        contentView_->setBackgroundColor(UIColor::clearColor());
        // The tree is built at 60 x 60; taking the avatar's bounds here lets the autoresizing
        // masks stretch the picture and move the badge.
        contentView_->setFrame(bounds());
        contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(contentView_);
    }
    setBackgroundColor(UIColor::clearColor());
    // Aspect fill draws past the edges when the proportions differ, so the layer has to clip.
    if (auto picture = avatarImageView()) picture->layer()->setMasksToBounds(true);
    if (auto badge = iconImageView()) badge->setHidden(true);
}

void KLAvatar::setCornerRadius(double radius) {
    if (auto picture = avatarImageView()) {
        picture->layer()->setCornerRadius(radius);
        picture->layer()->setMasksToBounds(true);
    }
}

void KLAvatar::configWithGenderAvatarUrl(long gender, const std::string& url) {
    auto picture = avatarImageView();
    if (!picture) return;
    auto placeholder = UIImage::imageNamed(gender == 1 ? "F0_default_male_colour" : "F0_default_female_colour");
    UIImageView_WebCache::setImageWithURL(picture, url, placeholder);
}

void KLAvatar::configureWithVoiceMsg(const std::shared_ptr<VoiceMsgEntity>& voiceMsg) {
    // A null note hides the badge just as a note without a URL does.
    if (auto badge = iconImageView()) badge->setHidden(!voiceMsg || voiceMsg->url.empty());
}

void KLAvatar::avatarTouchedHandler() {
    if (auto d = delegate()) d->avatarViewDidClicked();
}
