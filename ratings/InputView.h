#pragma once
// The own-text row of the complaint form: a tick box and, while ticked, a text area of up to
// 500 characters with its length. initWithWidth makes it 50 high; ticking grows it to 160 in
// 0.3 s, unticking shrinks it back (the area's background goes when the shrinking ends). The
// owning screen adds its own target to showBtn to follow the new height.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class UITextView;

class InputView : public UIView {
public:
    static constexpr CGFloat kClosedHeight = 50;
    static constexpr CGFloat kOpenHeight = 160;

    void initWithWidth(CGFloat width);
    // The row's button: flips the tick and opens or closes the text area.
    void showClicked(const id& sender);
    bool isTicked() const;

    std::shared_ptr<UIButton> showIconBtn;
    std::shared_ptr<UIButton> showBtn;
    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UILabel> holdText;
    std::shared_ptr<UITextView> editView;
    std::shared_ptr<UILabel> textNum;
    std::shared_ptr<UILabel> textNumMax;
    UIViewRef inputBackView;
    UIViewRef lines;
};
