/*
 * Lets a person edit a car plate in two parts: a button showing the prefix and a text field for
 * the tail. On load the plate in the current user's driver info is split over the two controls,
 * which from then on hold the edited state. The picker, shown through a hidden field, writes its
 * choice back into the button's title, and typing is turned to upper case as it happens. Saving
 * joins title and tail, passes the result to the delegate and leaves the screen.
 */
#include "certification/KLCarNoEditController.h"

#include "certification/CarPickerField.h"
#include "certification/KLCarLicensePlateDetector.h"
#include "certification/KLCarNoPicker.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/UITextField+Extention.h"

KELO_CLASS(KLCarNoEditController) {}

namespace CarPlateParts {

std::shared_ptr<UIButton> prefixButton(const CGRect& frame) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(frame);
    button->setBackgroundColor(KLPalette::accent());
    button->setTitle(kDefaultPrefix, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    button->layer()->setCornerRadius(4);
    button->setClipsToBounds(true);
    return button;
}

std::shared_ptr<UITextField> tailField(const CGRect& frame) {
    auto field = alloc<UITextField>();
    field->initWithFrame(frame);
    field->setFont(UIFont::systemFontOfSize(16));
    field->setTextColor(KLPalette::rgb(61, 61, 61));
    field->setPlaceholder("请输入车牌号后5位");
    field->setKeyboardType(UIKeyboardTypeASCIICapable);
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    // The limit goes with the check in save, which wants exactly five characters; a shorter tail
    // can still be typed and is turned down there.
    UITextField_Extention::setMaxLength(field, 5);
    return field;
}

void upperCaseTail(const std::shared_ptr<UITextField>& field) {
    if (!field) return;
    const std::string upper = NSString::uppercaseString(field->text());
    // Writes back only when something changed: "a12b3" becomes "A12B3", while "A12B3" leaves the
    // field untouched.
    if (upper != field->text()) field->setText(upper);
}

std::pair<std::optional<std::string>, std::string> splitPlate(const std::string& plate) {
    // Lengths and indexes count characters as NSString does, not UTF-8 bytes, of which 京 alone
    // takes three. "京A12345" gives "京A" and "12345", "京A" gives "京A" and an empty tail, and "京"
    // gives no prefix.
    if (NSString::length(plate) < 2) return {std::nullopt, std::string()};
    return {NSString::substringToIndex(plate, 2), NSString::substringFromIndex(plate, 2)};
}

}  // namespace CarPlateParts

void KLCarNoEditController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车牌号");
    auto me = self<UIViewController>();
    ZBNavigationController::setNavigationBarLeftItem(0, me, SEL("back", &KLCarNoEditController::back));
    ZBNavigationController::setNavigationBarRightItemWithTitle("保存", me, SEL("save", &KLCarNoEditController::save));

    const CGFloat width = contentView()->bounds().size.width;
    auto row = alloc<UIView>();
    row->initWithFrame(CGRectMake(0, 15, width, 50));
    row->setBackgroundColor(UIColor::whiteColor());
    row->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    contentView()->addSubview(row);
    prefixBtn_ = CarPlateParts::prefixButton(CGRectMake(15, 10, 60, 30));
    prefixBtn_->addTarget(self<NSObject>(), SEL("choosePrefix", &KLCarNoEditController::choosePrefix),
                          UIControlEventTouchUpInside);
    row->addSubview(prefixBtn_);
    carnoField_ = CarPlateParts::tailField(CGRectMake(90, 10, width - 105, 30));
    carnoField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    carnoField_->addTarget(self<NSObject>(), SEL("tailChanged", &KLCarNoEditController::tailChanged),
                           UIControlEventEditingChanged);
    row->addSubview(carnoField_);

    // Read last, since both controls must exist before they are filled. A plate that is not text,
    // or is too short to split, leaves the default prefix and the empty field.
    const Value plate = KLUser::currentUser()->driverInfo()["carplate"];
    if (plate.string()) {
        auto [prefix, tail] = CarPlateParts::splitPlate(*plate.string());
        if (prefix) {
            prefixBtn_->setTitle(*prefix, UIControlStateNormal);
            carnoField_->setText(tail);
        }
    }
}

const std::shared_ptr<KLCarNoPicker>& KLCarNoEditController::picker() {
    if (!picker_) {
        // init builds the view that hiddenField asks for, so it has to run before the picker is
        // handed out.
        picker_ = alloc<KLCarNoPicker>();
        picker_->init();
    }
    return picker_;
}

const std::shared_ptr<UITextField>& KLCarNoEditController::hiddenField() {
    if (!hiddenField_) {
        hiddenField_ = CarPickerField::make(contentView(), picker()->view(), "车牌号", self<NSObject>(),
                                            SEL("cancelPrefix", &KLCarNoEditController::cancelPrefix),
                                            SEL("confirmPrefix", &KLCarNoEditController::confirmPrefix));
    }
    return hiddenField_;
}

void KLCarNoEditController::tailChanged() { CarPlateParts::upperCaseTail(carnoField_); }

void KLCarNoEditController::choosePrefix() { hiddenField()->becomeFirstResponder(); }

// The button keeps its title, so a cancelled choice leaves the prefix as it was before the picker
// opened.
void KLCarNoEditController::cancelPrefix() { hiddenField()->resignFirstResponder(); }

void KLCarNoEditController::confirmPrefix() {
    hiddenField()->resignFirstResponder();
    prefixBtn_->setTitle(picker()->carNo(), UIControlStateNormal);
}

void KLCarNoEditController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLCarNoEditController::save() {
    // Done before the text is read, because the tail check accepts lower case too and the stored
    // tail was put in the field as it stood.
    CarPlateParts::upperCaseTail(carnoField_);
    const std::string tail = carnoField_->text();
    if (!KLCarLicensePlateDetector::checkLicenseWithoutProvinceCity(tail)) {
        KLNotifyView::showMessage("车牌号格式不正确");
        return;
    }
    const std::string plate = prefixBtn_->titleForState(UIControlStateNormal) + tail;
    // The delegate gets the plate before the screen is popped. A rejected tail has already
    // returned above, so the editor stays open with the input kept.
    if (editDelegate_) editDelegate_->CarnoEditFinished(self<KLCarNoEditController>(), plate);
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
