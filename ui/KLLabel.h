#pragma once
// A label with insets around its text: the text is laid out and drawn inside them and its
// fitted size grows by them. A label of several lines wraps at its current width (its bounds
// set the preferred layout width).

#include "platform/uikit/controls/UILabel.h"

class KLLabel : public UILabel {
public:
    const UIEdgeInsets& edgeInsets() const { return edgeInsets_; }
    void setEdgeInsets(const UIEdgeInsets& insets);
    // The lines the text takes at the label's width, in its font.
    long lineCount() const;

    CGRect textRectForBoundsLimitedToNumberOfLines(const CGRect& bounds, long numberOfLines) const override;
    void drawTextInRect(const CGRect& rect) override;
    void setBounds(const CGRect& bounds) override;

private:
    UIEdgeInsets edgeInsets_{};
};
