/*
 * Registers a builder for the bar under its nib name and offers a loader that instantiates a nib
 * and styles the button found. The builder makes the structure, and the loader adds the title
 * insets and colour.
 */
#include "profile/pages/KLUserHomePageBottomView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLUserHomePageBottomView) {}

namespace {

// The initializer exists for its side effect: it registers the builder during static
// initialization, and the constant itself is not read.
[[maybe_unused]] const bool kHomePageBottomNibRegistered = [] {
    platform::registerNib(KLUserHomePageBottomView::kNibName, [](const id&, const ValueDictionary&) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto bar = alloc<KLUserHomePageBottomView>();
        bar->initFromNib(CGRectMake(0, 0, width, KLUserHomePageBottomView::kHeight));
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(bar->bounds());
        button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        bar->addSubview(button);
        bar->setSendMsgBtn(button);
        // The bar has to come first, because initWithNibName looks only at the front object.
        return std::vector<id>{bar};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLUserHomePageBottomView> KLUserHomePageBottomView::initWithNibName(const std::string& nibName) {
    auto nib = UINib::nibWithNibName(nibName, nullptr);
    auto objects = nib ? nib->instantiateWithOwner(nullptr, {}) : std::vector<std::shared_ptr<NSObject>>{};
    auto view = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLUserHomePageBottomView>(objects.front());
    // A view without a button is returned unstyled; a null view is returned as null.
    if (!view || !view->sendMsgBtn()) return view;
    // The negative right inset extends the title area 20 points past the right edge, which shifts
    // a centred title to the right.
    view->sendMsgBtn()->setTitleEdgeInsets(UIEdgeInsetsMake(0, 0, 0, -20));
    view->sendMsgBtn()->setTitleColor(KLPalette::rgb(255, 139, 15), UIControlStateNormal);
    return view;
}
