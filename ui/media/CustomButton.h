#pragma once
// A button that shares its area between image and title by a fraction (the image's share), in
// one of four arrangements: 0 image above title, 1 title above image, 2 image left of title, 3
// title left of image.

#include <cstdint>
#include <memory>

#include "platform/uikit/controls/UIButton.h"

class CustomButton : public UIButton {
public:
    void initWithFrameScaleStatus(const CGRect& frame, float scale, std::int32_t status);
    static std::shared_ptr<CustomButton> buttonWithFrame(const CGRect& frame, float scale, std::int32_t status);

    std::int32_t status() const { return status_; }
    float scale() const { return scale_; }

    // Measured from (0, 0): the content rectangle's own origin is not used.
    CGRect imageRectForContentRect(const CGRect& contentRect) const override;
    CGRect titleRectForContentRect(const CGRect& contentRect) const override;

private:
    std::int32_t status_ = 0;
    float scale_ = 0.5f;
};
