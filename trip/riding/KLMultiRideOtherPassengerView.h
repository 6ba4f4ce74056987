#pragma once
// The fellow passenger's card of a 1+1 ride: round photo with its button (the profile), the
// gender mark, name, the score box ("%.1f分" of the passenger score) beside the ride count,
// the job line, and the chat and call buttons. Built from the nib
// "KLMultiRideOtherPassengerView" (its last top-level object); the owner wires photoBtn,
// chatBtn and callPhoneBtn to its own actions.
//
// Any gender but 1 gets the female picture and mark. The job line is the industry, then " "
// and the profession when there is one; "行业未设置" when both are empty. The call button is
// enabled only with a phone number; the chat button always.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class SimpleUserEntity;
class UIButton;
class UIImageView;
class UILabel;

class KLMultiRideOtherPassengerView : public UIView {
public:
    static constexpr const char* kNibName = "KLMultiRideOtherPassengerView";
    static constexpr const char* kNoProfessionText = "行业未设置";

    // The last top-level object of the nib, loaded with the owner.
    static std::shared_ptr<KLMultiRideOtherPassengerView> loadFromNib(const std::shared_ptr<NSObject>& owner);

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;

    void updateViewWithUserInfo(const std::shared_ptr<SimpleUserEntity>& user);
    static std::string professionText(const SimpleUserEntity& user);

    const std::shared_ptr<UIImageView>& photoImageView() const { return photoImageView_; }
    const std::shared_ptr<UIImageView>& genderImageView() const { return genderImageView_; }
    const std::shared_ptr<UILabel>& userNameLabel() const { return userNameLabel_; }
    const UIViewRef& starView() const { return starView_; }
    const std::shared_ptr<UILabel>& starNumLabel() const { return starNumLabel_; }
    const std::shared_ptr<UILabel>& timesLabel() const { return timesLabel_; }
    const std::shared_ptr<UILabel>& professionLabel() const { return professionLabel_; }
    const std::shared_ptr<UIButton>& photoBtn() const { return photoBtn_; }
    const std::shared_ptr<UIButton>& chatBtn() const { return chatBtn_; }
    const std::shared_ptr<UIButton>& callPhoneBtn() const { return callPhoneBtn_; }

private:
    std::shared_ptr<UIImageView> photoImageView_, genderImageView_;
    std::shared_ptr<UILabel> userNameLabel_, starNumLabel_, timesLabel_, professionLabel_;
    std::shared_ptr<UIButton> photoBtn_, chatBtn_, callPhoneBtn_;
    UIViewRef starView_;
};
