#pragma once
// The certification screen's optional invite code row: "邀请码（可选）" and a right-aligned field
// (ASCII keyboard, clear button while editing) in a white row with a grey border. The field
// shows the stored record's invite code when there is one, else the draft kept in the user's
// defaults under "inviteCode_" and the cid; it takes touches (placeholder "请输入", else
// "未输入") only while the screen lets a code be entered. A code is five letters or digits; an
// empty field (blanks aside) is valid too and sends none.
//
// Of the screen it asks: whether a code may be entered, the stored record, and to be the
// field's delegate (UITextFieldDelegate).

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class KLAuthenticationPhotoViewController;
class UILabel;
class UIScrollView;
class UITextField;
class UIView;

class CertificationInviteRow : public NSObject {
public:
    using Screen = std::shared_ptr<KLAuthenticationPhotoViewController>;

    const std::shared_ptr<UIView>& view() const { return view_; }
    const std::shared_ptr<UILabel>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<UITextField>& field() const { return field_; }

    // The draft's user-defaults key.
    static std::string draftKey();

    // The row in the screen's scroll view, filled and set to take touches or not.
    void build(const Screen& screen, const std::shared_ptr<UIScrollView>& scrollView);
    // Touches and placeholder as the screen allows now.
    void refresh(const Screen& screen);
    void setPlaceholder(bool editable);

    void saveDraft();
    void loadDraft();
    bool isEmpty() const;
    bool isValid() const;
    // The code to send: the first five characters of a valid field, else none.
    std::string code() const;

private:
    std::shared_ptr<UIView> view_;
    std::shared_ptr<UILabel> infoLabel_;
    std::shared_ptr<UITextField> field_;
};
