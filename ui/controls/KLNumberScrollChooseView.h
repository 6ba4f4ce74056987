#pragma once
// A horizontal strip of whole numbers from a minimum to a maximum, swiped sideways: the number
// nearest the middle snaps into the middle and is drawn larger (KLNumberScrollLineLayout of the
// booking forms). Each number is a KLNumberScrollCellCollectionViewCell in the accent orange; a
// tap on one changes nothing. A maximum below the minimum shows no numbers; a range too large
// to count is capped at the largest count.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/uikit/collection/UICollectionView.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/view/UIView.h"

class UILabel;
class KLNumberScrollCellCollectionViewCell;

class KLNumberScrollChooseView : public UIView, public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "number_cell";

    void initWithFrameMinNumberMaxNumber(const CGRect& frame, std::uint64_t minNumber, std::uint64_t maxNumber);

    std::uint64_t minNumber() const { return minNumber_; }
    void setMinNumber(std::uint64_t number) { minNumber_ = number; }
    std::uint64_t maxNumber() const { return maxNumber_; }
    void setMaxNumber(std::uint64_t number) { maxNumber_ = number; }
    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }

    std::optional<NSInteger> numberOfSectionsInCollectionView(const UICollectionViewRef& view) override;
    NSInteger collectionViewNumberOfItemsInSection(const UICollectionViewRef& view, NSInteger section) override;
    UICollectionViewCellRef collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view,
                                                                 const NSIndexPath& indexPath) override;
    void scrollViewDidScroll(const std::shared_ptr<UIScrollView>&) override {}

private:
    std::uint64_t minNumber_ = 0;
    std::uint64_t maxNumber_ = 0;
    std::shared_ptr<UICollectionView> collectionView_;
};

class KLNumberScrollCellCollectionViewCell : public UICollectionViewCell {
public:
    using TapBlock = std::function<void(const std::shared_ptr<KLNumberScrollCellCollectionViewCell>& cell)>;

    void initWithFrame(const CGRect& frame) override;
    // Shows the number in decimal digits.
    void configCell(std::uint64_t number);
    // The tap recogniser's action: the tap block with the cell, when there is one.
    void tapHandler();

    std::uint64_t number() const { return number_; }
    double fontSize() const { return fontSize_; }
    // The label's current font at this size.
    void setFontSize(double size);
    const TapBlock& tapBlock() const { return tapBlock_; }
    void setTapBlock(TapBlock block) { tapBlock_ = std::move(block); }
    const std::shared_ptr<UILabel>& numberLabel() const { return numberLabel_; }

private:
    std::uint64_t number_ = 0;
    double fontSize_ = 20;
    TapBlock tapBlock_;
    std::shared_ptr<UILabel> numberLabel_;
};
