#pragma once
// A button of the segmented page controller that can show a red dot 3 points right of its
// title, centred on the title vertically.

#include <memory>

#include "platform/uikit/controls/UIButton.h"

class KLSegmentBtn : public UIButton {
public:
    void setRedPot(bool redPot);
    bool haveRedPot() const { return redPot_; }
    // The dot, made (and added) on first use.
    std::shared_ptr<UIImageView> redPtoImg();
    void setRedPtoImg(const std::shared_ptr<UIImageView>& view) { redPtoImg_ = view; }

private:
    bool redPot_ = false;
    std::weak_ptr<UIImageView> redPtoImg_;
};
