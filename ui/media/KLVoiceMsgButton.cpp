/*
 * Builds a form row with a title at the left and, before the arrow at the right, either a prompt
 * or a voice icon. Both setters of the note pass through refresh, which picks the visible one;
 * layoutSubviews places both regardless.
 */
#include "ui/media/KLVoiceMsgButton.h"

#include "platform/graphics/text/UIFont.h"

void KLVoiceMsgButton::initWithFrame(const CGRect& frame) {
    UIButton::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    auto label = [this](const std::string& text, double grey) {
        auto l = alloc<UILabel>();
        l->initWithFrame(CGRectZero);
        l->setFont(UIFont::systemFontOfSize(15));
        l->setTextColor(UIColor::colorWithRed(grey / 255, grey / 255, grey / 255, 1));
        l->setText(text);
        addSubview(l);
        return l;
    };
    noticeTextLabel_ = label("语音留言", 51);
    recordTextLabel_ = label("点击录制", 179);
    arrowView_ = alloc<UIImageView>();
    arrowView_->initWithImage(UIImage::imageNamed("B1_icon_arrow_small"));
    addSubview(arrowView_);
    iconView_ = alloc<UIImageView>();
    iconView_->initWithImage(UIImage::imageNamed("icon_message_voice"));
    addSubview(iconView_);
    // Sets the first visibility; until this call the prompt and the icon would both show.
    refresh();
}

void KLVoiceMsgButton::layoutSubviews() {
    UIButton::layoutSubviews();
    const CGSize b = bounds().size;
    auto middle = [&](UIView& view, CGSize size, CGFloat x) {
        view.setFrame(CGRectMake(x, (b.height - size.height) / 2, size.width, size.height));
    };
    noticeTextLabel_->sizeToFit();
    middle(*noticeTextLabel_, noticeTextLabel_->frame().size, 20);
    // A missing image counts as zero size, so the arrow's place collapses to the 15-point margin.
    const CGSize arrow = arrowView_->image() ? arrowView_->image()->size() : CGSizeZero;
    const CGFloat arrowX = b.width - 15 - arrow.width;
    middle(*arrowView_, arrow, arrowX);
    const CGSize icon = iconView_->image() ? iconView_->image()->size() : CGSizeZero;
    // Icon and prompt end at the same right edge, as one of them is hidden. With a width of 300
    // and an arrow 8 wide, arrowX is 277 and both end at 267.
    middle(*iconView_, icon, arrowX - 10 - icon.width);
    recordTextLabel_->sizeToFit();
    const CGSize text = recordTextLabel_->frame().size;
    middle(*recordTextLabel_, text, arrowX - 10 - text.width);
}

void KLVoiceMsgButton::setVoiceData(std::optional<NSData> data) {
    voiceData_ = std::move(data);
    refresh();
}

void KLVoiceMsgButton::setURL(std::optional<std::string> url) {
    url_ = std::move(url);
    refresh();
}

void KLVoiceMsgButton::refresh() {
    // An empty address counts as no note, while data counts as a note whenever it is set.
    const bool holdsNote = voiceData_.has_value() || (url_ && !url_->empty());
    recordTextLabel_->setHidden(holdsNote);
    iconView_->setHidden(!holdsNote);
}
