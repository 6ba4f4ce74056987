#pragma once
// The driver's form for a tourism route (type 21, "周边游发布路线"), scene
// "KLRouteTourismPublishController" of "KLBookDriverHome", opened by the scene list with the
// chosen scene set (sceneEntity, also by key). Instead of the time field and the address pair
// it holds the round-trip / one-way time tabs, a start field (the location picker; the
// device's place at once) and an end field that shows the scene (its place is the end and
// cannot be picked). One way sends the start time only; a round trip also the return time
// when one is set. Like the other forms it is in its loading state "发布中···" while the route
// is sent, so one tap publishes one route.
//
// The start and end fields are the booking folder's single-address views ("KLStartAddressView",
// "KLEndAddressView"). The form holds them through KLTourismAddressField, made by the makers
// set with setTourismFieldMakers (startFieldOf / endFieldOf wrap any view class with their
// operations); without makers the form has no place fields and cannot publish.

#include <functional>
#include <memory>
#include <optional>

#include "core/location/KLLocation.h"
#include "home/KLRoutePublishController.h"
#include "map/KLLocateSearchController.h"

class KLRoundTimeTabView;
class SceneEntity;

// One single-address field as the tourism form uses it.
struct KLTourismAddressField {
    UIViewRef view;
    std::function<KLLocationRef()> location;
    std::function<bool()> isAddressSetted;
    // YES when set; otherwise the field acts as if tapped and answers NO.
    std::function<bool()> checkAndSetAddress;
    std::function<void(std::function<void()>)> setBlockLocationChanged;
    // The start field only.
    std::function<void(const KLLocationRef&)> setLocation;
    std::function<void(std::function<void()>)> setBlockAddressTouched;
    std::shared_ptr<LocateSearchDelegate> searchDelegate;
    // The end field only.
    std::function<void(const std::shared_ptr<SceneEntity>&)> setSceneEntity;

    explicit operator bool() const { return static_cast<bool>(view); }
};
using KLTourismFieldMaker = std::function<KLTourismAddressField(const CGRect& frame)>;

class KLRouteTourismPublishController : public KLRoutePublishController {
public:
    void initFromStoryboard() override;
    void viewDidLoad() override;
    bool checkPublishInfo() override;
    bool hasCompleteNecessaryInfo() const override;

    const std::shared_ptr<KLRoundTimeTabView>& roundWayTimeView() const { return roundWayTimeView_; }
    const KLTourismAddressField& startAddressView() const { return startField_; }
    const KLTourismAddressField& endAddressView() const { return endField_; }
    const std::shared_ptr<SceneEntity>& sceneEntity() const { return sceneEntity_; }
    void setSceneEntity(std::shared_ptr<SceneEntity> scene) { sceneEntity_ = std::move(scene); }

    // The makers of the start and end fields (nullptr: none).
    static void setTourismFieldMakers(KLTourismFieldMaker start, KLTourismFieldMaker end);
    static const KLTourismFieldMaker& startFieldMaker();
    static const KLTourismFieldMaker& endFieldMaker();

    // A start field made of a view class with startLocation, setStartLocation,
    // isAddressSetted, checkAndSetAddress, setBlockLocationChanged and setBlockAddressTouched
    // that answers the location picker.
    template <class Start>
    static KLTourismAddressField startFieldOf(const std::shared_ptr<Start>& field) {
        KLTourismAddressField f;
        std::weak_ptr<Start> weak = field;
        f.view = field;
        f.location = [weak] { auto v = weak.lock(); return v ? v->startLocation() : KLLocationRef(); };
        f.isAddressSetted = [weak] { auto v = weak.lock(); return v && v->isAddressSetted(); };
        f.checkAndSetAddress = [weak] { auto v = weak.lock(); return v && v->checkAndSetAddress(); };
        f.setBlockLocationChanged = [weak](std::function<void()> block) {
            if (auto v = weak.lock()) v->setBlockLocationChanged(std::move(block));
        };
        f.setLocation = [weak](const KLLocationRef& location) {
            if (auto v = weak.lock()) v->setStartLocation(location);
        };
        f.setBlockAddressTouched = [weak](std::function<void()> block) {
            if (auto v = weak.lock()) v->setBlockAddressTouched(std::move(block));
        };
        f.searchDelegate = field;
        return f;
    }
    // An end field made of a view class with endLocation, isAddressSetted, checkAndSetAddress,
    // setBlockLocationChanged and setSceneEntity.
    template <class End>
    static KLTourismAddressField endFieldOf(const std::shared_ptr<End>& field) {
        KLTourismAddressField f;
        std::weak_ptr<End> weak = field;
        f.view = field;
        f.location = [weak] { auto v = weak.lock(); return v ? v->endLocation() : KLLocationRef(); };
        f.isAddressSetted = [weak] { auto v = weak.lock(); return v && v->isAddressSetted(); };
        f.checkAndSetAddress = [weak] { auto v = weak.lock(); return v && v->checkAndSetAddress(); };
        f.setBlockLocationChanged = [weak](std::function<void()> block) {
            if (auto v = weak.lock()) v->setBlockLocationChanged(std::move(block));
        };
        f.setSceneEntity = [weak](const std::shared_ptr<SceneEntity>& scene) {
            if (auto v = weak.lock()) v->setSceneEntity(scene);
        };
        return f;
    }

protected:
    void buildFields(const UIViewRef& block) override;
    CGFloat fieldsHeight() const override;
    UIViewRef lineAnchor() const override;
    std::string publishEvent() const override;
    std::shared_ptr<RoutePublishParams> routeParams() const override;

private:
    std::shared_ptr<KLRoundTimeTabView> roundWayTimeView_;
    KLTourismAddressField startField_;
    KLTourismAddressField endField_;
    std::shared_ptr<SceneEntity> sceneEntity_;
};
