/*
 * Turns one feedback record into the texts and frames a history row needs. Setting the record
 * first rewrites its times, then measures each text and stacks the frames downwards, each one
 * starting from the bottom of an earlier one. The order matters, since a text has to have its
 * final wording before it is measured. The bubble's height comes last, from whatever reaches
 * lowest.
 */
#include "profile/service/FeedBackFrameModel.h"

#include <algorithm>

#include "core/model/FeedBackV3Entity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/NSDate+Stringfied.h"

KELO_CLASS(FeedBackFrameModel) {}

namespace {

// The bounding size of the text in the system font of that size within the width.
CGSize feedbackTextSize(const std::string& text, CGFloat fontSize, CGFloat width) {
    // An empty text gets no size at all, as with the answer time of a feedback still open.
    if (text.empty()) return CGSizeZero;
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(fontSize)));
    // The height of 1e6 is in effect no limit, so only the width makes the text wrap.
    return NSStringDrawing::boundingRectWithSize(text, CGSizeMake(width, 1e6), NSStringDrawingUsesLineFragmentOrigin, attributes).size;
}

}  // namespace

// A null record is stored, but the frames and height of the previous one stay.
void FeedBackFrameModel::setFeedBackMsg(const std::shared_ptr<FeedBackV3Entity>& message) {
    feedBackMsg_ = message;
    if (!message) return;
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width - 20;
    const CGFloat l = w - 30;

    message->feedbacktime = ApplicationUtils::formatBasicTime(message->feedbacktime, "yyyy年M月d日 HH:mm");
    // A time that does not parse, such as the empty one of an open feedback, is left as it is.
    if (auto solved = NSDate_Stringfied::dateFromStringWithFormatter(message->solvedtime, "yyyyMMddHHmmss")) {
        message->solvedtime = NSDate_Stringfied::stringWithFormatter(*solved, "yyyy-MM-dd HH:mm");
    }

    const CGSize textSize = feedbackTextSize(message->content, 15, l);
    userTextFrame_ = CGRectMake(15, 15, textSize.width, textSize.height);
    const CGSize timeSize = feedbackTextSize(message->feedbacktime, 12, l);
    userTextTimeFrame_ = CGRectMake(15, CGRectGetMaxY(userTextFrame_) + 5, timeSize.width, timeSize.height);
    linesFrame_ = CGRectMake(10, CGRectGetMaxY(userTextTimeFrame_) + 15, w - 20, 0.5);
    sysIconFrame_ = CGRectMake(10, CGRectGetMaxY(linesFrame_) + 15, 40, 40);
    sysName_ = "小可洛";
    const CGSize nameSize = feedbackTextSize(sysName_, 12, l);
    sysNameFrame_ = CGRectMake(CGRectGetMaxX(sysIconFrame_) + 10, sysIconFrame_.origin.y, nameSize.width, nameSize.height);
    // Must come before the answer is measured, or the frame would be sized for an empty text.
    if (message->response.empty()) message->response = kPendingAnswer;
    const CGSize solvedSize = feedbackTextSize(message->solvedtime, 12, l);
    // Right-aligned: the measured width is taken off so that the text ends 10 points before the
    // bubble's edge.
    sysSolveTimeFrame_ = CGRectMake(w - solvedSize.width - 10, sysIconFrame_.origin.y, solvedSize.width, solvedSize.height);
    // The answer starts at x = 60 (10 + 40 + 10, past the icon), so a width of w - 80 leaves 20
    // points on the right.
    const CGSize answerSize = feedbackTextSize(message->response, 15, w - 80);
    sysAnswerFrame_ = CGRectMake(sysNameFrame_.origin.x, CGRectGetMaxY(sysNameFrame_) + 5, answerSize.width, answerSize.height);
    // A short answer may end above the icon's bottom, so the lower of the two counts. With the
    // icon ending at 140, an answer ending at 130 gives 155 and one ending at 200 gives 215.
    const CGFloat bottom = std::max(CGRectGetMaxY(sysIconFrame_), CGRectGetMaxY(sysAnswerFrame_)) + 15;
    backgroundImgFrame_ = CGRectMake(10, 0, w, bottom);
    cellHeight_ = CGRectGetMaxY(backgroundImgFrame_);
}
