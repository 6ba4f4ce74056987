#pragma once
// The time row of the tourism forms: tab 0 "往返" holds a KLRoundTimeView, tab 1 "单程" a
// KLTimeView. Owners talk to it as to one time field: the checks and the picker go to the
// field of the selected tab, defaults to both. Every change of tab (a tap, or setIsRoundway)
// writes the three times back through their setters (go, return, one way), so each field's
// changed block runs and the owner asks the price of the newly shown kind of trip, then runs
// the tab-changed block; setIsRoundway writes them back once more after selecting.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "booking/KLRoundTimeView.h"
#include "booking/KLTimeView.h"
#include "ui/controls/KLBrowserTabView.h"

class KLRoundTimeTabView : public UIView, public KLBrowserTabViewDelegate {
public:
    using Block = std::function<void()>;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    bool isRoundway() const;
    void setIsRoundway(bool on);
    std::optional<std::string> roundwayStartTime() const { return roundTimeView_->roundwayStartTime(); }
    void setRoundwayStartTime(const std::optional<std::string>& time) { roundTimeView_->setRoundwayStartTime(time); }
    std::optional<std::string> roundwayReturnTime() const { return roundTimeView_->roundwayReturnTime(); }
    void setRoundwayReturnTime(const std::optional<std::string>& time) { roundTimeView_->setRoundwayReturnTime(time); }
    std::optional<std::string> onewayStartTime() const { return timeView_->planStartTime(); }
    void setOnewayStartTime(const std::optional<std::string>& time) { timeView_->setPlanStartTime(time); }

    bool isTimeSetted() const;
    bool checkAndSetTime();
    void showPickerWithRideType(std::int64_t rideType, bool needShowTypeChoose);
    void updateDefaultPlanTimeWithType(std::int64_t rideType);
    void setBlockTimeChanged(const Block& block);
    void setBlockTimeTouched(const Block& block);
    void setBlockTabChanged(Block block) { blockTabChanged_ = std::move(block); }

    void tabChanged(long selectedIndex) override;

    const std::shared_ptr<KLBrowserTabView>& tabView() const { return tabView_; }
    const KLRoundTimeViewRef& roundTimeView() const { return roundTimeView_; }
    const KLTimeViewRef& timeView() const { return timeView_; }

private:
    void commonInit();
    void reapplyTimes();

    std::shared_ptr<KLBrowserTabView> tabView_;
    KLRoundTimeViewRef roundTimeView_;
    KLTimeViewRef timeView_;
    Block blockTabChanged_;
};
using KLRoundTimeTabViewRef = std::shared_ptr<KLRoundTimeTabView>;
