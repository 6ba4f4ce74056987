/*
 * Lays out the refresh header once, then changes its text and picture as the list reports new
 * states. The parameters decide which labels exist: style 0 has the status text, style 1 adds the
 * time line, and another style has the picture alone. Initialisation must come before the first
 * state change, which uses the picture without a check. Entering state 2 also records the refresh
 * time, which a later header with the same time key reads back from user defaults.
 */
#include "ui/RefreshView.h"

#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/NSDate.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/NSDate+Stringfied.h"

namespace {

constexpr const char* kRefreshViewTimeFormat = "最新刷新：yyyy-MM-dd HH:mm";

std::shared_ptr<UILabel> refreshViewLabel(const CGRect& frame, const UIFontRef& font) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(font);
    // Grey text with a clear shadow, so the offset set below shows nothing. The flexible width
    // lets the label grow with the header.
    label->setTextColor(UIColor::colorWithRed(179.0 / 255, 179.0 / 255, 179.0 / 255, 1));
    label->setShadowColor(UIColor::clearColor());
    label->setShadowOffset(CGSizeMake(0, 1));
    label->setBackgroundColor(UIColor::clearColor());
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return label;
}

std::vector<UIImageRef> refreshViewFrames() {
    std::vector<UIImageRef> frames;
    for (int i = 1; i <= 5; ++i) frames.push_back(UIImage::imageNamed("refresh_image_" + std::to_string(i)));
    return frames;
}

}  // namespace

void RefreshView::initWithFrameAndParams(const CGRect& frame, const std::shared_ptr<RefreshViewParam>& param) {
    initWithFrame(frame);
    param_ = param;
    setBackgroundColor(param && param->bgColor() ? param->bgColor() : UIColor::clearColor());
    const CGFloat w = frame.size.width;
    const CGFloat h = frame.size.height;
    // Centres picture, gap and text as one block of 51 + 10 + 90 = 151 points. A width of 375
    // gives 112, so the text starts at 112 + 61 = 173.
    const CGFloat x0 = (w - 51 - 90 - 10) / 2;
    // No parameters count as style 0, so the style 1 branch can use param without a null check.
    const std::int32_t style = param ? param->style() : 0;
    if (style == 0) {
        tipLabel_ = refreshViewLabel(CGRectMake(x0 + 61, h - 43, 90, 20), UIFont::boldSystemFontOfSize(13));
        addSubview(tipLabel_);
    } else if (style == 1) {
        tipLabel_ = refreshViewLabel(CGRectMake(x0 + 61, h - 40, 90, 20), UIFont::systemFontOfSize(13));
        addSubview(tipLabel_);
        timeLabel_ = refreshViewLabel(CGRectMake(0, h - 30, w, 20), UIFont::systemFontOfSize(12));
        timeLabel_->setTextAlignment(NSTextAlignmentCenter);
        // The text kept from the last refresh wins. Without a key, or with nothing stored, the
        // current time is shown but not saved.
        std::optional<std::string> stored;
        if (param->timeKey()) stored = NSUserDefaults::standardUserDefaults()->stringForKey(*param->timeKey());
        timeLabel_->setText(stored && !stored->empty()
                                ? *stored
                                : NSDate_Stringfied::stringWithFormatter(NSDate::date(), kRefreshViewTimeFormat));
        addSubview(timeLabel_);
    }
    refreshImage_ = alloc<UIImageView>();
    refreshImage_->initWithFrame(CGRectMake(x0, h - 59, 51, 51));
    refreshImage_->setImage(UIImage::imageNamed("refresh_image_1"));
    refreshImage_->setAnimationImages(refreshViewFrames());
    refreshImage_->setAnimationDuration(1.0);
    // 0 repeats until stopped; five frames in one second give each 0.2 s.
    refreshImage_->setAnimationRepeatCount(0);
    addSubview(refreshImage_);
}

void RefreshView::changeRefreshState(long state) {
    switch (state) {
        case 0:
            // The label is missing for styles other than 0 and 1, hence the check. This state
            // leaves the frames as they are.
            if (tipLabel_) tipLabel_->setText("松开立即刷新...");
            break;
        case 1:
            if (tipLabel_) tipLabel_->setText("下拉可以刷新...");
            refreshImage_->stopAnimating();
            break;
        case 2:
            if (tipLabel_) tipLabel_->setText("正在刷新...");
            refreshImage_->startAnimating();
            updateView();
            break;
        default:
            break;
    }
    state_ = state;
}

void RefreshView::updateView() {
    if (!param_ || param_->style() != 1) return;
    // Formatted once, so the stored and the shown text cannot differ by a minute. The prefix is
    // stored with it, and initialisation shows the text unchanged.
    const std::string text = NSDate_Stringfied::stringWithFormatter(NSDate::date(), kRefreshViewTimeFormat);
    if (param_->timeKey()) NSUserDefaults::standardUserDefaults()->setObject(Value(text), *param_->timeKey());
    if (timeLabel_) timeLabel_->setText(text);
}
