#pragma once
// An image view that opens the pop-up viewer when tapped: the picture of imageUrl grows out of
// the view (from a circle when roundedCornerFrom is on) and shrinks back into it.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"

class KLImageViewForCheck : public UIImageView {
public:
    void initWithFrame(const CGRect& frame) override;
    void awakeFromNib() override;
    ~KLImageViewForCheck() override;

    const std::string& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::string url) { imageUrl_ = std::move(url); }
    bool isRoundedCornerFrom() const { return roundedCornerFrom_; }
    void setRoundedCornerFrom(bool on) { roundedCornerFrom_ = on; }
    std::function<void()> showBlock;
    std::function<void()> dismissBlock;

    void tapped();
    const std::shared_ptr<UITapGestureRecognizer>& tapRecognizer() const { return tap_; }

private:
    void setup();

    std::string imageUrl_;
    bool roundedCornerFrom_ = false;
    std::shared_ptr<UITapGestureRecognizer> tap_;
};
