/*
 * Fills the publishing form's field block with time tabs above a start and an end row, and turns
 * their contents into route parameters. buildFields creates the views, viewDidLoad then connects
 * them and puts in the first values, and routeParams reads them back when the route is to be sent.
 * The rows are reached only through KLTourismAddressField, a set of functions made by a
 * replaceable maker, so either row may be missing and is tested before use. The tabs and rows
 * report changes through one shared block that calls showMessageLeaveViewIfNeeded.
 */
#include "home/KLRouteTourismPublishController.h"

#include "booking/KLRoundTimeTabView.h"
#include "core/location/KLLocationService.h"
#include "core/model/SceneEntity.h"
#include "home/KLMessageLeaveView.h"
#include "home/RoutePublishParams.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"

#include "booking/KLEndAddressView.h"
#include "booking/KLStartAddressView.h"

KELO_CLASS(KLRouteTourismPublishController) {
    cls.property("sceneEntity", &Self::sceneEntity, &Self::setSceneEntity);
}

namespace {

// buildFields and fieldsHeight both count on this height; a tab view of another size would overlap
// the rows or leave a gap.
constexpr CGFloat kTourismTimeTabsHeight = 78;

struct TourismFieldMakers {
    KLTourismFieldMaker start;
    KLTourismFieldMaker end;
};

TourismFieldMakers& tourismFieldMakers() {
    // Built on first use, so the default makers are there however early in start-up they are asked
    // for. A reference is returned because setTourismFieldMakers writes through it.
    static TourismFieldMakers makers = [] {
        TourismFieldMakers made;
        made.start = [](const CGRect& frame) {
            auto field = alloc<KLStartAddressView>();
            field->initWithFrame(frame);
            return KLRouteTourismPublishController::startFieldOf(field);
        };
        made.end = [](const CGRect& frame) {
            auto field = alloc<KLEndAddressView>();
            field->initWithFrame(frame);
            return KLRouteTourismPublishController::endFieldOf(field);
        };
        return made;
    }();
    return makers;
}

// The constant exists only to run the registration while the program's statics are set up; its
// value isn't used.
[[maybe_unused]] const bool kRouteTourismSceneRegistered = [] {
    platform::registerStoryboard(kKLBookDriverHomeScenes).scene("KLRouteTourismPublishController", [] {
        return alloc<KLRouteTourismPublishController>();
    });
    return true;
}();

}  // namespace

void KLRouteTourismPublishController::setTourismFieldMakers(KLTourismFieldMaker start, KLTourismFieldMaker end) {
    // Replaces both makers at once. They are read in buildFields, so a form that is already built
    // keeps its fields.
    tourismFieldMakers() = {std::move(start), std::move(end)};
}

const KLTourismFieldMaker& KLRouteTourismPublishController::startFieldMaker() { return tourismFieldMakers().start; }
const KLTourismFieldMaker& KLRouteTourismPublishController::endFieldMaker() { return tourismFieldMakers().end; }

void KLRouteTourismPublishController::initFromStoryboard() {
    KLRoutePublishController::initFromStoryboard();
    // Set after the base has run, so that 21 is the value that stays; publishEvent names its event
    // only for this type.
    type_ = 21;
}

void KLRouteTourismPublishController::buildFields(const UIViewRef& block) {
    const CGFloat width = block->bounds().size.width;
    roundWayTimeView_ = alloc<KLRoundTimeTabView>();
    roundWayTimeView_->initWithFrame(CGRectMake(0, 0, width, kTourismTimeTabsHeight));
    roundWayTimeView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    block->addSubview(roundWayTimeView_);
    CGFloat y = kTourismTimeTabsHeight;
    // The pairs hold pointers, so the loop fills the members themselves and not copies. The start
    // row lies at y = 78 and the end row one kRowHeight lower.
    for (auto [maker, field] : {std::pair{&startFieldMaker(), &startField_}, std::pair{&endFieldMaker(), &endField_}}) {
        if (*maker) *field = (*maker)(CGRectMake(0, y, width, kRowHeight));
        if (field->view) {
            // Set again here, so the row lies right even if the maker ignored the frame it was
            // given.
            field->view->setFrame(CGRectMake(0, y, width, kRowHeight));
            field->view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            block->addSubview(field->view);
        }
        // Moves on even when a row is missing, which keeps the end row in place and the total
        // equal to fieldsHeight.
        y += kRowHeight;
    }
}

CGFloat KLRouteTourismPublishController::fieldsHeight() const { return kTourismTimeTabsHeight + 2 * kRowHeight; }

UIViewRef KLRouteTourismPublishController::lineAnchor() const { return roundWayTimeView_; }

std::string KLRouteTourismPublishController::publishEvent() const {
    return type_ == 21 ? "d_release_route_nearbytravel" : "";
}

void KLRouteTourismPublishController::viewDidLoad() {
    // The tabs are used right after this without a null check, so buildFields must have run by the
    // time the base call returns.
    KLRoutePublishController::viewDidLoad();
    // The form owns the tabs and fields, and these keep the blocks. A strong capture would close a
    // cycle and the form would never be freed.
    std::weak_ptr<KLRouteTourismPublishController> weak = weakSelf<KLRouteTourismPublishController>();
    auto changed = [weak] {
        if (auto self = weak.lock()) self->showMessageLeaveViewIfNeeded();
    };
    // 1. The departure tabs with ride type 21's picker and default.
    roundWayTimeView_->setBlockTimeTouched([weak] {
        if (auto self = weak.lock()) self->roundWayTimeView_->showPickerWithRideType(21, false);
    });
    roundWayTimeView_->setBlockTimeChanged(changed);
    roundWayTimeView_->updateDefaultPlanTimeWithType(21);
    // 3, 4. The start from the location picker, the device's place at first.
    if (startField_) {
        startField_.setBlockAddressTouched([weak] {
            auto self = weak.lock();
            if (!self) return;
            // The location is read at the tap, so the picker gets the start as it is then, not as
            // it was on loading.
            self->pushLocatePicker(self->startField_.location(), self->startField_.searchDelegate);
        });
        startField_.setBlockLocationChanged(changed);
        // A start that is already set is kept; the device's place only fills a gap.
        if (!startField_.isAddressSetted()) startField_.setLocation(KLLocationService::defaultService()->currentLocation());
    }
    // 5. The end is the scene.
    if (endField_) {
        endField_.setBlockLocationChanged(changed);
        // The scene is handed over once, here. setSceneEntity on the form merely stores it, so it
        // has to be called before the view loads.
        endField_.setSceneEntity(sceneEntity_);
    }
    setTitle("周边游发布路线");
    // Called once more with time, start and scene in place, so the first state doesn't depend on a
    // change block having fired.
    showMessageLeaveViewIfNeeded();
}

// Only asks and prompts for nothing, unlike checkPublishInfo, so it suits a check after every
// change. A missing field counts as incomplete.
bool KLRouteTourismPublishController::hasCompleteNecessaryInfo() const {
    return startField_ && startField_.isAddressSetted() && endField_ && endField_.isAddressSetted() && roundWayTimeView_ &&
           roundWayTimeView_->isTimeSetted();
}

// Stops at the first gap, in the order time, start, end, so the user is asked for one thing at a
// time. With both start and end unset, only the start field reacts.
bool KLRouteTourismPublishController::checkPublishInfo() {
    if (!roundWayTimeView_->checkAndSetTime()) return false;
    if (!startField_ || !startField_.checkAndSetAddress()) return false;
    if (!endField_ || !endField_.checkAndSetAddress()) return false;
    return true;
}

std::shared_ptr<RoutePublishParams> KLRouteTourismPublishController::routeParams() const {
    auto params = KLRoutePublishController::routeParams();
    // Each mode has its own start time in the tabs, so the mode decides which one is read. For one
    // way the return time stays as the base left it.
    if (roundWayTimeView_->isRoundway()) {
        params->plan_start_time = roundWayTimeView_->roundwayStartTime();
        if (auto back = roundWayTimeView_->roundwayReturnTime(); back && !back->empty()) params->plan_return_time = back;
    } else {
        params->plan_start_time = roundWayTimeView_->onewayStartTime();
    }
    // Without a location the base's value stays; the setters take a reference, so a null must not
    // get this far.
    if (auto start = startField_ ? startField_.location() : nullptr) params->setStartLocation(*start);
    if (auto end = endField_ ? endField_.location() : nullptr) params->setEndLocation(*end);
    return params;
}
