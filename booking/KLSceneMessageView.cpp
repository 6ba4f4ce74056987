/*
 * Builds the scene banner in code, fills it from a scene and opens the scene's page on a tap. A
 * static initialiser registers the builder under the nib name, so initViewWithNibNamed gets its
 * view through the usual nib loading. setSceneInfo keeps the scene and sets the parts from it; the
 * tap handler later reads that same kept scene. Rounding is left to drawRect, which setSceneInfo
 * requests.
 */
#include "booking/KLSceneMessageView.h"

#include "core/model/SceneEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/routing/KLServerLinks.h"

KELO_CLASS(KLSceneMessageView) {}

namespace {

// The lambda runs once during static initialisation, and that run does the registration; the
// constant's value is never read.
[[maybe_unused]] const bool kSceneMessageNibRegistered = [] {
    // The picture at the left, the name beside it, the arrow at the right, a clear button over
    // the whole banner.
    platform::registerNib(KLSceneMessageView::kNibName, [](const id&, const ValueDictionary&) {
        auto view = alloc<KLSceneMessageView>();
        view->initFromNib(CGRectMake(0, 0, 355, 44));
        view->sceneImageView = alloc<UIImageView>();
        view->sceneImageView->initFromNib(CGRectMake(8, 6, 32, 32));
        view->sceneImageView->setContentMode(UIViewContentModeScaleAspectFill);
        view->sceneNameLable = alloc<UILabel>();
        view->sceneNameLable->initFromNib(CGRectMake(48, 10, 270, 24));
        view->sceneNameLable->setFont(UIFont::systemFontOfSize(14));
        view->sceneNameLable->setTextAlignment(NSTextAlignmentCenter);
        view->sceneNameLable->setTextColor(UIColor::whiteColor());
        view->sceneNameLable->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.4));
        view->arrowImageView = alloc<UIImageView>();
        view->arrowImageView->initFromNib(CGRectMake(327, 14, 16, 16));
        view->arrowImageView->setImage(UIImage::imageNamed("B1_icon_arrow_small"));
        view->sceneMessageBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        view->sceneMessageBtn->initFromNib(CGRectMake(0, 0, 355, 44));
        view->sceneMessageBtn->addTarget(view, SEL("clickSceneMessageBtn:", &KLSceneMessageView::clickSceneMessageBtn),
                                         UIControlEventTouchUpInside);
        // Later subviews lie on top, so the button has to come last: it covers the other parts and
        // receives their taps.
        for (const UIViewRef& part : std::initializer_list<UIViewRef>{view->sceneImageView, view->sceneNameLable,
                                                                      view->arrowImageView, view->sceneMessageBtn}) {
            view->addSubview(part);
        }
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLSceneMessageView> KLSceneMessageView::initViewWithNibNamed(const std::string& nibName) {
    auto objects = loadNibNamed(nullptr, nibName, nullptr);
    // The cast also gives nullptr when the nib's first object is of another class.
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLSceneMessageView>(objects.front());
}

void KLSceneMessageView::setSceneInfo(const std::shared_ptr<SceneEntity>& scene) {
    sceneInfo_ = scene;
    // A null scene counts as one without a page: the name becomes blank, the image address empty,
    // and picture and arrow are hidden.
    const bool hasPage = scene && !scene->url.empty();
    if (sceneNameLable) sceneNameLable->setText(scene ? scene->name : std::string());
    if (sceneImageView) {
        UIImageView_WebCache::setImageWithURL(sceneImageView, scene ? scene->image_url : std::string());
        sceneImageView->setHidden(!hasPage);
    }
    if (arrowImageView) arrowImageView->setHidden(!hasPage);
    setNeedsDisplay();
}

void KLSceneMessageView::clickSceneMessageBtn(std::shared_ptr<UIButton>) {
    // The button stays active when the arrow is hidden, so the address has to be checked again
    // here.
    if (sceneInfo_ && !sceneInfo_->url.empty()) KLServerLinks::openThroughApplication(sceneInfo_->url);
}

void KLSceneMessageView::drawRect(const CGRect& rect) {
    UIView::drawRect(rect);
    // A pill for the name, a circle for the picture.
    for (const UIViewRef& view : std::initializer_list<UIViewRef>{sceneNameLable, sceneImageView}) {
        if (!view) continue;
        // Half the height gives round ends: the 32-point picture gets radius 16, the 24-point name
        // 12. Masking is needed too, because an aspect-filled picture can reach beyond its bounds.
        view->layer()->setCornerRadius(view->bounds().size.height / 2);
        view->layer()->setMasksToBounds(true);
    }
}
