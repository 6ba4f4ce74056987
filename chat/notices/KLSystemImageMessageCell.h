#pragma once
// The activity list's image notice: the time, then a white card with the picture (the image
// cache, "bj_photo_default" while it loads), a dark band with the title over its bottom, and
// the text below. A tap on the card gives the delegate the notice's url, empty or not. A
// long press offers copy of the text ("复制成功").

#include <memory>
#include <string>

#include "chat/notices/KLSystemTextMessageCell.h"

class UIButton;
class UIImageView;
class UILabel;
class UITableView;

inline constexpr const char* kImageMessageCellIdentifier = "imageMessageCell";

class KLSystemImageMessageCellDelegate {
public:
    virtual ~KLSystemImageMessageCellDelegate() = default;
    virtual void systemImgMsgCellDidClickWithUrlstr(const std::string& url) { (void)url; }
};

class KLSystemImageMessageCell : public KLSystemMessageCellBase {
public:
    static std::shared_ptr<KLSystemImageMessageCell> dequeueReusableCellWithTable(const std::shared_ptr<UITableView>& table);
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    const SysBMsgFrameRef& msgFrame() const { return msgFrame_; }
    void setMsgFrame(const SysBMsgFrameRef& frame);
    std::shared_ptr<KLSystemImageMessageCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSystemImageMessageCellDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<UIImageView>& backgroundBoardView() const { return backgroundBoardView_; }
    const std::shared_ptr<UIButton>& coverBtn() const { return coverBtn_; }
    const std::shared_ptr<UILabel>& headerTimeLab() const { return headerTimeLab_; }
    const std::shared_ptr<UIImageView>& imgView() const { return imgView_; }
    const std::shared_ptr<UILabel>& titleLab() const { return titleLab_; }
    const UIViewRef& titleBackgroundView() const { return titleBackgroundView_; }
    const std::shared_ptr<UILabel>& textLab() const { return textLab_; }
    void clickCover();

protected:
    std::shared_ptr<UILabel> copiedLabel() const override { return textLab_; }

private:
    SysBMsgFrameRef msgFrame_;
    std::weak_ptr<KLSystemImageMessageCellDelegate> delegate_;
    std::shared_ptr<UIImageView> backgroundBoardView_;
    std::shared_ptr<UIButton> coverBtn_;
    std::shared_ptr<UILabel> headerTimeLab_;
    std::shared_ptr<UIImageView> imgView_;
    std::shared_ptr<UILabel> titleLab_;
    UIViewRef titleBackgroundView_;
    std::shared_ptr<UILabel> textLab_;
};
