/*
 * Lists the stored car's plate, model and colour with its certification state, and starts an edit
 * when a car row is tapped. Cells are filled from KLUser's driverInfo() as the table asks for
 * them; only verified_ is copied, and it governs the arrows, the footer note and whether car rows
 * react. The plate editor, the brand list and the colour picker each report back through a
 * callback, and all three callbacks end in saveCarInfo. Its reply handler reloads the table, so a
 * change becomes visible through the stored user and not through the edit itself. viewDidLoad has
 * to run before viewWillAppear, which uses the table without a check.
 */
#include "certification/KLCarInfoController.h"

#include "booking/KLBookingWebPages.h"
#include "certification/CarPickerField.h"
#include "certification/CertificationPages.h"
#include "certification/KLColorPicker.h"
#include "core/session/KLUser.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"
#include "ui/KLTableViewCell.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLCarInfoController) {
    cls.readonly("verified", &Self::verified);
}

namespace {

constexpr const char* kCarInfoCellIdentifier = "default";

// Returns a copy, so callers may keep it while the stored user changes. Without a driver info
// dictionary the result is empty, not an error.
ValueDictionary storedCarInfo() {
    const Value info = KLUser::currentUser()->driverInfo();
    return info.dictionary() ? *info.dictionary() : ValueDictionary();
}

// Gives numbers a text form too: a stored colour of 6 becomes "6". A value with no text form
// becomes an empty string.
std::string carInfoText(const Value& value) { return value.stringValue().value_or(""); }

}  // namespace

std::string KLCarInfoController::certifyStateText(std::int32_t state) {
    switch (state) {
        case 3: return "已认证";
        case 2: return "未通过";
        case 1: return "审核中";
        // Catches unknown numbers as well as 0, so a state of 7 reads as not certified.
        default: return "未认证";
    }
}

void KLCarInfoController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车辆信息");
    auto me = self<KLCarInfoController>();
    ZBNavigationController::setNavigationBarLeftItem(0, me, SEL("back", &KLCarInfoController::back));

    auto content = contentView();
    CGRect frame = content->bounds();
    // Leaves the strip for the button that viewWillAppear adds: 600 of content height gives a 555
    // high table.
    frame.size.height -= kRuleButtonHeight;
    infoTable_ = alloc<UITableView>();
    infoTable_->initWithFrameStyle(frame, UITableViewStyleGrouped);
    infoTable_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    infoTable_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    infoTable_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    content->addSubview(infoTable_);
}

void KLCarInfoController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // Must come before reloadData, because cells and footer read verified_. Only state 3 counts; 1
    // and 2 leave the car editable.
    verified_ = storedCarInfo()["allVerified"].intValue() == 3;
    infoTable_->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    infoTable_->reloadData();
    // This method runs again each time a pushed editor is left, so the check keeps a second button
    // from being added.
    if (!ruleButton_) {
        auto content = contentView();
        const CGRect bounds = content->bounds();
        ruleButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        ruleButton_->setFrame(CGRectMake(0, bounds.size.height - kRuleButtonHeight, bounds.size.width, kRuleButtonHeight));
        ruleButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        ruleButton_->setBackgroundColor(KLPalette::rgb(245, 245, 245));
        ruleButton_->setImage(UIImage::imageNamed("B1_icon_rule"), UIControlStateNormal);
        ruleButton_->setTitle(" 认证常见问题", UIControlStateNormal);
        ruleButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        ruleButton_->setTitleColor(KLPalette::rgb(255, 139, 15), UIControlStateNormal);
        ruleButton_->addTarget(self<NSObject>(), SEL("goToAuthCommonProblemWeb", &KLCarInfoController::goToAuthCommonProblemWeb),
                               UIControlEventTouchUpInside);
        content->addSubview(ruleButton_);
    }
}

void KLCarInfoController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLCarInfoController::goToAuthCommonProblemWeb() {
    KLBookingWebPages::open(navigationController(), kCertificationQuestionsPage);
}

// ---- table ----

std::optional<NSInteger> KLCarInfoController::numberOfSectionsInTableView(const UITableViewRef&) { return 2; }

// Rows 0, 1 and 2 are plate, model and colour. The cell method and the selection method both
// switch on these numbers, so a reordering has to be made in all of them.
NSInteger KLCarInfoController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    return section == 0 ? 3 : 1;
}

std::optional<CGFloat> KLCarInfoController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

std::optional<CGFloat> KLCarInfoController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return 10;
}

std::optional<CGFloat> KLCarInfoController::tableViewHeightForFooterInSection(const UITableViewRef&, NSInteger section) {
    return section == 1 ? 60 : 0.1;
}

std::optional<UIViewRef> KLCarInfoController::tableViewViewForFooterInSection(const UITableViewRef& tableView,
                                                                               NSInteger section) {
    if (section != 1) return UIViewRef();
    const CGFloat width = tableView->bounds().size.width;
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, width, 60));
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(15, 10, width - 30, 40));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(KLPalette::rgb(179, 179, 179));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setNumberOfLines(0);
    // Without certification the label is blank but the footer keeps its 60 of height.
    label->setText(verified_ ? kCertifiedNote : "");
    footer->addSubview(label);
    return footer;
}

UITableViewCellRef KLCarInfoController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                        const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLTableViewCell>(tableView->dequeueReusableCellWithIdentifier(kCarInfoCellIdentifier));
    // Nothing is registered for this identifier here, so an empty reuse queue yields null and the
    // cell is made by hand. Giving it the same identifier is what lets it be reused later.
    if (!cell) {
        cell = alloc<KLTableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleValue1, kCarInfoCellIdentifier);
    }
    cell->setHasHighlighted(true);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
    cell->textLabel()->setTextColor(KLPalette::rgb(51, 51, 51));
    cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(14));
    cell->detailTextLabel()->setTextColor(KLPalette::rgb(153, 153, 153));

    // car points into the dictionary held by info, so info has to stay alive until the last read
    // below.
    const Value info = KLUser::currentUser()->driverInfo();
    const ValueDictionary* car = info.dictionary();
    std::string label, value;
    if (indexPath.section() == 0) {
        switch (indexPath.row()) {
            case 0:
                label = "车牌号";
                if (car) value = carInfoText((*car)["carplate"]);
                break;
            case 1:
                label = "品牌型号";
                if (car) value = carInfoText((*car)["cartypename"]);
                break;
            default:
                label = "车辆颜色";
                // The colour may be stored as a number or as text; both are brought to text before
                // the lookup, so 6 and "6" give the same name. A code with no name shows as blank.
                if (car) value = KLColorPicker::colorName(Value(carInfoText((*car)["carcolor"]))).value_or("");
                break;
        }
        cell->setAccessoryType(verified_ ? UITableViewCellAccessoryNone : UITableViewCellAccessoryDisclosureIndicator);
    } else {
        label = "车主认证";
        // With no driver info at all the state stays blank instead of reading as not certified.
        if (car) value = certifyStateText((*car)["allVerified"].intValue());
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    }
    cell->textLabel()->setText(label);
    cell->detailTextLabel()->setText(value);
    return cell;
}

void KLCarInfoController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Handled before the verified_ check, so the certification row opens in every state.
    if (indexPath.section() == 1) {
        ApplicationUtils::gotoDriverValidateInViewController(self<UIViewController>());
        return;
    }
    if (verified_) return;
    auto nav = navigationController();
    switch (indexPath.row()) {
        case 0: {
            auto board = UIStoryboard::storyboardWithName("CarInfo", nullptr);
            auto editor = std::dynamic_pointer_cast<KLCarNoEditController>(
                board ? board->instantiateViewControllerWithIdentifier("carnoEdit") : nullptr);
            if (!editor || !nav) return;
            // The delegate is set before the push, so the editor has somewhere to report from the
            // moment it is shown.
            editor->setEditDelegate(self<KLCarInfoController>());
            nav->pushViewController(editor, true);
            break;
        }
        case 1: {
            auto brands = alloc<KLCarBrandListController>();
            brands->init();
            brands->setDelegate(self<KLCarInfoController>());
            if (nav) nav->pushViewController(brands, true);
            break;
        }
        default: chooseColor(); break;
    }
}

// ---- colour ----

const std::shared_ptr<KLColorPicker>& KLCarInfoController::colorPicker() {
    if (!colorPicker_) {
        colorPicker_ = alloc<KLColorPicker>();
        colorPicker_->init();
        // Wired once, at creation. From then on a value change in the picker runs confirmColor,
        // which saves without a further confirmation.
        colorPicker_->setTagertForValueChanged(self<NSObject>(), SEL("confirmColor", &KLCarInfoController::confirmColor));
    }
    return colorPicker_;
}

const UITextFieldRef& KLCarInfoController::colorField() {
    if (!colorField_) {
        colorField_ = CarPickerField::make(contentView(), colorPicker()->view(), "选择颜色");
        // The field is never seen; it exists so that becoming first responder can bring up the
        // picker it was made with.
        colorField_->setHidden(true);
    }
    return colorField_;
}

void KLCarInfoController::chooseColor() {
    auto field = colorField();
    // The stored colour is set before the field takes focus, so the picker opens on the current
    // choice.
    colorPicker()->setColor(storedCarInfo()["carcolor"].stringValue());
    field->becomeFirstResponder();
}

// Closes the picker first, then saves. With nothing chosen an empty Value is passed on in place of
// a colour.
void KLCarInfoController::confirmColor() {
    if (colorField_) colorField_->resignFirstResponder();
    const ValueDictionary car = storedCarInfo();
    const std::optional<std::string> color = colorPicker()->color();
    saveCarInfo(car["carplate"], car["cartype"], color ? Value(*color) : Value());
}

// ---- one value saved ----

void KLCarInfoController::cartypeSelected(const ValueDictionary& model) {
    const ValueDictionary car = storedCarInfo();
    saveCarInfo(car["carplate"], model["id"], car["carcolor"]);
}

void KLCarInfoController::CarnoEditFinished(const std::shared_ptr<KLCarNoEditController>&, const std::string& plate) {
    const ValueDictionary car = storedCarInfo();
    saveCarInfo(Value(plate), car["cartype"], car["carcolor"]);
}

// The request's names differ from the stored ones: the plate is kept as "carplate" but sent as
// "carno". Callers therefore read "carplate" and pass it as the first argument.
void KLCarInfoController::saveCarInfo(const Value& carno, const Value& cartype, const Value& carcolor) {
    auto user = KLUser::currentUser();
    ValueDictionary params;
    params.set("cid", user->valueForProperty("cid"));
    params.set("gender", user->valueForProperty("gender"));
    params.set("carno", carno);
    params.set("cartype", cartype);
    params.set("carcolor", carcolor);
    // A weak reference keeps a pending request from holding the page alive after the user has left
    // it.
    std::weak_ptr<KLCarInfoController> weak = self<KLCarInfoController>();
    user->setValueForProperty(Value(params), "driverinfo", [weak](const std::optional<std::string>& message) {
        // Reloads after a refusal as well, which leaves the stored value on screen. The message
        // below does not depend on the page, so it is shown even when the page is gone.
        if (auto screen = weak.lock(); screen && screen->infoTable_) screen->infoTable_->reloadData();
        if (message && !message->empty()) KLNotifyView::showMessage(*message);
    });
}
