/*
 * Turns one notice record and the screen width into the frames of its cell. setSysBMsg clears the
 * old frames, rewrites the record's time, then measures each text with textSize and stacks the
 * results downwards, so later frames rest on earlier ones and the row height comes last.
 */
#include "chat/notices/SysBMsgEntity.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/view/UIScreen.h"

KL_MODEL_DEFINE(SysBMsgEntity, KL_FIELD(_id), KL_FIELD(msg_type), KL_FIELD(title), KL_FIELD(text), KL_FIELD(url),
                KL_FIELD(image_url), KL_FIELD(media_info), KL_FIELD(create_time))
KELO_CLASS(SysBMsgFrame) {}

namespace SysBMsgLayout {

CGSize textSize(const std::string& text, CGFloat fontSize, CGFloat width, NSLineBreakMode mode) {
    auto paragraph = alloc<NSMutableParagraphStyle>();
    paragraph->setLineBreakMode(mode);
    // The height 1e6 is in effect no limit, so only the width wraps the text; without the line
    // fragment option it would be measured as a single line.
    const CGRect rect = NSStringDrawing::boundingRectWithSize(
        text, CGSizeMake(width, 1e6), NSStringDrawingUsesLineFragmentOrigin,
        ValueDictionary{{NSFontAttributeName, Value(UIFont::systemFontOfSize(fontSize))},
                        {NSParagraphStyleAttributeName, Value(paragraph)}});
    return rect.size;
}

}  // namespace SysBMsgLayout

void SysBMsgFrame::setSysBMsg(const SysBMsgEntityRef& message) {
    sysBMsg_ = message;
    headerViewHeight_ = 0;
    // Cleared before the null check: no record gives a row of zero height, and frames the chosen
    // kind of notice doesn't set stay zero.
    for (CGRect* rect : {&headTimeLabFrame_, &bgViewFrame_, &imageFrame_, &titleBgViewFrame_, &titleFrame_, &textFrame_,
                         &cellFrame_, &iconFrame_, &lineFrame_, &detailBtnFrame_})
        *rect = CGRectZero;
    if (!message) return;
    // The raw time is lost here, so a record is to be taken once: its display text has at most 11
    // characters and would come back empty.
    message->create_time = ApplicationUtils::getTimeFreestyleWithString(message->create_time).value_or("");
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat t = message->create_time.empty()
                          ? 0
                          : SysBMsgLayout::textSize(message->create_time, 12, w - 20, NSLineBreakByWordWrapping).height;
    // 20 above the time and 10 below; 30 remain without one.
    headerViewHeight_ = t + 30;
    const CGFloat h = headerViewHeight_;
    headTimeLabFrame_ = CGRectMake(0, 20, w, t);
    if (message->isImageNotice()) {
        imageFrame_ = CGRectMake(10, 10, w - 40, (w - 20) * 0.4);
        // Placed within the picture: at w 320 that is 120 high, so the band runs from 84 to 120.
        if (!message->title.empty()) titleBgViewFrame_ = CGRectMake(0, (w - 20) * 0.4 - 36, w - 40, 36);
        const CGSize title = message->title.empty() ? CGSizeZero
                                                    : SysBMsgLayout::textSize(message->title, 16, w - 50, NSLineBreakByWordWrapping);
        // Half the spare height serves as left margin too: a title 20 high sits at (8, 8).
        titleFrame_ = CGRectMake((36 - title.height) / 2, (36 - title.height) / 2, title.width, title.height);
        const CGSize text = SysBMsgLayout::textSize(message->text, 14, w - 40, NSLineBreakByCharWrapping);
        textFrame_ = CGRectMake(10, CGRectGetMaxY(imageFrame_) + 10, text.width, text.height);
        bgViewFrame_ = CGRectMake(10, h, w - 20, CGRectGetMaxY(textFrame_) + 10);
    } else {
        iconFrame_ = CGRectMake(10, h, 40, 40);
        const CGFloat th = SysBMsgLayout::textSize(message->text, 16, w - 109, NSLineBreakByWordWrapping).height;
        textFrame_ = CGRectMake(14, 8, w - 109, th);
        // 14 + (w − 109) + 8: the text with its side margins.
        const CGFloat bubble = w - 87;
        if (!message->url.empty()) {
            lineFrame_ = CGRectMake(5, CGRectGetMaxY(textFrame_) + 8, bubble - 5, 0.6);
            detailBtnFrame_ = CGRectMake(0, CGRectGetMaxY(lineFrame_), bubble, 35);
            // Text 20 high: line at 36, button 36.6 to 71.6, bubble 72.6.
            bgViewFrame_ = CGRectMake(CGRectGetMaxX(iconFrame_) + 10, h, bubble, CGRectGetMaxY(detailBtnFrame_) + 1);
        } else {
            bgViewFrame_ = CGRectMake(CGRectGetMaxX(iconFrame_) + 10, h, bubble, th + 16);
        }
    }
    cellFrame_ = CGRectMake(0, 0, w, CGRectGetMaxY(bgViewFrame_));
}
