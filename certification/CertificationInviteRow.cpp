/*
 * Shows the optional invite code and keeps what the user typed as a draft. `build` has to come
 * first, since it makes the field the rest works on; until then the text counts as empty. The
 * record's code takes precedence over the draft when the field is filled. The screen decides
 * whether the field can be edited, and `refresh` applies its answer.
 */
#include "certification/CertificationInviteRow.h"

#include "certification/KLAuthenticationPhotoViewController.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/StringUtil.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

std::string CertificationInviteRow::draftKey() {
    auto user = GlobalObj::userInfoEntity();
    // The cid keeps the drafts of different users apart: "C1" gives "inviteCode_C1". With no user
    // the key is the bare prefix.
    return NSString::stringWithFormat("inviteCode_%@", user ? user->cid : std::string());
}

void CertificationInviteRow::build(const Screen& screen, const std::shared_ptr<UIScrollView>& scrollView) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    view_ = alloc<UIView>();
    view_->initWithFrame(CGRectMake(0, 0, width, 40));
    view_->setBackgroundColor(UIColor::whiteColor());
    view_->layer()->setBorderWidth(0.5);
    view_->layer()->setBorderColor(KLPalette::rgb(236, 236, 236)->CGColor());
    scrollView->addSubview(view_);

    infoLabel_ = alloc<UILabel>();
    infoLabel_->initWithFrame(CGRectMake(15, 5, 150, 30));
    auto info = NSMutableAttributedString::attributedStringWithString("邀请码（可选）", {});
    // The ranges count characters, not bytes: 0 to 2 are "邀请码", and the four from 3 on are "（可选）"
    // with its brackets. Changing the text means changing both ranges.
    info->addAttributes({{NSForegroundColorAttributeName, Value(KLPalette::rgb(61, 61, 61))},
                         {NSFontAttributeName, Value(UIFont::systemFontOfSize(15))}},
                        NSMakeRange(0, 3));
    info->addAttributes({{NSForegroundColorAttributeName, Value(KLPalette::rgb(102, 102, 102))},
                         {NSFontAttributeName, Value(UIFont::systemFontOfSize(14))}},
                        NSMakeRange(3, 4));
    infoLabel_->setAttributedText(info);
    view_->addSubview(infoLabel_);

    field_ = alloc<UITextField>();
    // Starts where the label ends (15 + 150) and leaves 15 on the right: a width of 375 gives a
    // field of 195.
    field_->initWithFrame(CGRectMake(165, 5, width - 165 - 15, 30));
    field_->setTextAlignment(NSTextAlignmentRight);
    field_->setFont(UIFont::systemFontOfSize(14));
    field_->setTextColor(KLPalette::rgb(61, 61, 61));
    field_->setReturnKeyType(UIReturnKeyDone);
    field_->setKeyboardType(UIKeyboardTypeASCIICapable);
    field_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    field_->setDelegate(std::shared_ptr<UITextFieldDelegate>(screen));
    view_->addSubview(field_);
    // Has to follow the creation of `field_`, as `refresh` returns at once without it.
    refresh(screen);
    auto driver = screen->driverInfo();
    if (!driver->invite_code.empty()) field_->setText(driver->invite_code);
    else loadDraft();
}

void CertificationInviteRow::refresh(const Screen& screen) {
    if (!field_) return;
    const bool editable = screen->canInputInviteCode();
    field_->setUserInteractionEnabled(editable);
    screen->setInviteCodeTFPlaceHolder(editable);
}

void CertificationInviteRow::setPlaceholder(bool editable) {
    if (!field_) return;
    auto placeholder = NSMutableAttributedString::attributedStringWithString(
        editable ? "请输入" : "未输入", {{NSForegroundColorAttributeName, Value(KLPalette::rgb(61, 61, 61))}});
    field_->setAttributedPlaceholder(placeholder);
}

void CertificationInviteRow::saveDraft() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Call this only after `build`: with no field an empty string is stored over the earlier
    // draft.
    defaults->setObject(Value(field_ ? field_->text() : std::string()), draftKey());
    defaults->synchronize();
}

void CertificationInviteRow::loadDraft() {
    if (!field_) return;
    // With no draft stored the field is emptied, not left as it was.
    field_->setText(NSUserDefaults::standardUserDefaults()->objectForKey(draftKey()).stringValue().value_or(""));
}

bool CertificationInviteRow::isEmpty() const {
    std::string text = field_ ? field_->text() : std::string();
    // Works on a copy, so the field keeps its blanks; only plain spaces are dropped.
    std::erase(text, ' ');
    return text.empty();
}

bool CertificationInviteRow::isValid() const {
    if (isEmpty()) return true;
    // `field_` is set here, because without a field `isEmpty` is true and the line above has
    // returned.
    const std::string text = field_->text();
    // Five is a minimum: "ABC1234" is valid too, and `code` cuts it to "ABC12".
    return NSString::length(text) >= 5 && StringUtil::isOnlyNumberAndEnglish(text);
}

std::string CertificationInviteRow::code() const {
    const std::string text = field_ ? field_->text() : std::string();
    // Letters and digits are one byte each, so five characters are five bytes.
    if (text.size() >= 5 && StringUtil::isOnlyNumberAndEnglish(text)) return text.substr(0, 5);
    // An empty field ends up here although `isValid` accepts it, so an empty result alone does not
    // mean a bad code.
    return {};
}
