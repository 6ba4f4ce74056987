/*
 * Builds the goods row in code and keeps its title in step with the held record. Both initialisers
 * end in commonInit, which loads the registered nib with the view as owner; the nib's builder
 * hands the button back through that owner and wires its tap. After that, setTransportInfo is
 * where the record changes, and title, colour and the changed block follow from it.
 */
#include "booking/KLItemView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLItemView) {}

namespace {

// A white row: the parcel icon and the goods as the row's button.
[[maybe_unused]] const bool kItemViewNibRegistered = [] {
    // Runs during static initialisation, so the name is known before a view asks for it. It must
    // stay the same as the name commonInit loads.
    platform::registerNib("KLItemView", [](const id& owner, const ValueDictionary&) {
        auto view = std::dynamic_pointer_cast<KLItemView>(owner);
        auto content = alloc<UIView>();
        content->initFromNib(CGRectMake(0, 0, 375, 52));
        content->setBackgroundColor(UIColor::whiteColor());
        auto icon = alloc<UIImageView>();
        icon->initFromNib(CGRectZero);
        icon->setImage(UIImage::imageNamed("icon_booking_goods"));
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->initFromNib(CGRectZero);
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        content->addSubview(icon);
        content->addSubview(button);
        cb::make(icon, [&](cb::Maker& m) {
            m.left().equalTo(content).offset(15);
            m.centerY().equalTo(content);
            m.size().equalTo(CGSizeMake(20, 20));
        });
        cb::make(button, [&](cb::Maker& m) {
            m.left().equalTo(cb::attr(icon).right()).offset(10);
            m.top().bottom().right().equalTo(content);
        });
        // With an owner of another type the content is still built and returned, but no button is
        // handed over and no tap is wired.
        if (view) {
            view->itemButton = button;
            button->addTarget(view, SEL("transportAction:", &KLItemView::transportAction), UIControlEventTouchUpInside);
        }
        return std::vector<id>{content};
    });
    return true;
}();

}  // namespace

void KLItemView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLItemView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

void KLItemView::commonInit() {
    // The builder runs inside this call and sets itemButton, so the title can only be set after
    // it.
    auto objects = loadNibNamed(nullptr, "KLItemView", self());
    if (!objects.empty()) contentView = std::dynamic_pointer_cast<UIView>(objects.back());
    if (contentView) {
        addSubview(contentView);
        cb::make(contentView, [&](cb::Maker& m) { m.edges().equalTo(self<UIView>()); });
    }
    if (itemButton) {
        itemButton->setTitle("送什么物品？", UIControlStateNormal);
        itemButton->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
    }
}

// The record is stored before the block runs, so a block that reads transportInfo sees the new
// one. The block also runs when the record is cleared with null or set again to the same one.
void KLItemView::setTransportInfo(const KLSharedDictionary& info) {
    transportInfo_ = info;
    if (itemButton) {
        if (info) {
            const Value& desc = (*info)[kPkgDescKey];
            // A description that is missing or not a string gives a blank title, not the
            // placeholder, because the record itself is held.
            itemButton->setTitle(desc.string() ? *desc.string() : std::string(), UIControlStateNormal);
            itemButton->setTitleColor(UIColor::colorWithWhite(0.2, 1), UIControlStateNormal);
        } else {
            itemButton->setTitle("送什么物品？", UIControlStateNormal);
            itemButton->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
        }
    }
    if (blockItemChanged_) blockItemChanged_();
}

// With no record this acts like a tap and returns false at once, without waiting for the goods
// form. The caller has to check again once a record has arrived.
bool KLItemView::checkAndSetItem() {
    if (isItemSetted()) return true;
    transportAction();
    return false;
}

void KLItemView::transportAction() {
    if (blockTransportTouched_) blockTransportTouched_();
}
