#pragma once
// A horizontal strip of numbers that scrolls under a fixed orange ring: the number that comes
// to rest in the ring is the choice (written to the metadata's currentNum), the number nearest
// the ring grows from 18 to 30 points while the strip moves, and numbers below the lowest
// selectable one are grey and cannot be reached.
//
// Geometry, w = a fifth of the view's width at creation: the number at index i is a label at
// x = (i + 2)w, w wide and 40 high, tagged 100 + i; the content is (count + 4)w wide (two empty
// cells at each end) and the number at i sits in the ring at offset i·w. A drag comes to rest
// on the nearest number (a remainder of exactly half a cell goes back); a tap on a number
// scrolls it into the ring, a tap on the empty lead cells or a grey number does nothing.
//
// A currentNum or minNumberCanSelect that is not one of the numbers becomes the first listed
// number not below it (else the last) and is written back to the metadata.

#include <memory>
#include <vector>

#include "booking/KLNumberChooseMetaData.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIView.h"

class UILabel;
class UITapGestureRecognizer;
class KLNumberChooseView;

class KLNumberChooseViewDelegate {
public:
    virtual ~KLNumberChooseViewDelegate() = default;
    virtual void numberChooseViewWillBeginDragging() {}
    virtual void numberChooseViewDidScroll(const std::shared_ptr<KLNumberChooseView>& view) { (void)view; }
    virtual void numberChooseViewDidEndScrolling(const std::shared_ptr<KLNumberChooseView>& view) { (void)view; }
};

class KLNumberChooseView : public UIView, public UIScrollViewDelegate {
public:
    static constexpr CGFloat kLabelHeight = 40;
    static constexpr CGFloat kRingMargin = 18;

    // The frame must be final: the cell width is taken from it once.
    void initWithFrame(const CGRect& frame) override;

    const KLNumberChooseMetaDataRef& metaData() const { return metaData_; }
    // Rebuilds the labels and puts the strip on currentNum (no animation).
    void setMetaData(const KLNumberChooseMetaDataRef& metaData);
    // Keeps the labels, puts the strip on currentNum and applies minNumberCanSelect.
    void updateViewWithMetaData(const KLNumberChooseMetaDataRef& metaData);
    // Greys the numbers below it and stops the strip from being dragged below it.
    void setMinNumCanSelect(std::int64_t number);

    CGFloat minFontSize() const { return minFontSize_; }
    void setMinFontSize(CGFloat size) { minFontSize_ = size; }
    CGFloat maxFontSize() const { return maxFontSize_; }
    void setMaxFontSize(CGFloat size) { maxFontSize_ = size; }
    CGFloat numberViewCellWidth() const { return cellWidth_; }
    const std::vector<std::int64_t>& numberDataArr() const { return numbers_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const UIViewRef& circleView() const { return circleView_; }
    // The label of the number at index i, or nullptr.
    std::shared_ptr<UILabel> labelAtIndex(std::size_t index) const;

    std::shared_ptr<KLNumberChooseViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLNumberChooseViewDelegate>& delegate) { delegate_ = delegate; }

    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;
    void scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;
    void scrollViewDidEndScrollingAnimation(const UIScrollViewRef& scrollView) override;
    // Snaps the strip from offset x to the nearest selectable number.
    void returnToBasicPositionWithDistance(CGFloat x);
    void tapSelfHandler(std::shared_ptr<UITapGestureRecognizer> recognizer);

private:
    void buildUpNumbers();
    // Index of the first number not below `number`, else the last; -1 without numbers.
    long indexForNumber(std::int64_t number) const;
    void moveToCurrentNumber();
    void recolour();

    std::shared_ptr<UIScrollView> scrollView_;
    UIViewRef circleView_;
    CGFloat cellWidth_ = 0;
    KLNumberChooseMetaDataRef metaData_;
    CGFloat minFontSize_ = 18;
    CGFloat maxFontSize_ = 30;
    std::vector<std::int64_t> numbers_;
    std::vector<std::shared_ptr<UILabel>> labels_;
    std::weak_ptr<UILabel> enlarged_;
    std::weak_ptr<KLNumberChooseViewDelegate> delegate_;
};
using KLNumberChooseViewRef = std::shared_ptr<KLNumberChooseView>;
