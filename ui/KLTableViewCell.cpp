/*
 * Draws the cell's separators as thin subviews held to its edges by constraints. The three ways of
 * loading meet in initLines, while setHasTopLine adds or drops the upper line later. Both new and
 * existing lines get their colour from currentLineColor, so they stay alike.
 */
#include "ui/KLTableViewCell.h"

#include "platform/uikit/layout/ConstraintBuilder.h"

namespace {

constexpr CGFloat kKLTableViewCellLineHeight = 0.5;

}  // namespace

void KLTableViewCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    initLines();
}

void KLTableViewCell::initWithFrame(const CGRect& frame) {
    UITableViewCell::initWithFrame(frame);
    initLines();
}

void KLTableViewCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    initLines();
}

UIColorRef KLTableViewCell::currentLineColor() const {
    return lineColor_ ? lineColor_ : UIColor::colorWithRed(236.0 / 255, 236.0 / 255, 236.0 / 255, 1);
}

UIViewRef KLTableViewCell::makeLine(bool atTop) {
    auto line = alloc<UIView>();
    line->init();
    line->setBackgroundColor(currentLineColor());
    // Added to the cell rather than its content view, so the line spans the full width. This comes
    // before the constraints, which need both views in one hierarchy.
    addSubview(line);
    auto cell = self<UIView>();
    cb::make(line, [&](cb::Maker& m) {
        if (atTop) {
            m.top().equalTo(cell);
        } else {
            m.bottom().equalTo(cell);
        }
        m.leading().trailing().equalTo(cell);
        m.height().equalTo(kKLTableViewCellLineHeight);
    });
    return line;
}

void KLTableViewCell::initLines() {
    // The check allows more than one loading method to run on the same cell.
    if (!bottomLine_) bottomLine_ = makeLine(false);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

void KLTableViewCell::setHasTopLine(bool hasTopLine) {
    hasTopLine_ = hasTopLine;
    if (hasTopLine) {
        if (topLine_) return;
        topLine_ = makeLine(true);
        setNeedsUpdateConstraints();
        return;
    }
    if (topLine_) {
        // Takes the line out only if it is still in this cell; dropping the reference lets a later
        // call make a new one.
        if (topLine_->superview().get() == this) topLine_->removeFromSuperview();
        topLine_.reset();
    }
}

void KLTableViewCell::setLineColor(const UIColorRef& color) {
    lineColor_ = color;
    if (bottomLine_) bottomLine_->setBackgroundColor(currentLineColor());
    if (topLine_) topLine_->setBackgroundColor(currentLineColor());
}

// Each call without a highlight paints the cell white, replacing any other background.
void KLTableViewCell::setHighlighted(bool highlighted, bool) {
    if (hasHighlighted_ && highlighted) {
        setBackgroundColor(UIColor::colorWithRed(231.0 / 255, 231.0 / 255, 231.0 / 255, 1));
    } else {
        setBackgroundColor(UIColor::whiteColor());
    }
}
