#pragma once
// The layout of one feedback in the history "我的问题": the user's text and its time, a line,
// the service's icon, name ("小可洛"), answer time and answer, in a white bubble. Setting the
// record rewrites its times for display ("yyyy年M月d日 HH:mm" sent, "yyyy-MM-dd HH:mm"
// answered) and an empty answer to "(稍后回复您，请耐心等候)", in the record itself.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"

class FeedBackV3Entity;

class FeedBackFrameModel : public NSObject {
public:
    static constexpr const char* kPendingAnswer = "(稍后回复您，请耐心等候)";

    const std::shared_ptr<FeedBackV3Entity>& feedBackMsg() const { return feedBackMsg_; }
    void setFeedBackMsg(const std::shared_ptr<FeedBackV3Entity>& message);

    const std::string& sysName() const { return sysName_; }
    CGRect userTextFrame() const { return userTextFrame_; }
    CGRect userTextTimeFrame() const { return userTextTimeFrame_; }
    CGRect linesFrame() const { return linesFrame_; }
    CGRect sysIconFrame() const { return sysIconFrame_; }
    CGRect sysNameFrame() const { return sysNameFrame_; }
    CGRect sysSolveTimeFrame() const { return sysSolveTimeFrame_; }
    CGRect sysAnswerFrame() const { return sysAnswerFrame_; }
    CGRect backgroundImgFrame() const { return backgroundImgFrame_; }
    double cellHeight() const { return cellHeight_; }

private:
    std::shared_ptr<FeedBackV3Entity> feedBackMsg_;
    std::string sysName_;
    CGRect userTextFrame_{};
    CGRect userTextTimeFrame_{};
    CGRect linesFrame_{};
    CGRect sysIconFrame_{};
    CGRect sysNameFrame_{};
    CGRect sysSolveTimeFrame_{};
    CGRect sysAnswerFrame_{};
    CGRect backgroundImgFrame_{};
    double cellHeight_ = 0;
};
