#pragma once
// The start of the tourism forms: one line with its caption ("起"), the start's place name, or
// the red placeholder "从哪儿出发？" until one is chosen. A tap runs the touched block; the
// owner answers with the location picker (jumpToLocateSearchfromController), whose result
// lands here. Setting a start (nil, or a place without a name, included) keeps it and runs the
// changed block; only a named place changes the text.

#include <functional>
#include <memory>

#include "core/location/KLLocation.h"
#include "map/KLLocateSearchController.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"

class UILabel;
class UIViewController;

inline constexpr const char* kStartAddressPlaceholder = "从哪儿出发？";

class KLStartAddressView : public UIView, public LocateSearchDelegate {
public:
    using Block = std::function<void()>;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    const KLLocationRef& startLocation() const { return startLocation_; }
    void setStartLocation(const KLLocationRef& location);
    bool isAddressSetted() const { return startLocation_ != nullptr; }
    bool checkAndSetAddress();
    void addressAction();
    // Pushes the location picker on the screen's navigation controller, at the start when set.
    void jumpToLocateSearchfromController(const std::shared_ptr<UIViewController>& controller);
    void searchDidFinished(const std::shared_ptr<KLLocateSearchController>& picker, const KLLocationRef& location) override;

    void setBlockLocationChanged(Block block) { blockLocationChanged_ = std::move(block); }
    void setBlockAddressTouched(Block block) { blockAddressTouched_ = std::move(block); }

    // Outlets of the interface file.
    UITextFieldRef addressTextField;
    std::shared_ptr<UILabel> startDesLabel;
    UIViewRef contentView;

private:
    void commonInit();

    KLLocationRef startLocation_;
    Block blockLocationChanged_;
    Block blockAddressTouched_;
};
using KLStartAddressViewRef = std::shared_ptr<KLStartAddressView>;
