/*
 * Puts a KLSelfInfoPickerView on screen and turns its save and cancel events into callbacks. The
 * static factories build the controller from a title, the wheel's content and the keys to
 * preselect; they differ in one component against two, and in taking a single text callback or a
 * confirm and cancel pair. The controller shares ownership of the view and hears its events
 * through the two overridden delegate methods.
 */
#pragma once
// A titled wheel of one component, or of two linked ones, for a profile field. Saving hands
// the chosen text (two components: "first|second", or the first alone when both are equal) to
// `myblock` first, then to `confirmBlock`; cancelling calls `cancelBlock`; either way the sheet
// closes. A single-component picker whose preselected key is not in its list keeps row 0.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "ui/controls/KLSelfInfoPickerView.h"
#include "ui/screens/KLBaseController.h"

// Has no callbacks of its own: the chosen text leaves through the controller's blocks, so a
// listener has to set those.
class KLSelfInfoPickerControllerDelegate {
public:
    virtual ~KLSelfInfoPickerControllerDelegate() = default;
};

class KLSelfInfoPickerController : public KLBaseController, public KLSelfInfoPickerViewDelegate {
public:
    using Rows = std::vector<std::string>;
    using TextBlock = std::function<void(const std::string&)>;
    using CancelBlock = std::function<void()>;
    static constexpr CGFloat kPickerHeight = 200;

    // `block` is the only callback taken here; a caller that must hear about cancelling uses the
    // confirm/cancel form or sets `cancelBlock` on the result.
    static std::shared_ptr<KLSelfInfoPickerController> pickerSingleComponentWithTitleComponentArySelectKeyAndBlock(
        const std::string& title, const Rows& rows, const std::string& key, TextBlock block);
    static std::shared_ptr<KLSelfInfoPickerController> pickerSingleComponentWithTitleComponentArySelectKeyConfirmBlockCancelBlock(
        const std::string& title, const Rows& rows, const std::string& key, TextBlock confirm, CancelBlock cancel);
    // Takes only the dictionary; the KeyAry forms take a vector of keys beside it, whose order the
    // caller decides.
    static std::shared_ptr<KLSelfInfoPickerController> pickerDoubleComponentWithTitleComponentDictFirstSelectKeySecendKeyAndBlock(
        const std::string& title, const ValueDictionary& dictionary, const std::string& first, const std::string& second,
        TextBlock block);
    static std::shared_ptr<KLSelfInfoPickerController>
    pickerDoubleComponentWithTitleKeyAryComponentDictFirstSelectKeySecendKeyConfirmBlockCancelBlock(
        const std::string& title, const Rows& keys, const ValueDictionary& dictionary, const std::string& first,
        const std::string& second, TextBlock confirm, CancelBlock cancel);
    static std::shared_ptr<KLSelfInfoPickerController> pickerDoubleComponentWithTitleKeyAryComponentDictFirstSelectKeySecendKeyAndBlock(
        const std::string& title, const Rows& keys, const ValueDictionary& dictionary, const std::string& first,
        const std::string& second, TextBlock block);

    const std::shared_ptr<KLSelfInfoPickerView>& picker() const { return picker_; }
    const Rows& componetAry() const { return componetAry_; }
    const ValueDictionary& componetDict() const { return componetDict_; }
    const std::string& firstSelectedKey() const { return firstSelectedKey_; }
    const std::string& secendSelectedKey() const { return secendSelectedKey_; }
    // Locks the weak reference, so the result is null when no delegate was set or when it has been
    // destroyed; test it before use.
    std::shared_ptr<KLSelfInfoPickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSelfInfoPickerControllerDelegate>& delegate) { delegate_ = delegate; }
    // With two components the receiver has to split the text at the bar: "A" and "B" arrive as
    // "A|B", while "A" and "A" arrive as plain "A".
    TextBlock confirmBlock;
    CancelBlock cancelBlock;
    TextBlock myblock;

    // Does nothing: the wheel keeps its own selection.
    void selectRowInComponentAnimated(NSInteger row, NSInteger component, bool animated);

    void cancelBtnDidClickedInPickerView(const std::shared_ptr<KLSelfInfoPickerView>& picker) override;
    void SaveBtnDidClickedInPickerViewAndSelectedString(const std::shared_ptr<KLSelfInfoPickerView>& picker,
                                                       const std::string& selected) override;

private:
    enum class Placement { Bottom, Top };
    void setupPickerViewWithTitleAndComponentAry(const std::string& title, const Rows& rows);
    void place(Placement placement);

    // Weak, so that a delegate which holds this controller does not form an ownership cycle with
    // it.
    std::weak_ptr<KLSelfInfoPickerControllerDelegate> delegate_;
    Rows componetAry_;
    ValueDictionary componetDict_;
    std::shared_ptr<KLSelfInfoPickerView> picker_;
    std::string firstSelectedKey_;
    std::string secendSelectedKey_;
};
