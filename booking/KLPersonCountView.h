#pragma once
// The person-count field of the booking forms: "同行几人？" until a count is chosen, then
// "%@人", with the 1+1 carpool switch beside it when the form offers it. A tap runs the
// touched block (the presenters open the chooser with showPickerWithRideType); the chooser is
// a KLSettingChooseView in the person style, built at the first opening with the bounds of
// that ride type (1 to 4, or the form's maximum; tips off for intercity; the switch to goods
// delivery on same-city forms while the server's configuration enables it) and kept.
//
// Setting a count turns the switch on for 1 to 3 persons and off for none or 4 and more (when
// the switch is offered); every change of count or switch runs the changed block. The user
// cannot turn 1+1 on for 4 or more persons ("同行人数过多，无法选择拼车1+1哦").

#include <functional>
#include <memory>

#include "booking/KLSettingChooseView.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;

class KLPersonCountView : public UIView, public KLSettingChooseDelegate {
public:
    using Block = std::function<void()>;
    static constexpr long kDefaultMaxPersonCount = 4;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    long personCount() const { return personCount_; }
    void setPersonCount(long count);
    long maxPersonCount() const { return maxPersonCount_; }
    void setMaxPersonCount(long count) { maxPersonCount_ = count; }
    bool isMultiRide() const { return isMultiRide_; }
    void setIsMultiRide(bool on);
    bool multiRideButtonEnable() const { return multiRideButtonEnable_; }
    void setMultiRideButtonEnable(bool on);
    bool needShowMultiRide() const { return needShowMultiRide_; }
    void setNeedShowMultiRide(bool on);

    bool isPersonCountSetted() const { return personCount_ > 0; }
    bool checkAndSetPersonCount();
    void showPickerWithRideType(std::int64_t rideType);

    void personAction();
    void multiRideAction();

    void chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long style) override;
    void chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>& view) override;

    void setBlockPersonCountChanged(Block block) { blockPersonCountChanged_ = std::move(block); }
    void setBlockPersonCountTouched(Block block) { blockPersonCountTouched_ = std::move(block); }
    void setBlockTransportTouched(Block block) { blockTransportTouched_ = std::move(block); }

    const UITextFieldRef& hidePersonPickerTF() const { return hidePersonPickerTF_; }
    const KLSettingChooseViewRef& personCountPicker() const { return personCountPicker_; }

    // Outlets of the interface file.
    std::shared_ptr<UIButton> personChooseButton;
    std::shared_ptr<UIButton> multiRideButton;
    std::shared_ptr<UIImageView> iconView;
    NSLayoutConstraintRef iconLeadingConstraint;
    NSLayoutConstraintRef iconTrailingConstraint;
    UIViewRef contentView;

private:
    void commonInit();
    void refreshMultiRideButton();

    long personCount_ = 0;
    long maxPersonCount_ = 0;
    bool isMultiRide_ = false;
    bool multiRideButtonEnable_ = true;
    bool needShowMultiRide_ = false;
    Block blockPersonCountChanged_;
    Block blockPersonCountTouched_;
    Block blockTransportTouched_;
    UITextFieldRef hidePersonPickerTF_;
    KLSettingChooseViewRef personCountPicker_;
};
using KLPersonCountViewRef = std::shared_ptr<KLPersonCountView>;
