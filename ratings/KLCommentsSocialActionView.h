#pragma once
// The action bar under a review about the current user: "分享", "去评价" and "回复" side by
// side, each a third of the bar. The answer button tells the review's answer state: "回复超时"
// once the review is closed, "已回复" once it was answered (that wins), else "回复"; it stays
// enabled in every state, the owning screen decides what a tap does.

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "platform/uikit/controls/UIButton.h"

class KLCommentsSocialActionView : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    void setJudgement(const Json& judgement);
    const Json& judgement() const { return judgement_; }

    std::shared_ptr<UIButton> shareBtn;
    std::shared_ptr<UIButton> goJudgeBtn;
    std::shared_ptr<UIButton> feedbackBtn;

private:
    Json judgement_ = Json::object();
};
