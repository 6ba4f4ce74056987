/*
 * Builds the question row once and then refits it for each question it is given. The layout is
 * taken from the cell's current frame, so the cell needs its final size before
 * configCellWithQuestion runs.
 */
#include "profile/service/KLServerChooseTableViewCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLServerChooseTableViewCell) {}

void KLServerChooseTableViewCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    textShowLabel_ = alloc<UILabel>();
    textShowLabel_->initWithFrame(CGRectZero);
    textShowLabel_->setFont(UIFont::systemFontOfSize(15));
    textShowLabel_->setTextColor(KLPalette::rgb(61, 61, 61));
    // Zero means no limit on the number of lines, so a long question wraps instead of being cut.
    textShowLabel_->setNumberOfLines(0);
    contentView()->addSubview(textShowLabel_);
}

void KLServerChooseTableViewCell::configCellWithQuestion(const std::string& question) {
    const CGFloat w = frame().size.width;
    const CGFloat h = frame().size.height;
    textShowLabel_->setText(question);
    // The 15-point insets match the 30 points that questionRowHeight takes off the width and adds
    // to the height.
    textShowLabel_->setFrame(CGRectMake(15, 15, w - 30, h - 30));
    auto line = [this](long tag) {
        UIViewRef view = viewWithTag(tag);
        if (!view) {
            view = alloc<UIView>();
            view->initWithFrame(CGRectZero);
            view->setBackgroundColor(KLPalette::rgb(236, 236, 236));
            view->setTag(tag);
            addSubview(view);
        }
        return view;
    };
    line(kTopLineTag)->setFrame(CGRectMake(15, 0, w - 15, 0.5));
    // Starts at y = h, directly below the cell's own area, whereas the top line lies inside it.
    line(kBottomLineTag)->setFrame(CGRectMake(15, h, w - 15, 0.5));
}
