#pragma once
// A chip showing one style tag: white centred title on the colour of its dimension (type 1
// salmon, 2 green, 3 cyan, alpha 0.85; any other type keeps the background). setTipNew turns it
// into the small red pill of the profile's "new" badge, which takes no touches.

#include <memory>

#include "platform/uikit/controls/UIButton.h"

class StylishEntity;

class KLStyleTagsBtn : public UIButton {
public:
    void initWithFrame(const CGRect& frame) override;

    const std::shared_ptr<StylishEntity>& model() const { return model_; }
    void setModel(const std::shared_ptr<StylishEntity>& model);
    void setTipNew();
    // A 1 x 1 image of the colour.
    static UIImageRef createImageWithColor(const UIColorRef& color);
    // The chip colour of a dimension; nullptr for any other type.
    static UIColorRef colorOfType(std::int64_t type);

    void setHighlighted(bool highlighted) override;

private:
    std::shared_ptr<StylishEntity> model_;
};
