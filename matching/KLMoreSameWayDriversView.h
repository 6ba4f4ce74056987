#pragma once
// The banner of up to four recommended same-way drivers over the same-way page's first tab:
// four slots (in each, the view tagged 100 is the round avatar, the one tagged 200 the name),
// the drivers beyond the fourth left out, empty slots hidden. A tap anywhere runs the check
// block. Built from the layout file "KLMoreSameWayDriversView" (its last top-level object).

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/view/UIView.h"

class KLMoreSameWayDriversView : public UIView {
public:
    static constexpr const char* kNibName = "KLMoreSameWayDriversView";
    static constexpr CGFloat kHeight = 99;
    static constexpr long kAvatarTag = 100;
    static constexpr long kNameTag = 200;

    static std::shared_ptr<KLMoreSameWayDriversView> loadFromNib();

    void configWithDrivers(const std::vector<Json>& drivers);
    void checkMoreDrivers();

    const std::vector<UIViewRef>& userInfoViews() const { return userInfoViews_; }
    void setUserInfoViews(std::vector<UIViewRef> views) { userInfoViews_ = std::move(views); }
    const std::function<void()>& checkMoreSameWayDriversBlock() const { return checkBlock_; }
    void setCheckMoreSameWayDriversBlock(std::function<void()> block) { checkBlock_ = std::move(block); }

    void awakeFromNib() override;

private:
    std::vector<UIViewRef> userInfoViews_;
    std::function<void()> checkBlock_;
};
