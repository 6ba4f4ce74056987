/*
 * Joins a round-trip time field and a one-way time field under two tabs and lets owners treat them
 * as one. The selected tab decides which field answers checks and opens its picker, while defaults
 * and blocks go to both. Each field keeps its own times, so switching tabs loses nothing.
 */
#include "booking/KLRoundTimeTabView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/layout/ConstraintBuilder.h"

KELO_CLASS(KLRoundTimeTabView) {}

void KLRoundTimeTabView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLRoundTimeTabView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

void KLRoundTimeTabView::commonInit() {
    tabView_ = alloc<KLBrowserTabView>();
    tabView_->initWithFrame(bounds());
    addSubview(tabView_);
    cb::make(tabView_, [&](cb::Maker& m) { m.edges().equalTo(self<UIView>()); });
    timeView_ = alloc<KLTimeView>();
    timeView_->initWithFrame(CGRectZero);
    if (timeView_->iconLeadingConstraint) timeView_->iconLeadingConstraint->setConstant(27);
    if (timeView_->iconTrailingConstraint) timeView_->iconTrailingConstraint->setConstant(20);
    roundTimeView_ = alloc<KLRoundTimeView>();
    roundTimeView_->initWithFrame(CGRectZero);
    // The order fixes the indexes: isRoundway and setIsRoundway take 0 for the round trip and 1
    // for one way.
    tabView_->addTabViewWithTitle(roundTimeView_, "往返");
    tabView_->addTabViewWithTitle(timeView_, "单程");
    // Set after both tabs exist, so tabChanged cannot reach this view while it is still being
    // built.
    tabView_->setDelegate(self<KLRoundTimeTabView>());
}

bool KLRoundTimeTabView::isRoundway() const { return tabView_->selectedIndex() == 0; }

void KLRoundTimeTabView::setIsRoundway(bool on) {
    tabView_->setSelectedIndex(on ? 0 : 1);
    reapplyTimes();
}

// Writes back the values already held. Nothing changes in them; the point is that the setters run
// the changed block even for an equal time.
void KLRoundTimeTabView::reapplyTimes() {
    setRoundwayStartTime(roundwayStartTime());
    setRoundwayReturnTime(roundwayReturnTime());
    setOnewayStartTime(onewayStartTime());
}

void KLRoundTimeTabView::tabChanged(long) {
    reapplyTimes();
    if (blockTabChanged_) blockTabChanged_();
}

bool KLRoundTimeTabView::isTimeSetted() const {
    return isRoundway() ? roundTimeView_->isTimeSetted() : timeView_->isTimeSetted();
}

bool KLRoundTimeTabView::checkAndSetTime() {
    return isRoundway() ? roundTimeView_->checkAndSetTime() : timeView_->checkAndSetTime();
}

void KLRoundTimeTabView::showPickerWithRideType(std::int64_t rideType, bool needShowTypeChoose) {
    if (isRoundway()) roundTimeView_->showPickerWithRideType(rideType, needShowTypeChoose);
    else timeView_->showPickerWithRideType(rideType, needShowTypeChoose);
}

void KLRoundTimeTabView::updateDefaultPlanTimeWithType(std::int64_t rideType) {
    timeView_->updateDefaultPlanTimeWithType(rideType);
    roundTimeView_->updateDefaultPlanTimeWithType(rideType);
}

// Both fields share the block, so one tab change can run it several times.
void KLRoundTimeTabView::setBlockTimeChanged(const Block& block) {
    timeView_->setBlockTimeChanged(block);
    roundTimeView_->setBlockTimeChanged(block);
}

void KLRoundTimeTabView::setBlockTimeTouched(const Block& block) {
    timeView_->setBlockTimeTouched(block);
    roundTimeView_->setBlockTimeTouched(block);
}
