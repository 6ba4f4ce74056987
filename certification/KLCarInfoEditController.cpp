/*
 * Lets a driver enter a car's plate, model and colour in a two-section table and stores them as
 * the current user's "driverinfo". The plate lives in the controls of one permanent cell, while
 * model and colour live in carinfo_, which the table rows and save() both read. Model and colour
 * choices arrive through callbacks that update carinfo_ and reload the table. save() checks every
 * part, sends them together, and only a successful reply reaches saved(), which closes the screen
 * or swaps it for next_.
 */
#include "certification/KLCarInfoEditController.h"

#include "certification/CarPickerField.h"
#include "certification/KLCarInfoController.h"
#include "certification/KLCarLicensePlateDetector.h"
#include "certification/KLCarNoEditController.h"
#include "certification/KLCarNoPicker.h"
#include "certification/KLColorPicker.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"
#include "ui/KLTableViewCell.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

// Makes the next screen settable by the name "next", through the same accessors that C++ callers
// use.
KELO_CLASS(KLCarInfoEditController) {
    cls.property("next", &Self::next, &Self::setNext);
}
KELO_CLASS(KLCarNoCell) {}

namespace {

// Only labels the plate cell; that cell is kept in a member and never dequeued by this identifier.
constexpr const char* kCarNoCellIdentifier = "carNo";
constexpr const char* kCarActionCellIdentifier = "action";

// The constant exists for its initializer: the lambda runs once during static initialization and
// registers the scenes. The initial scene is "carInfo", so the editor has to be asked for by its
// own identifier, "carInfoEdit".
[[maybe_unused]] const bool kCarInfoStoryboardRegistered = [] {
    platform::registerStoryboard("CarInfo")
        .scene("carInfoEdit", [] { return alloc<KLCarInfoEditController>(); })
        .scene("carInfo", [] { return alloc<KLCarInfoController>(); })
        .scene("carnoEdit", [] { return alloc<KLCarNoEditController>(); })
        .initialScene("carInfo");
    return true;
}();

}  // namespace

void KLCarNoCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    const CGFloat width = contentView()->bounds().size.width;
    auto title = alloc<UILabel>();
    title->initWithFrame(CGRectMake(15, 10, 60, 30));
    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextColor(KLPalette::rgb(51, 51, 51));
    title->setText("车牌号");
    contentView()->addSubview(title);
    prefixBtn_ = CarPlateParts::prefixButton(CGRectMake(80, 10, 60, 30));
    contentView()->addSubview(prefixBtn_);
    // The width leaves a 15-point right margin after the 150-point left offset: a content view 320
    // wide gives a field of 155. The flexible width set next keeps both margins when the cell is
    // resized later.
    carnoField_ = CarPlateParts::tailField(CGRectMake(150, 10, width - 165, 30));
    carnoField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    contentView()->addSubview(carnoField_);
}

void KLCarInfoEditController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("车辆信息");
    carinfo_ = ValueDictionary();
    auto me = self<KLCarInfoEditController>();
    ZBNavigationController::setNavigationBarLeftItem(0, me, SEL("back", &KLCarInfoEditController::back));
    // The title is chosen once, here, so next_ has to be set before the view loads for the button
    // to read "下一步". saved() looks at next_ again, so a later setNext() changes where the screen
    // leads but not this title.
    saveButton_ = ZBNavigationController::setNavigationBarRightItemWithTitle(next_ ? "下一步" : "确认", me,
                                                                            SEL("save", &KLCarInfoEditController::save));

    // Built before the table gets its data source, because the section 0 row returns this very
    // cell and it has to exist by then.
    carNoCell_ = alloc<KLCarNoCell>();
    carNoCell_->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kCarNoCellIdentifier);
    carNoCell_->prefixBtn()->layer()->setCornerRadius(4);
    carNoCell_->prefixBtn()->addTarget(me, SEL("choosePrefix", &KLCarInfoEditController::choosePrefix),
                                       UIControlEventTouchUpInside);
    carNoCell_->carnoField()->addTarget(me, SEL("tailChanged", &KLCarInfoEditController::tailChanged),
                                        UIControlEventEditingChanged);

    infoTable_ = alloc<UITableView>();
    infoTable_->initWithFrameStyle(contentView()->bounds(), UITableViewStyleGrouped);
    infoTable_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    infoTable_->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    infoTable_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    infoTable_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    contentView()->addSubview(infoTable_);
}

void KLCarInfoEditController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- table ----

std::optional<NSInteger> KLCarInfoEditController::numberOfSectionsInTableView(const UITableViewRef&) { return 2; }

// Section 0 holds the plate row; section 1 holds the model in row 0 and the colour in row 1.
NSInteger KLCarInfoEditController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    return section == 0 ? 1 : 2;
}

std::optional<CGFloat> KLCarInfoEditController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

std::optional<CGFloat> KLCarInfoEditController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return 10;
}

UITableViewCellRef KLCarInfoEditController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                            const NSIndexPath& indexPath) {
    // Handing back the same instance keeps the typed tail and the chosen prefix across
    // reloadData(), since neither is stored in carinfo_.
    if (indexPath.section() == 0) return carNoCell_;
    // The cast gives null both when there is no cell to reuse and when the cell has another type;
    // either way a new one is made.
    auto cell = std::dynamic_pointer_cast<KLTableViewCell>(tableView->dequeueReusableCellWithIdentifier(kCarActionCellIdentifier));
    if (!cell) {
        cell = alloc<KLTableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleValue1, kCarActionCellIdentifier);
    }
    cell->setHasHighlighted(true);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
    cell->textLabel()->setTextColor(KLPalette::rgb(51, 51, 51));
    cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(14));
    cell->detailTextLabel()->setTextColor(KLPalette::rgb(153, 153, 153));
    if (indexPath.row() == 0) {
        cell->textLabel()->setText("品牌型号");
        // Null until a model has been picked, which leaves the detail text empty. A record with
        // brand_name "A" and model "B" shows "A-B"; a missing part becomes an empty string, as in
        // "-B". The text is set in either case, so a reused cell can't keep the other row's value.
        const ValueDictionary* model = carinfo_["cartype"].dictionary();
        cell->detailTextLabel()->setText(model ? NSString::stringWithFormat("%@-%@", (*model)["brand_name"].stringValue().value_or(""),
                                                                            (*model)["model"].stringValue().value_or(""))
                                               : std::string());
    } else {
        cell->textLabel()->setText("车辆颜色");
        cell->detailTextLabel()->setText(KLColorPicker::colorName(carinfo_["color"]).value_or(""));
    }
    return cell;
}

void KLCarInfoEditController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The plate row does nothing on selection; its button and text field have their own targets,
    // set in viewDidLoad().
    if (indexPath.section() != 1) return;
    if (indexPath.row() == 0) chooseBrand();
    else chooseColor();
}

// ---- plate ----

const std::shared_ptr<KLCarNoPicker>& KLCarInfoEditController::carNoPicker() {
    if (!carNoPicker_) {
        carNoPicker_ = alloc<KLCarNoPicker>();
        carNoPicker_->init();
    }
    return carNoPicker_;
}

// The field carries the prefix picker: making it first responder starts the choice, and the cancel
// and confirm actions both end it by resigning. Building it also builds the picker, through
// carNoPicker().
const UITextFieldRef& KLCarInfoEditController::carNoField() {
    if (!carNoField_) {
        carNoField_ = CarPickerField::make(contentView(), carNoPicker()->view(), "车牌号", self<NSObject>(),
                                           SEL("cancelPrefix", &KLCarInfoEditController::cancelPrefix),
                                           SEL("confirmPrefix", &KLCarInfoEditController::confirmPrefix));
    }
    return carNoField_;
}

void KLCarInfoEditController::tailChanged() { CarPlateParts::upperCaseTail(carNoCell_->carnoField()); }

void KLCarInfoEditController::choosePrefix() { carNoField()->becomeFirstResponder(); }

// Leaves the button title alone, so the earlier prefix stays in force.
void KLCarInfoEditController::cancelPrefix() { carNoField()->resignFirstResponder(); }

// The button title is the only place where the confirmed prefix is kept, and save() reads it from
// there.
void KLCarInfoEditController::confirmPrefix() {
    carNoField()->resignFirstResponder();
    carNoCell_->prefixBtn()->setTitle(carNoPicker()->carNo(), UIControlStateNormal);
}

// ---- model and colour ----

void KLCarInfoEditController::chooseBrand() {
    auto brands = alloc<KLCarBrandListController>();
    brands->init();
    brands->setDelegate(self<KLCarInfoEditController>());
    if (auto nav = navigationController()) nav->pushViewController(brands, true);
}

// Keeps the whole record, because the table row needs "brand_name" and "model" while save() needs
// "id".
void KLCarInfoEditController::cartypeSelected(const ValueDictionary& model) {
    carinfo_.set("cartype", Value(model));
    infoTable_->reloadData();
}

const std::shared_ptr<KLColorPicker>& KLCarInfoEditController::colorPicker() {
    if (!colorPicker_) {
        colorPicker_ = alloc<KLColorPicker>();
        colorPicker_->init();
        // Colour has no separate cancel or confirm actions: a value change reported by the picker
        // goes straight to confirmColor(), which stores it and dismisses the field.
        colorPicker_->setTagertForValueChanged(self<NSObject>(), SEL("confirmColor", &KLCarInfoEditController::confirmColor));
    }
    return colorPicker_;
}

const UITextFieldRef& KLCarInfoEditController::colorField() {
    if (!colorField_) {
        colorField_ = CarPickerField::make(contentView(), colorPicker()->view(), "选择颜色");
        colorField_->setHidden(true);
    }
    return colorField_;
}

void KLCarInfoEditController::chooseColor() {
    auto field = colorField();
    // An earlier choice is put back into the picker before it appears; with none, the picker is
    // left as it is.
    if (auto chosen = carinfo_["color"].stringValue()) colorPicker()->setColor(chosen);
    field->becomeFirstResponder();
}

void KLCarInfoEditController::confirmColor() {
    // Tests the member rather than calling colorField(), so a confirmation never creates the field
    // just to dismiss it.
    if (colorField_) colorField_->resignFirstResponder();
    // If the picker has no colour, the previous choice is kept.
    if (auto color = colorPicker()->color()) carinfo_.set("color", *color);
    infoTable_->reloadData();
}

// ---- saving ----

void KLCarInfoEditController::save() {
    auto tailField = carNoCell_->carnoField();
    // Repeats what tailChanged() does on editing, so the checks and the stored plate use the
    // upper-cased text even if it was set without an editing event.
    CarPlateParts::upperCaseTail(tailField);
    const std::string tail = tailField->text();
    // Four characters are refused and five pass; the format check below decides about anything
    // longer.
    if (NSString::length(tail) <= 4) {
        tailField->becomeFirstResponder();
        KLNotifyView::showMessage("请输入完整的车牌号");
        return;
    }
    if (!KLCarLicensePlateDetector::checkLicenseWithoutProvinceCity(tail)) {
        KLNotifyView::showMessage("车牌号格式不正确");
        return;
    }
    // Points into carinfo_, so "cartype" must not be replaced before its "id" is read below.
    const ValueDictionary* model = carinfo_["cartype"].dictionary();
    if (!model) {
        chooseBrand();
        return;
    }
    if (!carinfo_["color"].stringValue()) {
        chooseColor();
        return;
    }
    auto user = KLUser::currentUser();
    ValueDictionary params;
    params.set("cid", user->valueForProperty("cid"));
    // The full plate is prefix plus tail: "京A" and "12345" become "京A12345".
    params.set("carno", carNoCell_->prefixBtn()->titleForState(UIControlStateNormal) + tail);
    params.set("cartype", (*model)["id"]);
    params.set("carcolor", carinfo_["color"]);
    params.set("gender", user->valueForProperty("gender"));
    params.set("type", "2");
    // The weak pointer keeps a pending save from holding the screen alive. If the screen is gone
    // when the reply comes, an error message is still shown, but nothing is navigated.
    std::weak_ptr<KLCarInfoEditController> weak = self<KLCarInfoEditController>();
    user->setValueForProperty(Value(params), "driverinfo", [weak](const std::optional<std::string>& message) {
        // A missing or empty message means success; any other text is the error to show, and the
        // editor stays open with its entries.
        if (message && !message->empty()) {
            KLNotifyView::showMessage(*message);
            return;
        }
        if (auto screen = weak.lock()) screen->saved();
    });
}

void KLCarInfoEditController::saved() {
    auto nav = navigationController();
    if (!nav) return;
    if (next_) {
        // The local copy keeps the next screen alive once the member is cleared. A stack of [list,
        // editor] becomes [list], then [list, next], so going back from next skips the editor. The
        // pop is not animated, so the user sees only the push. nav is fetched beforehand because a
        // popped controller no longer has a navigation controller.
        auto next = next_;
        next_ = nullptr;
        nav->popViewControllerAnimated(false);
        nav->pushViewController(next, true);
    } else {
        nav->popViewControllerAnimated(true);
    }
}
