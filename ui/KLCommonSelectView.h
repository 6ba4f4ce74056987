#pragma once
// A tappable form row: an icon in a 60-point column at the left, a text (grey 51) or a
// placeholder (grey 179), and a small arrow 15 points from the right edge. A tap flashes the
// row (a black veil up to alpha 0.1 in 0.4 s and back in 0.4 s) and calls the selected block.

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;
class KLCommonSelectView;

class KLCommonSelectView : public UIView {
public:
    using SelectedBlock = std::function<void(const std::shared_ptr<KLCommonSelectView>& view)>;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    UIImageRef leftIcon() const;
    void setLeftIcon(const UIImageRef& image);
    // What the label shows, a placeholder included.
    std::string text() const;
    void setText(const std::string& text);
    void setPlaceHolder(const std::string& placeHolder);
    const SelectedBlock& selected() const { return selected_; }
    void setSelected(SelectedBlock block) { selected_ = std::move(block); }

    // The background button's action.
    void p_touched();

    const std::shared_ptr<UIButton>& backgroundButton() const { return backgroundButton_; }
    const std::shared_ptr<UILabel>& textShowLabel() const { return textShowLabel_; }
    const std::shared_ptr<UIImageView>& rightIconHolder() const { return rightIconHolder_; }
    const UIViewRef& mask() const { return mask_; }

private:
    void p_commonInit();

    std::shared_ptr<UIButton> backgroundButton_;
    UIViewRef leftIconHolder_;
    std::shared_ptr<UIImageView> leftIconView_;
    std::shared_ptr<UILabel> textShowLabel_;
    std::shared_ptr<UIImageView> rightIconHolder_;
    UIViewRef mask_;
    SelectedBlock selected_;
};
