#pragma once
// A reply row of the post detail (nib "KLPostReplyCell"): the replier's round avatar (the
// female or male placeholder while it loads), name, the time since the reply and its text,
// "回复NAME：content" with NAME in orange when it answers another reply. A tap on the avatar and
// a long press on the row go to the delegate, which finds the row from the recognizer. Tapped
// links of the text leave through KLLinkOpener.
//
// The row is as high as the text measured at the screen width less 40 and the avatar's width,
// plus 52, and never below 70.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/table/UITableViewCell.h"

class NQSelectableLabel;
class UIGestureRecognizer;
class UIImageView;
class UILabel;
class UILongPressGestureRecognizer;
class UITapGestureRecognizer;

class KLPostReplyCellDelegate {
public:
    virtual ~KLPostReplyCellDelegate() = default;
    virtual void handleImageTaped(const std::shared_ptr<UIGestureRecognizer>& recognizer) { (void)recognizer; }
    virtual void cellLongPress(const std::shared_ptr<UIGestureRecognizer>& recognizer) { (void)recognizer; }
};

class KLPostReplyCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLPostReplyCell";
    static constexpr CGFloat kMinimumHeight = 70;

    void awakeFromNib() override;
    bool canBecomeFirstResponder() const override { return true; }
    void layoutSubviews() override;

    void configCellWithInfo(const Json& record);
    CGFloat heightForCell(const Json& record);
    // The text a record shows: its content, or "回复NAME：content".
    static std::string replyText(const Json& record);

    std::weak_ptr<UIImageView> avatarView;
    std::weak_ptr<UILabel> nameLabel;
    std::weak_ptr<NQSelectableLabel> contentLabel;
    std::weak_ptr<UILabel> dateLabel;
    std::weak_ptr<KLPostReplyCellDelegate> delegate;
    std::string user_cid;

    void avatarTapped(const std::shared_ptr<UITapGestureRecognizer>& recognizer);
    void longPressed(const std::shared_ptr<UILongPressGestureRecognizer>& recognizer);

private:
    std::shared_ptr<UITapGestureRecognizer> avatarTap_;
    std::shared_ptr<UILongPressGestureRecognizer> longPress_;
};
