#pragma once
// A base cell (from its nib "KLTapableCell") that reports taps anywhere on it to a delegate.

#include <memory>

#include "ui/KLTableViewCell.h"

class UITapGestureRecognizer;
class KLTapableCell;

class KLTapableCellDelegate {
public:
    virtual ~KLTapableCellDelegate() = default;
    virtual void tapGesInCell(const std::shared_ptr<UITapGestureRecognizer>& recognizer,
                              const std::shared_ptr<KLTapableCell>& cell) = 0;
};

class KLTapableCell : public KLTableViewCell {
public:
    // The base cell's loading, then a tap recogniser on the cell.
    void awakeFromNib() override;
    // The recogniser's action: tells the delegate, when there is one.
    void tapedOnView(std::shared_ptr<UITapGestureRecognizer> recognizer);

    // Held weakly: the delegate is the screen that owns the table and so the cell.
    std::shared_ptr<KLTapableCellDelegate> tapDelegate() const { return tapDelegate_.lock(); }
    void setTapDelegate(const std::shared_ptr<KLTapableCellDelegate>& delegate) { tapDelegate_ = delegate; }

private:
    std::weak_ptr<KLTapableCellDelegate> tapDelegate_;
};
