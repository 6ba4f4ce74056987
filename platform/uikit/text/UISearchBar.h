#pragma once
// The search bar: a rounded text field with a magnifier, on a bar background (none in the
// minimal style), and a cancel button that slides in at the right when shown. The field is a
// real UITextField subview (searchField), so appearance rules "inside a search bar" reach it.
//
// The delegate hears the field's editing as the bar's: should begin / did begin, should end /
// did end, every change of the text the user makes (not one set from code), the keyboard's
// search key (the field keeps no line break) and the cancel button.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UISearchBar;
using UISearchBarRef = std::shared_ptr<UISearchBar>;

enum UISearchBarStyle {
    UISearchBarStyleDefault,
    UISearchBarStyleProminent,
    UISearchBarStyleMinimal,
};

class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual std::optional<bool> searchBarShouldBeginEditing(const UISearchBarRef&) { return std::nullopt; }
    virtual void searchBarTextDidBeginEditing(const UISearchBarRef&) {}
    virtual std::optional<bool> searchBarShouldEndEditing(const UISearchBarRef&) { return std::nullopt; }
    virtual void searchBarTextDidEndEditing(const UISearchBarRef&) {}
    virtual void searchBarTextDidChange(const UISearchBarRef&, const std::string& searchText) { (void)searchText; }
    virtual void searchBarSearchButtonClicked(const UISearchBarRef&) {}
    virtual void searchBarCancelButtonClicked(const UISearchBarRef&) {}
};

class UISearchBar : public UIView {
public:
    UISearchBar();
    ~UISearchBar() override;
    void initWithFrame(const CGRect& frame) override;

    std::shared_ptr<UISearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UISearchBarDelegate>& delegate) { delegate_ = delegate; }

    UISearchBarStyle searchBarStyle() const { return style_; }
    void setSearchBarStyle(UISearchBarStyle style);
    UIColorRef barTintColor() const { return barTint_; }
    void setBarTintColor(UIColorRef color);
    const UIImageRef& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(const UIImageRef& image);

    std::string text() const;
    void setText(const std::string& text);
    const std::string& placeholder() const;
    void setPlaceholder(const std::string& placeholder);

    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows) { setShowsCancelButton(shows, false); }
    // Animated: the field narrows (or widens) over 0.25 s.
    void setShowsCancelButton(bool shows, bool animated);
    // "取消" unless set.
    const std::string& cancelButtonTitle() const { return cancelTitle_; }
    void setCancelButtonTitle(const std::string& title);
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }

    const std::shared_ptr<UITextField>& searchField() const { return field_; }
    // The keyboard goes to (or leaves) the field.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // The field has the keyboard.
    bool isEditing() const;

    void layoutSubviews() override;
    void tintColorDidChange() override;

private:
    class FieldDelegate;
    CGRect fieldFrame(bool withCancel) const;
    void updateLook();

    std::weak_ptr<UISearchBarDelegate> delegate_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    std::shared_ptr<UITextField> field_;
    std::shared_ptr<UIButton> cancelButton_;
    UIViewRef background_;
    UISearchBarStyle style_ = UISearchBarStyleDefault;
    UIColorRef barTint_;
    UIImageRef backgroundImage_;
    std::string cancelTitle_ = "取消";
    bool showsCancel_ = false;
};
