/*
 * Lays out a bar of three equal buttons with hairlines between them and along the bottom, then
 * restyles the answer button from the review it is given. initWithFrame creates the buttons, so it
 * has to run before setJudgement can show anything. No tap handlers are attached here; the buttons
 * are public for the owner to use.
 */
#include "ratings/KLCommentsSocialActionView.h"

#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "ratings/KLReviewItem.h"
#include "ui/KLPalette.h"

namespace {

UIColorRef actionTitleColour() { return KLPalette::rgb(132, 132, 132); }

std::shared_ptr<UIButton> actionButton(const CGRect& frame, const char* title, const char* image) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(actionTitleColour(), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    // The opposite insets move the image 2 points left and the title 2 points right. This opens a
    // 4 point gap between them, and the pair stays centred because each pair of insets sums to
    // zero.
    button->setImageEdgeInsets(UIEdgeInsetsMake(0, -2, 0, 2));
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 2, 0, -2));
    return button;
}

UIViewRef actionLine(const CGRect& frame) {
    auto line = alloc<UIView>();
    line->initWithFrame(frame);
    line->setBackgroundColor(KLPalette::separator());
    return line;
}

}  // namespace

void KLCommentsSocialActionView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    // Frames are computed once from the initial size: a bar 375 wide gets buttons of 125 and
    // dividers at x 125 and 250.
    const CGFloat third = frame.size.width / 3;
    const CGFloat height = frame.size.height;
    shareBtn = actionButton(CGRectMake(0, 0, third, height), "分享", "icon_comment_share");
    goJudgeBtn = actionButton(CGRectMake(third, 0, third, height), "去评价", "icon_comment_evaluate");
    feedbackBtn = actionButton(CGRectMake(2 * third, 0, third, height), "回复", "icon_comment");
    for (const auto& button : {shareBtn, goJudgeBtn, feedbackBtn}) addSubview(button);
    addSubview(actionLine(CGRectMake(third, (height - 17) / 2, 0.5, 17)));
    addSubview(actionLine(CGRectMake(2 * third, (height - 17) / 2, 0.5, 17)));
    addSubview(actionLine(CGRectMake(0, height - 0.5, frame.size.width, 0.5)));
}

// Before the buttons exist the judgement is only stored, and a later initWithFrame does not apply
// it.
void KLCommentsSocialActionView::setJudgement(const Json& judgement) {
    judgement_ = judgement;
    if (!feedbackBtn) return;
    auto show = [this](const char* title, const UIColorRef& colour, const char* image) {
        feedbackBtn->setTitle(title, UIControlStateNormal);
        feedbackBtn->setTitleColor(colour, UIControlStateNormal);
        feedbackBtn->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    };
    // The plain look is set first so that a bar given another review loses its old state. The
    // answered test comes last because a later call overwrites an earlier one.
    show("回复", actionTitleColour(), "icon_comment");
    if (KLReviewItem::isClosed(judgement)) show("回复超时", KLPalette::separator(), "icon_comment_gray");
    if (KLReviewItem::isAnswered(judgement)) show("已回复", KLPalette::separator(), "icon_comment_gray");
}
