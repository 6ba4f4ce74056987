#pragma once
// A map page's button style, also the share sheet's channels: the image above the title.

#include "platform/uikit/controls/UIButton.h"

class KLMapNavButton : public UIButton {
public:
    void initWithFrame(const CGRect& frame) override;
    CGRect titleRectForContentRect(const CGRect& contentRect) const override;
    CGRect imageRectForContentRect(const CGRect& contentRect) const override;
};
