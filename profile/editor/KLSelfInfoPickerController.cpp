/*
 * Wraps a one- or two-column picker view in a controller and reports the user's choice through
 * callbacks. Each static factory creates a controller, stores the keys and callbacks, builds the
 * picker with the controller as its delegate and places it on the content view. The picker then
 * calls back on save or cancel, and the controller runs the stored callback and dismisses the
 * action sheet. The factories do not present anything: the caller gets the controller and has to
 * show it.
 */
#include "profile/editor/KLSelfInfoPickerController.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/ViewZoom.h"

KELO_CLASS(KLSelfInfoPickerController) {}

namespace {

std::shared_ptr<KLSelfInfoPickerController> newSelfInfoPicker() {
    auto controller = alloc<KLSelfInfoPickerController>();
    controller->init();
    return controller;
}

}  // namespace

void KLSelfInfoPickerController::place(Placement placement) {
    // Needs picker_ to be set already. The position is taken from the screen size, not from the
    // content view, so the bottom placement meets the screen's edge only if the content view fills
    // the screen.
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat top = placement == Placement::Bottom ? screen.size.height - kPickerHeight : 0;
    picker_->setFrame(CGRectMake(0, top, screen.size.width, kPickerHeight));
    contentView()->addSubview(picker_);
}

void KLSelfInfoPickerController::setupPickerViewWithTitleAndComponentAry(const std::string& title, const Rows& rows) {
    // The picker reports to this controller through the delegate interface, so the cast must
    // succeed for save and cancel to arrive.
    auto me = std::dynamic_pointer_cast<KLSelfInfoPickerViewDelegate>(self<UIViewController>());
    picker_ = KLSelfInfoPickerView::initWithTargetTitleAndComponetAry(me, title, rows);
    // Reads firstSelectedKey_, so a factory has to store the key before calling this. With rows A,
    // B, C and key B the result is row 1 of column 0. For duplicates the first match wins, and an
    // unknown key leaves the picker's own starting row.
    const auto it = std::find(rows.begin(), rows.end(), firstSelectedKey_);
    if (it != rows.end()) picker_->selectRowInComponentAnimated(it - rows.begin(), 0, false);
    place(Placement::Bottom);
}

std::shared_ptr<KLSelfInfoPickerController> KLSelfInfoPickerController::pickerSingleComponentWithTitleComponentArySelectKeyAndBlock(
    const std::string& title, const Rows& rows, const std::string& key, TextBlock block) {
    auto c = newSelfInfoPicker();
    c->componetAry_ = rows;
    c->firstSelectedKey_ = key;
    // Only the save callback is set, so cancelling just closes the sheet.
    c->myblock = std::move(block);
    c->setupPickerViewWithTitleAndComponentAry(title, rows);
    return c;
}

std::shared_ptr<KLSelfInfoPickerController>
KLSelfInfoPickerController::pickerSingleComponentWithTitleComponentArySelectKeyConfirmBlockCancelBlock(
    const std::string& title, const Rows& rows, const std::string& key, TextBlock confirm, CancelBlock cancel) {
    auto c = newSelfInfoPicker();
    c->componetAry_ = rows;
    c->firstSelectedKey_ = key;
    c->confirmBlock = std::move(confirm);
    c->cancelBlock = std::move(cancel);
    c->setupPickerViewWithTitleAndComponentAry(title, rows);
    return c;
}

std::shared_ptr<KLSelfInfoPickerController>
KLSelfInfoPickerController::pickerDoubleComponentWithTitleComponentDictFirstSelectKeySecendKeyAndBlock(
    const std::string& title, const ValueDictionary& dictionary, const std::string& first, const std::string& second,
    TextBlock block) {
    auto c = newSelfInfoPicker();
    c->componetDict_ = dictionary;
    c->firstSelectedKey_ = first;
    c->secendSelectedKey_ = second;
    c->myblock = std::move(block);
    // Both preselected keys go straight to the picker view, which gets the dictionary too; unlike
    // the single-column path, no row is looked up here.
    c->picker_ = KLSelfInfoPickerView::initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyAndComponetDict(
        std::dynamic_pointer_cast<KLSelfInfoPickerViewDelegate>(c->self<UIViewController>()), title, first, second, dictionary);
    c->place(Placement::Bottom);
    return c;
}

std::shared_ptr<KLSelfInfoPickerController>
KLSelfInfoPickerController::pickerDoubleComponentWithTitleKeyAryComponentDictFirstSelectKeySecendKeyConfirmBlockCancelBlock(
    const std::string& title, const Rows& keys, const ValueDictionary& dictionary, const std::string& first,
    const std::string& second, TextBlock confirm, CancelBlock cancel) {
    auto c = newSelfInfoPicker();
    c->componetDict_ = dictionary;
    c->firstSelectedKey_ = first;
    c->secendSelectedKey_ = second;
    c->confirmBlock = std::move(confirm);
    c->cancelBlock = std::move(cancel);
    c->picker_ = KLSelfInfoPickerView::initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyKeyAryAndComponetDict(
        std::dynamic_pointer_cast<KLSelfInfoPickerViewDelegate>(c->self<UIViewController>()), title, first, second, keys,
        dictionary);
    // The only factory that places the picker at y = 0 of the content view; the others put it at
    // the bottom. A caller switching between the two double-column variants with a key list has to
    // allow for this.
    c->place(Placement::Top);
    return c;
}

std::shared_ptr<KLSelfInfoPickerController>
KLSelfInfoPickerController::pickerDoubleComponentWithTitleKeyAryComponentDictFirstSelectKeySecendKeyAndBlock(
    const std::string& title, const Rows& keys, const ValueDictionary& dictionary, const std::string& first,
    const std::string& second, TextBlock block) {
    auto c = newSelfInfoPicker();
    c->componetDict_ = dictionary;
    c->firstSelectedKey_ = first;
    c->secendSelectedKey_ = second;
    // Differs from the confirm and cancel variant in the callback it fills and in the placement,
    // while the picker is built from the same arguments.
    c->myblock = std::move(block);
    c->picker_ = KLSelfInfoPickerView::initDoubleComponetWithDelegateTitleFirstSelectKeySecendKeyKeyAryAndComponetDict(
        std::dynamic_pointer_cast<KLSelfInfoPickerViewDelegate>(c->self<UIViewController>()), title, first, second, keys,
        dictionary);
    c->place(Placement::Bottom);
    return c;
}

// Deliberately without effect: a choice reaches the callbacks only through the save method, and
// preselection is done on picker_ directly.
void KLSelfInfoPickerController::selectRowInComponentAnimated(NSInteger, NSInteger, bool) {}

void KLSelfInfoPickerController::cancelBtnDidClickedInPickerView(const std::shared_ptr<KLSelfInfoPickerView>&) {
    // The callback runs while the sheet is still up. It is optional, and the sheet is dismissed
    // either way.
    if (cancelBlock) cancelBlock();
    ViewZoom::dismissActionSheet();
}

void KLSelfInfoPickerController::SaveBtnDidClickedInPickerViewAndSelectedString(const std::shared_ptr<KLSelfInfoPickerView>&,
                                                                                const std::string& selected) {
    // Each factory fills just one of these two, so a save is reported once. Code that sets both
    // gets two calls with the same text, myblock first.
    if (myblock) myblock(selected);
    if (confirmBlock) confirmBlock(selected);
    ViewZoom::dismissActionSheet();
}
