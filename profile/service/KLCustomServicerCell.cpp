/*
 * Builds the views of a feedback row once and refills them from a frame model at each use. The
 * views sit inside a background image, whose size comes from the same model. A cell is first taken
 * from the table's reuse queue or created, and then given its model, which sets texts and frames
 * together. No layout is computed here, so the model must have its record set before it is handed
 * over.
 */
#include "profile/service/KLCustomServicerCell.h"

#include "core/model/FeedBackV3Entity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "profile/service/FeedBackFrameModel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLCustomServicerCell) {}

namespace {
// With lines set, the label gets a line count of 0, which in UIKit means no limit. The user's text
// and the answer need it to wrap as measured; names and times stay on one line.
std::shared_ptr<UILabel> servicerLabel(CGFloat fontSize, const UIColorRef& colour, bool lines) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(colour);
    if (lines) label->setNumberOfLines(0);
    return label;
}
}  // namespace

std::shared_ptr<KLCustomServicerCell> KLCustomServicerCell::dequeueReusableCellWithTable(const UITableViewRef& table) {
    // Without a table, with an empty queue or with a queued cell of another class the result is
    // null, and a new cell is made below.
    auto cell = std::dynamic_pointer_cast<KLCustomServicerCell>(table ? table->dequeueReusableCellWithIdentifier(kReuseIdentifier) : nullptr);
    if (!cell) {
        cell = alloc<KLCustomServicerCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kReuseIdentifier);
    }
    return cell;
}

// Runs once for each new cell, not at reuse, so only what is the same for every record belongs
// here.
void KLCustomServicerCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    contentView()->setBackgroundColor(KLPalette::rgb(245, 245, 245));
    bgImagView_ = alloc<UIImageView>();
    // The cap insets keep the corners of the image unstretched while its middle grows with the
    // bubble. A missing image gives null and a bubble without a picture.
    bgImagView_->initWithImage(UIImage::imageNamed("bj_white") ? UIImage::imageNamed("bj_white")->resizableImageWithCapInsets(UIEdgeInsets{10, 10, 10, 11})
                                                               : nullptr);
    // A UIImageView ignores touches by default, and so do the views inside it.
    bgImagView_->setUserInteractionEnabled(true);
    contentView()->addSubview(bgImagView_);
    const auto dark = KLPalette::rgb(61, 61, 61);
    const auto grey = KLPalette::rgb(153, 153, 153);
    userText_ = servicerLabel(15, dark, true);
    userTextTime_ = servicerLabel(12, grey, false);
    lineView_ = alloc<UIView>();
    lineView_->initWithFrame(CGRectZero);
    lineView_->setBackgroundColor(KLPalette::rgb(236, 236, 236));
    systemIcon_ = alloc<UIImageView>();
    systemIcon_->initWithImage(UIImage::imageNamed("customservice"));
    // Without clipping, the corner radius set later would not round the picture.
    systemIcon_->setClipsToBounds(true);
    systemNameLab_ = servicerLabel(12, grey, false);
    answerTime_ = servicerLabel(12, grey, false);
    answerLab_ = servicerLabel(15, dark, true);
    // The views go into the bubble and not the content view, because the model's frames count from
    // the bubble's corner.
    for (const UIViewRef& view : std::initializer_list<UIViewRef>{userText_, userTextTime_, lineView_, systemIcon_, systemNameLab_, answerTime_, answerLab_}) {
        bgImagView_->addSubview(view);
    }
}

void KLCustomServicerCell::setFeedbackMsgF(const std::shared_ptr<FeedBackFrameModel>& model) {
    feedbackMsgF_ = model;
    // Without a model or record the views keep their former texts and frames, although the stored
    // model has already changed.
    if (!model || !model->feedBackMsg()) return;
    const auto& message = model->feedBackMsg();
    bgImagView_->setFrame(model->backgroundImgFrame());
    userText_->setText(message->content);
    userText_->setFrame(model->userTextFrame());
    userTextTime_->setText(message->feedbacktime);
    userTextTime_->setFrame(model->userTextTimeFrame());
    lineView_->setFrame(model->linesFrame());
    systemIcon_->setFrame(model->sysIconFrame());
    // Half the width turns the square icon into a circle: 40 gives 20.
    systemIcon_->layer()->setCornerRadius(model->sysIconFrame().size.width / 2);
    systemNameLab_->setText(model->sysName());
    systemNameLab_->setFrame(model->sysNameFrame());
    answerTime_->setText(message->solvedtime);
    answerTime_->setFrame(model->sysSolveTimeFrame());
    answerLab_->setText(message->response);
    answerLab_->setFrame(model->sysAnswerFrame());
}
