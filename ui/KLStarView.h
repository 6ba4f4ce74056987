#pragma once
// Star rating controls. Yellow stars ("b27_icon_star_yellow") over grey ones
// ("b27_icon_star_gray"), a fraction of a star showing as a partly filled star.
//
// KLStarView: a row of maxNumber stars showing a value from 0 to maxNumber; when editable, a
// touch or a slide sets the value to the whole star under the finger. Every value set sends
// the value-changed event. The control takes the size of its stars.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UIControl.h"

// An image view that shows only a leading part of its image: the part of the width given by
// the mask value (0 nothing, 0.5 the left half, 1 or more all of it).
class UIMaskedImageView : public UIImageView {
public:
    void setMaskValue(double value);
    double maskValue() const { return maskValue_; }
    // The mask layer, made (black, as the layer's mask) on first use.
    const std::shared_ptr<CALayer>& maskLayer();

private:
    std::shared_ptr<CALayer> maskLayer_;
    double maskValue_ = 1;
};

class KLStarView : public UIControl {
public:
    void initWithFrame(const CGRect& frame) override;

    std::int32_t maxNumber() const { return maxNumber_; }
    // Rebuilds the stars and sizes the control to them.
    void setMaxNumber(std::int32_t maxNumber);
    double number() const { return number_; }
    // Clamped to 0...maxNumber; sends the value-changed event.
    void setNumber(double number);
    bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    double padding() const { return padding_; }
    void setPadding(double padding) { padding_ = padding; }
    CGSize resize() const { return resize_; }
    // Each star's size; the gap becomes a sixth of the width, rounded down.
    void setResize(CGSize size);

    const std::vector<std::shared_ptr<UIImageView>>& starImages() const { return starImages_; }
    const std::vector<std::shared_ptr<UIMaskedImageView>>& starMaskImages() const { return starMaskImages_; }

    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;

private:
    void touchAt(const UITouchSet& touches);
    CGFloat starWidth() const;

    std::int32_t maxNumber_ = 0;
    double number_ = 0;
    bool editable_ = false;
    double padding_ = 5;
    CGSize resize_{};
    std::vector<std::shared_ptr<UIImageView>> starImages_;
    std::vector<std::shared_ptr<UIMaskedImageView>> starMaskImages_;
};
