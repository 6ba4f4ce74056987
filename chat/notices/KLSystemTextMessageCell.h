#pragma once
// The activity list's text notice: the time, a round icon and a bubble with the text, whose
// digit runs (5 to 21 digits) and links are blue, and, for a notice with a url, a line and
// "查看详情". The cell places its views at the frames of its SysBMsgFrame.
//
// A tap on the text acts on what holds the touched character: a digit run goes to the call
// sheet (in its dialable form, never dialled at once); else a link goes to the delegate as
// text. Elsewhere nothing. Each occurrence of a run written twice is found once, in order.
// "查看详情" gives the delegate the notice's url. A long press offers copy ("复制成功").
//
// KLSystemHeaderView, a time header no screen uses, shares this file.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/notices/SysBMsgEntity.h"
#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/uikit/controls/UIMenuController.h"
#include "platform/uikit/extras/TouchableCharacterLabel.h"
#include "platform/uikit/table/UITableViewCell.h"

class NSMutableAttributedString;
class UIButton;
class UIGestureRecognizer;
class UIImageView;
class UILabel;
class UITableView;

inline constexpr const char* kTextMessageCellIdentifier = "textMessageCell";

class KLSystemTextMessageCellDelegate {
public:
    virtual ~KLSystemTextMessageCellDelegate() = default;
    virtual void clickedDetailBtnWithUrl(const std::string& url) { (void)url; }
};

// What the notice cells share: the copy menu of a long press and its toast.
class KLSystemMessageCellBase : public UITableViewCell, public UIResponderStandardEditActions {
public:
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const override;
    void copy(const std::shared_ptr<NSObject>& sender) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;

protected:
    void setUpNoticeCell();
    virtual std::shared_ptr<UILabel> copiedLabel() const = 0;
    void longPress(const std::shared_ptr<UIGestureRecognizer>& recognizer);
};

class KLSystemTextMessageCell : public KLSystemMessageCellBase, public TouchableCharacterLabelDelegate {
public:
    static std::shared_ptr<KLSystemTextMessageCell> dequeueReusableCellWithTable(const std::shared_ptr<UITableView>& table);
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    const SysBMsgFrameRef& msgFrame() const { return msgFrame_; }
    void setMsgFrame(const SysBMsgFrameRef& frame);
    std::shared_ptr<KLSystemTextMessageCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSystemTextMessageCellDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<UILabel>& headerTimeLab() const { return headerTimeLab_; }
    const std::shared_ptr<UIImageView>& textbgImage() const { return textbgImage_; }
    const std::shared_ptr<UIImageView>& iconImage() const { return iconImage_; }
    const std::shared_ptr<TouchableCharacterLabel>& textLab() const { return textLab_; }
    const UIViewRef& lineView() const { return lineView_; }
    const std::shared_ptr<UIButton>& checkDetailBtn() const { return checkDetailBtn_; }

    // The digit runs of the text as they are found one after another: each the range of its
    // first occurrence not found before.
    static std::vector<NSRange> digitRuns(const std::string& text);
    void checkDetail();
    void touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label, NSUInteger index) override;

protected:
    std::shared_ptr<UILabel> copiedLabel() const override;

private:
    void highlight();

    SysBMsgFrameRef msgFrame_;
    std::weak_ptr<KLSystemTextMessageCellDelegate> delegate_;
    std::shared_ptr<UILabel> headerTimeLab_;
    std::shared_ptr<UIImageView> textbgImage_;
    std::shared_ptr<UIImageView> iconImage_;
    std::shared_ptr<TouchableCharacterLabel> textLab_;
    UIViewRef lineView_;
    std::shared_ptr<UIButton> checkDetailBtn_;
};

class KLSystemHeaderView : public UITableViewHeaderFooterView {
public:
    void init();
    const std::string& creat_time() const { return creatTime_; }
    void setCreat_time(std::string time) { creatTime_ = std::move(time); setNeedsLayout(); }
    const std::shared_ptr<UILabel>& timeLab() const { return timeLab_; }
    void layoutSubviews() override;

private:
    std::string creatTime_;
    std::shared_ptr<UILabel> timeLab_;
};
