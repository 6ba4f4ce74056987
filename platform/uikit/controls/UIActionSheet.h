#pragma once
// The older action sheet: a title over a column of buttons that rises from the bottom of the
// screen over a dimmed area.
//
// Buttons are numbered in the order they were made: the destructive button first (red), then
// the other buttons, then the cancel button (bold, in a group of its own below the rest);
// buttons added later follow. Tapping a button tells the delegate
// actionSheetClickedButtonAtIndex, then dismisses the sheet with that index. Dismissing (a
// tap, or dismissWithClickedButtonIndex in code, which does not count as a click) tells the
// delegate it will dismiss, takes the sheet away (sliding down over kAnimationDuration when
// animated) and then tells it that it did. A tap on the dimmed area does nothing.
//
// showInView puts the dimmed area over the whole window of the view (over the view itself
// when it is in no window), with the sheet at its bottom: the dimmed area is the sheet's
// superview.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"

class UIActionSheet;
class UIButton;
class UILabel;

class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& sheet, long buttonIndex) {
        (void)sheet;
        (void)buttonIndex;
    }
    virtual void willPresentActionSheet(const std::shared_ptr<UIActionSheet>& sheet) { (void)sheet; }
    virtual void didPresentActionSheet(const std::shared_ptr<UIActionSheet>& sheet) { (void)sheet; }
    virtual void actionSheetWillDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>& sheet, long buttonIndex) {
        (void)sheet;
        (void)buttonIndex;
    }
    virtual void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>& sheet, long buttonIndex) {
        (void)sheet;
        (void)buttonIndex;
    }
};

class UIActionSheet : public UIView {
public:
    static constexpr double kAnimationDuration = 0.3;
    static constexpr CGFloat kMargin = 8;
    static constexpr CGFloat kRowHeight = 44;

    // Empty title: none. nullopt button titles: no such button.
    void initWithTitle(const std::string& title, const std::shared_ptr<UIActionSheetDelegate>& delegate,
                       const std::optional<std::string>& cancelButtonTitle,
                       const std::optional<std::string>& destructiveButtonTitle,
                       const std::vector<std::string>& otherButtonTitles);
    void initWithFrame(const CGRect& frame) override;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIActionSheetDelegate>& delegate) { delegate_ = delegate; }

    // Appends a button; its index.
    long addButtonWithTitle(const std::string& title);
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(long index) const;
    // -1 when there is none.
    long cancelButtonIndex() const { return cancelIndex_; }
    long destructiveButtonIndex() const { return destructiveIndex_; }
    // The first button that is neither destructive nor cancel, or -1.
    long firstOtherButtonIndex() const;
    // The view of a button (tests and the driver); nullptr out of range.
    std::shared_ptr<UIButton> buttonAtIndex(long index) const;

    bool isVisible() const { return visible_; }
    // Nothing when already shown or without a view.
    void showInView(const UIViewRef& view);
    // Nothing when not shown.
    void dismissWithClickedButtonIndex(long buttonIndex, bool animated);

    // The height the sheet takes for a width.
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;

private:
    struct Button {
        std::string title;
        std::shared_ptr<UIButton> view;
        UIViewRef separator;  // the line above it in its group
    };
    void makeButton(const std::string& title);
    void buttonTapped(long index);
    void restyle();
    CGFloat titleHeight(CGFloat width) const;

    std::string title_;
    std::weak_ptr<UIActionSheetDelegate> delegate_;
    std::vector<Button> buttons_;
    long cancelIndex_ = -1;
    long destructiveIndex_ = -1;
    bool visible_ = false;
    UIViewRef group_;        // the title and every button but cancel
    UIViewRef cancelGroup_;  // the cancel button
    std::shared_ptr<UILabel> titleLabel_;
    std::weak_ptr<UIView> dimming_;  // weak: the dimmed area holds the sheet as its subview
};
