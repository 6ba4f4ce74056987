#pragma once
// The page of one driver's published route as another user sees it ("路线详情"). The opener sets
// routeId (and fromRide, the viewer's own ride, when it came from one) before pushing. The page
// asks "/Route/getRouteInfo" once; the first reply whose "info"."route_info" carries a
// "timeout" builds it through a factory (published or expired alike): the title view, a header
// of the factory's height and the content below. No route id: a toast and no request; a failed
// request, a reply without "info" or without a timeout: the page stays empty, without a message.
//
// The factories: the base answers header height 65 and nothing else; the published-route one
// (and the expired-route one, which is the same) a basic-info header (107 high for a tourism
// round trip, else 62), a title of the start time ("往返程" for a round trip) and the content
// (map, invite bar, floating panel), each made once.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"
#include "ui/screens/KLBaseController.h"

class KLDriverRouteInfoController;
class UILabel;

class KLRouteInfoFactory : public NSObject {
public:
    static constexpr CGFloat kDefaultHeaderHeight = 65;

    virtual void initWithRouteController(const std::shared_ptr<KLDriverRouteInfoController>& page) { page_ = page; }
    virtual CGFloat heightForHeader() { return kDefaultHeaderHeight; }
    virtual std::shared_ptr<UILabel> titleLabel() { return nullptr; }
    virtual UIViewControllerRef headerController() { return nullptr; }
    virtual UIViewControllerRef contentController() { return nullptr; }

    std::shared_ptr<KLDriverRouteInfoController> page() const { return page_.lock(); }

protected:
    // The page owns its factory: a strong link back would keep both alive forever.
    std::weak_ptr<KLDriverRouteInfoController> page_;
};

class KLDriverRoutePublishingFactory : public KLRouteInfoFactory {
public:
    static constexpr CGFloat kRoundTripHeaderHeight = 107;
    static constexpr CGFloat kHeaderHeight = 62;

    void initWithRouteController(const std::shared_ptr<KLDriverRouteInfoController>& page) override;
    CGFloat heightForHeader() override;
    std::shared_ptr<UILabel> titleLabel() override;
    UIViewControllerRef headerController() override;
    UIViewControllerRef contentController() override;

    bool isTourismRoundTrip() const { return tourismRoundTrip_; }

private:
    bool tourismRoundTrip_ = false;
    std::shared_ptr<UILabel> titleLabel_;
    UIViewControllerRef headerController_;
    UIViewControllerRef contentController_;
};

// An expired route shows what a published one shows.
class KLDriverRouteCancelledFactory : public KLDriverRoutePublishingFactory {};

class KLDriverRouteInfoController : public KLBaseController {
public:
    static constexpr const char* kPath = "/Route/getRouteInfo";

    const std::string& routeId() const { return routeId_; }
    void setRouteId(std::string routeId) { routeId_ = std::move(routeId); }
    // The viewer's own ride as a dictionary (none when empty).
    const ValueDictionary& fromRide() const { return fromRide_; }
    void setFromRide(ValueDictionary ride) { fromRide_ = std::move(ride); }
    // The reply's "info" and "ad_entity" (null when absent).
    const Json& routeInfo() const;
    const Json& adInfo() const;
    const std::shared_ptr<KLRouteInfoFactory>& factory() const { return factory_; }
    const UIViewRef& headView() const { return headView_; }
    const UIViewRef& mainView() const { return mainView_; }

    void loadResult(const Json& reply);
    void initViews();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The route record's "route_type" 21 with a non-empty return time.
    static bool isTourismRoundTrip(const Json& info);

private:
    std::string routeId_;
    ValueDictionary fromRide_;
    std::shared_ptr<Json> routeInfo_;
    std::shared_ptr<Json> adInfo_;
    std::shared_ptr<KLRouteInfoFactory> factory_;
    UIViewRef headView_, mainView_;
};
