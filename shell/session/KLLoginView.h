#pragma once
// The log-in prompt that lists needing a user show in place of their content while nobody is
// logged in: a tip and a button that opens the app's own "kelorusomi://login". Made from the
// view file "KLLoginView" (built in code, registered by name).

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class UIImageView;

class KLLoginView : public UIView {
public:
    static constexpr const char* kNibName = "KLLoginView";
    static constexpr const char* kLoginURL = "kelorusomi://login";

    // The panel as the view file makes it (awakened), sized to the frame.
    static std::shared_ptr<KLLoginView> loadFromNib(const CGRect& frame);

    void awakeFromNib() override;
    void goLogin();

    const std::shared_ptr<UIView>& tipView() const { return tipView_; }
    const std::shared_ptr<UIButton>& loginBtn() const { return loginBtn_; }
    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<UIImageView>& tipImg() const { return tipImg_; }

private:
    void build();

    std::shared_ptr<UIView> tipView_;
    std::shared_ptr<UIButton> loginBtn_;
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<UIImageView> tipImg_;
};
