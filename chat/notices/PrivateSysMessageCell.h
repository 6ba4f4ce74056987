#pragma once
// The notice card of the private notice list and of the broadcast list ("message"): a round
// icon, the title, the text, the time "MM-dd HH:mm" and an arrow when the notice has a link.
// Rows: with c and a the fitted heights of the text (15 points) and the title (17 points) in
// the screen's width − 95, a stored notice is c + a + (10 with a title) + 50 high, a server
// notice c + a + 60. A long press copies the text ("复制成功").
//
// Layout (the cell's own): the icon 30 × 30 at (10, 15); the texts from x 50, W − 95 wide:
// the title at y 15, the text 10 below it (at 15 without a title), the time 5 below the text,
// 25 high; the arrow 25 points from the right edge.

#include <memory>
#include <string>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableViewCell.h"

class KLRealmMessage;
class UIGestureRecognizer;
class UIImageView;
class UILabel;

inline constexpr const char* kPrivateSysMessageCellIdentifier = "message";

class PrivateSysMessageCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    const UIViewRef& cardBackground() const { return cardBackground_; }
    const std::shared_ptr<UIImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UIImageView>& arrowImageView() const { return arrowImageView_; }

    void configWithMessage(const KLRealmMessage& message);
    void configWithSysMessage(const ValueDictionary& message);
    static CGFloat heightForMessage(const KLRealmMessage& message);
    static CGFloat heightForSysMessage(const ValueDictionary& message);
    void layoutSubviews() override;

private:
    void longPress(const std::shared_ptr<UIGestureRecognizer>& recognizer);

    UIViewRef cardBackground_;
    std::shared_ptr<UIImageView> iconImageView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> contentLabel_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UIImageView> arrowImageView_;
};
using PrivateSysMessageCellRef = std::shared_ptr<PrivateSysMessageCell>;
