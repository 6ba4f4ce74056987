/*
 * Shows the person count with its 1+1 switch and keeps the title, the switch and the picker in
 * step with personCount_. The content is built in code under a nib name, and loading it fills the
 * outlets that the setters then update. A tap on the title only runs the touched block; the owner
 * answers with showPickerWithRideType, and the picker's choice comes back through
 * chooseViewDidSelectWithStyle into setPersonCount. The setters for the count and the switch run
 * the changed block even when the value is the same, so a block that calls either of them would
 * recurse.
 */
#include "booking/KLPersonCountView.h"

#include "booking/KLBookRequest.h"
#include "booking/KLBookingSheets.h"
#include "core/store/CommonConfigsEntity.h"
#include "core/store/KLCommonConfigsManager.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLPersonCountView) {}

namespace {

constexpr CGFloat kPersonIconSide = 20;

// A white row: the persons icon 15 from the left, the count title after it, the 1+1 switch
// (64 x 30) 15 from the right.
[[maybe_unused]] const bool kPersonCountNibRegistered = [] {
    // Registered during static initialization, so the name is known by the time commonInit loads
    // it. The builder runs at each load, with the loading view as owner.
    platform::registerNib("KLPersonCountView", [](const id& owner, const ValueDictionary&) {
        auto view = std::dynamic_pointer_cast<KLPersonCountView>(owner);
        auto content = alloc<UIView>();
        content->initFromNib(CGRectMake(0, 0, 375, 45));
        content->setBackgroundColor(UIColor::whiteColor());
        auto icon = alloc<UIImageView>();
        icon->initFromNib(CGRectZero);
        icon->setImage(UIImage::imageNamed("icon_booking_person"));
        icon->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto title = UIButton::buttonWithType(UIButtonTypeCustom);
        title->initFromNib(CGRectZero);
        title->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
        title->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        title->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto multi = UIButton::buttonWithType(UIButtonTypeCustom);
        multi->initFromNib(CGRectZero);
        multi->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(icon);
        content->addSubview(title);
        content->addSubview(multi);
        // These two constraints are made by hand because they are handed out as outlets below.
        auto leading = NSLayoutConstraint::constraintWithItem(icon, NSLayoutAttributeLeft, NSLayoutRelationEqual, content,
                                                              NSLayoutAttributeLeft, 1, 15);
        auto trailing = NSLayoutConstraint::constraintWithItem(title, NSLayoutAttributeLeft, NSLayoutRelationEqual, icon,
                                                               NSLayoutAttributeRight, 1, 10);
        NSLayoutConstraint::activateConstraints({leading, trailing});
        cb::make(icon, [&](cb::Maker& m) {
            m.size().equalTo(CGSizeMake(kPersonIconSide, kPersonIconSide));
            m.centerY().equalTo(content);
        });
        cb::make(multi, [&](cb::Maker& m) {
            m.right().equalTo(content).offset(-15);
            m.centerY().equalTo(content);
            m.size().equalTo(CGSizeMake(64, 30));
        });
        // The title has no width of its own: in a row of 375 the icon ends at 35, the title starts
        // at 45 and ends at 286, 10 before the switch at 296. A hidden switch still holds its
        // place, since hiding a view leaves its constraints active.
        cb::make(title, [&](cb::Maker& m) {
            m.top().bottom().equalTo(content);
            m.right().equalTo(cb::attr(multi).left()).offset(-10);
        });
        // With an owner of another type the content is still built, but no outlet is set and no
        // tap is connected.
        if (view) {
            view->iconView = icon;
            view->personChooseButton = title;
            view->multiRideButton = multi;
            view->iconLeadingConstraint = leading;
            view->iconTrailingConstraint = trailing;
            title->addTarget(view, SEL("personAction:", &KLPersonCountView::personAction), UIControlEventTouchUpInside);
            multi->addTarget(view, SEL("multiRideAction:", &KLPersonCountView::multiRideAction), UIControlEventTouchUpInside);
        }
        return std::vector<id>{content};
    });
    return true;
}();

}  // namespace

void KLPersonCountView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLPersonCountView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

void KLPersonCountView::commonInit() {
    auto objects = loadNibNamed(nullptr, "KLPersonCountView", self());
    if (!objects.empty()) contentView = std::dynamic_pointer_cast<UIView>(objects.back());
    if (contentView) {
        addSubview(contentView);
        cb::make(contentView, [&](cb::Maker& m) { m.edges().equalTo(self<UIView>()); });
    }
    // The setters run after the load, since they write to the outlets it fills. needShowMultiRide_
    // is cleared before the count is set, so setPersonCount(0) leaves the switch state alone.
    setMultiRideButtonEnable(true);
    setNeedShowMultiRide(false);
    setIsMultiRide(false);
    setPersonCount(0);
}

void KLPersonCountView::refreshMultiRideButton() {
    if (!multiRideButton) return;
    multiRideButton->setImage(UIImage::imageNamed(isMultiRide_ ? "icon_1+1_orange" : "icon_1+1_gray"), UIControlStateNormal);
    multiRideButton->setImage(UIImage::imageNamed(isMultiRide_ ? "icon_1+1_orange_press" : "icon_1+1_gray_press"),
                              UIControlStateHighlighted);
    multiRideButton->setEnabled(multiRideButtonEnable_);
    // A disabled switch shows the orange image whatever isMultiRide_ holds.
    if (!multiRideButtonEnable_) multiRideButton->setImage(UIImage::imageNamed("icon_1+1_orange"), UIControlStateDisabled);
}

void KLPersonCountView::setIsMultiRide(bool on) {
    isMultiRide_ = on;
    refreshMultiRideButton();
    if (blockPersonCountChanged_) blockPersonCountChanged_();
}

void KLPersonCountView::setMultiRideButtonEnable(bool on) {
    multiRideButtonEnable_ = on;
    refreshMultiRideButton();
}

void KLPersonCountView::setNeedShowMultiRide(bool on) {
    needShowMultiRide_ = on;
    // Only the visibility changes here; isMultiRide_ is not worked out again. For the switch to
    // follow the count, call this before setPersonCount.
    if (multiRideButton) multiRideButton->setHidden(!(on && personCount_ > 0));
}

void KLPersonCountView::setPersonCount(long count) {
    personCount_ = count;
    // Setting a count overrides the user's own choice of the switch: 2 turns it on, 0 or 4 turns
    // it off. This call already runs the changed block, at a point where personCount_ is new but
    // the title is still old; the block runs again at the end.
    if (needShowMultiRide_) setIsMultiRide(count >= 1 && count <= 3);
    if (personChooseButton) {
        if (count > 0) {
            personChooseButton->setTitle(std::to_string(count) + "人", UIControlStateNormal);
            personChooseButton->setTitleColor(UIColor::colorWithWhite(0.2, 1), UIControlStateNormal);
        } else {
            personChooseButton->setTitle("同行几人？", UIControlStateNormal);
            personChooseButton->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
        }
    }
    if (multiRideButton) multiRideButton->setHidden(!(count > 0 && needShowMultiRide_));
    if (blockPersonCountChanged_) blockPersonCountChanged_();
}

bool KLPersonCountView::checkAndSetPersonCount() {
    if (isPersonCountSetted()) return true;
    // The answer is false even if the touched block opens the picker at once, so the caller has to
    // check again after a choice.
    personAction();
    return false;
}

void KLPersonCountView::personAction() {
    if (blockPersonCountTouched_) blockPersonCountTouched_();
}

void KLPersonCountView::multiRideAction() {
    // Turning the switch off is possible at any count; turning it on needs fewer than 4 persons.
    // The limit is the default maximum, not maxPersonCount_, so a form that allows 6 still refuses
    // at 4. Only an accepted tap is logged.
    if (isMultiRide_ || personCount_ < kDefaultMaxPersonCount) {
        UsageAnalytics::primary()->event("p_sub_carpool");
        setIsMultiRide(!isMultiRide_);
        return;
    }
    KLNotifyView::showMessage("同行人数过多，无法选择拼车1+1哦");
}

void KLPersonCountView::showPickerWithRideType(std::int64_t rideType) {
    // The picker is built once, so the ride type and maxPersonCount_ count only at the first
    // successful opening; later calls refresh just the current number.
    if (!personCountPicker_) {
        auto people = alloc<KLNumberChoosePeopleMetaData>();
        people->setMinNum(1);
        // A maximum of 0 means none was set, and the default of 4 applies.
        people->setMaxNum(maxPersonCount_ != 0 ? maxPersonCount_ : kDefaultMaxPersonCount);
        people->setGranularity(1);
        people->setSuggestNum(1);
        people->setMinNumberCanSelect(1);
        people->setShowTip(rideType != 7);
        people->setCurrentNum(personCount_ > 0 ? personCount_ : 1);
        personCountPicker_ = KLSettingChooseView::initWithNumberChooseMetaDataStyle(people, KLSettingChooseView::StylePersonCount);
        // personCountPicker_ is still null here, so the next call tries to build it again.
        if (!personCountPicker_) return;
        auto configs = KLCommonConfigsManager::sharedInstance()->configs();
        personCountPicker_->setIsSupportTransport(configs && configs->pkg_enable != 0 && KLBookRequest::isSameCityType(rideType));
        personCountPicker_->setDelegate(self<KLPersonCountView>());
        hidePersonPickerTF_ = KLBookingSheets::makeHiddenField(self<UIView>(), personCountPicker_);
    }
    auto metaData = personCountPicker_->metaData();
    // The count may have changed through setPersonCount since the last opening, so it is copied in
    // each time; with none chosen the picker starts at 1.
    if (metaData) metaData->setCurrentNum(personCount_ > 0 ? personCount_ : 1);
    personCountPicker_->updateViewWithChooseMetaData(metaData);
    // Focus on the hidden field is what brings up the picker; both delegate callbacks give it up
    // to close the picker.
    hidePersonPickerTF_->becomeFirstResponder();
}

void KLPersonCountView::chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long style) {
    if (hidePersonPickerTF_) hidePersonPickerTF_->resignFirstResponder();
    if (style == KLSettingChooseView::StyleTransport) {
        if (blockTransportTouched_) blockTransportTouched_();
    } else if (style == KLSettingChooseView::StylePersonCount && view) {
        // Going through the setter updates the title and the switch and runs the changed block.
        // The transport choice above leaves the count as it was.
        setPersonCount(static_cast<long>(view->currentNum()));
    }
}

void KLPersonCountView::chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>&) {
    if (hidePersonPickerTF_) hidePersonPickerTF_->resignFirstResponder();
}
