#pragma once
// The app's navigation-bar button: always a real button (or a small custom view) as the bar
// item's custom view. Style 2 is the filled orange button of a screen's main action (14-point
// white title, 4-point corners, grey outline and title while disabled); other styles are plain
// 15-point titles. Title items and custom views take one touch at a time. Enabling, the title
// and the red dot act on the wrapped button; items without one (custom views) ignore them.

#include <memory>
#include <string>

#include "platform/uikit/controllers/UIBarButtonItem.h"

class UIButton;
class KLCustomView;

class KLBarButtonItem : public UIBarButtonItem {
public:
    static constexpr long kFilledStyle = 2;

    void initWithTitle(const std::string& title, long style, const std::shared_ptr<NSObject>& target, const SEL& action);
    // The style is not recorded: image items stay plain.
    void initWithImage(const std::shared_ptr<UIImage>& image, long style, const std::shared_ptr<NSObject>& target,
                       const SEL& action);
    void initWithCustomView(const std::shared_ptr<KLCustomView>& view, long style,
                            const std::shared_ptr<NSObject>& target, const SEL& action);

    // Stored in enable and given to the wrapped button; a filled item also turns its layer
    // orange (enabled) or an outline of grey on white (disabled).
    void setEnable(bool enable);
    bool enable() const { return enable_; }
    // The wrapped button's state; NO without one.
    bool isEnabled() const;
    // The wrapped button's title (resized to fit), else the bar item's own.
    void setTitle(const std::string& title);
    std::string title() const;
    void setShowReddot(bool show);
    bool showReddot() const;

    const std::shared_ptr<UIButton>& realButton() const { return realButton_; }
    const std::shared_ptr<KLCustomView>& customview() const { return customview_; }
    void setCustomview(const std::shared_ptr<KLCustomView>& view) { customview_ = view; }

private:
    std::shared_ptr<UIButton> realButton_;
    std::shared_ptr<KLCustomView> customview_;
    bool enable_ = false;
};
