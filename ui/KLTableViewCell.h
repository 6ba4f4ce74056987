#pragma once
// The base table cell of the app: a 0.5-point separator along its bottom edge (and, when
// asked, along its top edge) in grey 236 or the line colour, no selection look, and an
// optional grey 231 highlight while a finger is on it. Every way of making a cell (in code
// with a style, with a frame, from a nib) gets the bottom line exactly once.

#include <memory>
#include <string>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/table/UITableViewCell.h"

class KLTableViewCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void initWithFrame(const CGRect& frame) override;
    void awakeFromNib() override;

    bool hasTopLine() const { return hasTopLine_; }
    // YES makes the top line once; NO removes it.
    void setHasTopLine(bool hasTopLine);
    bool hasHighlighted() const { return hasHighlighted_; }
    void setHasHighlighted(bool hasHighlighted) { hasHighlighted_ = hasHighlighted; }
    // nullptr: grey 236.
    const UIColorRef& lineColor() const { return lineColor_; }
    // Recolours the lines there are; lines made later take it too.
    void setLineColor(const UIColorRef& color);

    // Grey 231 while highlighted when hasHighlighted, white otherwise; the change is not passed
    // on, so subviews keep their normal looks.
    void setHighlighted(bool highlighted, bool animated) override;

    const UIViewRef& bottomLine() const { return bottomLine_; }
    const UIViewRef& topLine() const { return topLine_; }

protected:
    // Makes the bottom line unless there is one, and turns the selection look off.
    void initLines();

private:
    UIViewRef makeLine(bool atTop);
    UIColorRef currentLineColor() const;

    UIViewRef bottomLine_;
    UIViewRef topLine_;
    UIColorRef lineColor_;
    bool hasTopLine_ = false;
    bool hasHighlighted_ = false;
};
