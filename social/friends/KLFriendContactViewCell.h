#pragma once
// The row of an address-book contact who does not use the service (nib and reuse identifier
// "KLFriendContactViewCell", 70 points): a round photo, the name in the address book and the
// invite button "邀请", drawn with corners of 3 and a 1-point accent border, which hands the
// row's entry {"contactName", "phone"} to the delegate.

#include <memory>

#include "platform/foundation/values/Value.h"
#include "ui/KLTableViewCell.h"

class UIButton;
class UIImageView;
class UILabel;

class KLFriendContactViewCellDelegate {
public:
    virtual ~KLFriendContactViewCellDelegate() = default;
    virtual void inviteFriend(const ValueDictionary& entry) = 0;
};

class KLFriendContactViewCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLFriendContactViewCell";
    static constexpr CGFloat kRowHeight = 70;

    void awakeFromNib() override;
    void clickOperationBtn(const id& sender);

    std::shared_ptr<UIImageView> photoImageView() const { return photoImageView_.lock(); }
    std::shared_ptr<UILabel> nameLabel() const { return nameLabel_.lock(); }
    std::shared_ptr<UIButton> operationBtn() const { return operationBtn_.lock(); }
    void setPhotoImageView(const std::shared_ptr<UIImageView>& view) { photoImageView_ = view; }
    void setNameLabel(const std::shared_ptr<UILabel>& label) { nameLabel_ = label; }
    void setOperationBtn(const std::shared_ptr<UIButton>& button) { operationBtn_ = button; }

    const ValueDictionary& realmUserDic() const { return realmUserDic_; }
    void setRealmUserDic(const ValueDictionary& entry) { realmUserDic_ = entry; }
    std::shared_ptr<KLFriendContactViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLFriendContactViewCellDelegate>& delegate) { delegate_ = delegate; }

private:
    std::weak_ptr<UIImageView> photoImageView_;
    std::weak_ptr<UILabel> nameLabel_;
    std::weak_ptr<UIButton> operationBtn_;
    // A copy of the entry: the screen's lists change under a shown row.
    ValueDictionary realmUserDic_;
    std::weak_ptr<KLFriendContactViewCellDelegate> delegate_;
};
