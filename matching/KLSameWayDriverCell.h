#pragma once
// The row of a recommended same-way driver ("更多顺路车主"): the driver, home and work, the
// distance from the driver's last place to the user, the usual departure, when the driver was
// last seen, and a button that greets a stranger (" 打招呼") or chats with a friend ("发起私聊").
// The avatar opens the driver's profile. Layout from the nib "KLSameWayDriverCell".

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/table/UITableViewCell.h"

class UIButton;
class UIImageView;
class UILabel;
class KLSameWayDriverCell;

class KLSameWayDriverCellDelegate {
public:
    virtual ~KLSameWayDriverCellDelegate() = default;
    virtual void startChat(const std::shared_ptr<KLSameWayDriverCell>& cell) { (void)cell; }
    virtual void requestFriend(const std::shared_ptr<KLSameWayDriverCell>& cell) { (void)cell; }
};

class KLSameWayDriverCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLSameWayDriverCell";

    void configWithSameWayDriverEntity(const Json& driver);
    void requestFriendBtnClick();
    void userProfile();

    std::shared_ptr<KLSameWayDriverCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSameWayDriverCellDelegate>& delegate) { delegate_ = delegate; }
    // The driver shown, or nullptr.
    const Json* driver() const { return driver_.get(); }
    const std::string& driverCid() const { return driverCid_; }
    bool isMyFriend() const { return isMyFriend_; }

    const UIViewRef& coreView() const { return coreView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UIImageView>& userIcon() const { return userIcon_; }
    const std::shared_ptr<UIImageView>& voiceIcon() const { return voiceIcon_; }
    const std::shared_ptr<UIImageView>& sexIcon() const { return sexIcon_; }
    const std::shared_ptr<UIImageView>& certifiedDriverIcon() const { return certifiedDriverIcon_; }
    const std::shared_ptr<UILabel>& homeLabel() const { return homeLabel_; }
    const std::shared_ptr<UILabel>& workLabel() const { return workLabel_; }
    const std::shared_ptr<UILabel>& friendTagLabel() const { return friendTagLabel_; }
    const std::shared_ptr<UILabel>& generalTimeLabel() const { return generalTimeLabel_; }
    const std::shared_ptr<UILabel>& distanceLabel() const { return distanceLabel_; }
    const std::shared_ptr<UILabel>& timeAgoLabel() const { return timeAgoLabel_; }
    const std::shared_ptr<UIButton>& requestFriendButton() const { return requestFriendButton_; }

    void buildFromNib();
    void awakeFromNib() override;
    void layoutSubviews() override;

private:
    std::weak_ptr<KLSameWayDriverCellDelegate> delegate_;
    std::shared_ptr<const Json> driver_;
    std::string driverCid_;
    bool isMyFriend_ = false;
    UIViewRef coreView_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UIImageView> userIcon_;
    std::shared_ptr<UIImageView> voiceIcon_;
    std::shared_ptr<UIImageView> sexIcon_;
    std::shared_ptr<UIImageView> certifiedDriverIcon_;
    std::shared_ptr<UILabel> homeLabel_;
    std::shared_ptr<UILabel> workLabel_;
    std::shared_ptr<UILabel> friendTagLabel_;
    std::shared_ptr<UILabel> generalTimeLabel_;
    std::shared_ptr<UILabel> distanceLabel_;
    std::shared_ptr<UILabel> timeAgoLabel_;
    std::shared_ptr<UIButton> requestFriendButton_;
};
