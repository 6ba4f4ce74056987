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

    // Held strongly, as the cell's owner hands it over.
    const std::shared_ptr<KLTapableCellDelegate>& tapDelegate() const { return tapDelegate_; }
    void setTapDelegate(std::shared_ptr<KLTapableCellDelegate> delegate) { tapDelegate_ = std::move(delegate); }

private:
    std::shared_ptr<KLTapableCellDelegate> tapDelegate_;
};
