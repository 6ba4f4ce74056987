#pragma once
// The builders of the order screens: for one kind of screen, the title, the header height and
// the header and content controllers with what each is given. A factory reads the order
// information through its order screen (held weakly: the screen owns the factory) and makes
// each child controller on the first request, by class name through the class registry, then
// keeps it. A name no class answers gives no controller: no header (the content takes the
// whole screen) or an empty main area.
//
//   factory                      title      header height            header / content
//   KLOrderInfoFactory           passenger  65                       none / none
//   KLPassengerWaitingFactory    passenger  115 round trip, 86 for   KLWatingRouteInfoController /
//                                           type 7 or 21, else 65      KLWaitingCityAndSenceMainController
//                                                                     (7, 21), else KLWaitingBroadCast-
//                                                                     Controller / KLWaitingMainController
//   KLPassengerRidingFactory     passenger  86                       KLPassengerRidingHeaderController
//                                                                     ("multi_ride"), else KLDriverInfo-
//                                                                     ActionController / KLPassenger-
//                                                                     RidingMainController
//   KLPassengerFinishedFactory   passenger  126                      as riding, or none without
//                                                                     "driver_user_info" / Cancelled- or
//                                                                     FinishedMainController by status
//   KLDriverOrderInfoFactory     driver     156 round trip, else 110 none / none
//   KLDriverRidingFactory        driver     as its base              KLPassengerInfoActionController /
//                                                                     KLDriverRidingMainController
//   KLDriverFinishedFactory      driver     its base's + 40          KLPassengerInfoActionController /
//                                                                     KLDriverCancelled- or Finished-
//                                                                     MainController by status
//   KLToPassengerFactory         date       196 round trip, else 150 KLPassengerInfoActionController /
//                                                                     KLToPassengerMainController
//
// Titles are attributed runs in the 15-point system font: the passenger title is "往返程" for a
// round trip, else the formatted "plan_start_time", plus the grey separator "|" and "拼车1+1"
// for a "new" order with "mride_price_info"; the driver title adds "|" and "￥%.2f" of
// "driver_received_price" in bold, and "|" "拼车1+1" whenever "mride_price_info" is there; the
// date title is the formatted time alone.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/controllers/UIViewController.h"

class KLOrderInfoBaseController;
class UILabel;

class KLOrderInfoFactory : public NSObject {
public:
    void initWithOrderController(const std::shared_ptr<KLOrderInfoBaseController>& controller);

    // The title view's label, its text recomputed from the current order information.
    std::shared_ptr<UILabel> titleLabel();
    virtual double heightForHeader() const { return 65; }
    UIViewControllerRef headerController();
    UIViewControllerRef contentController();

    // The class names this factory asks for (empty: none), for the order information now.
    virtual std::string headerControllerName() const { return {}; }
    virtual std::string contentControllerName() const { return {}; }

    // The order screen's ride record, or nullptr.
    const Json* ride() const;
    std::shared_ptr<KLOrderInfoBaseController> orderController() const { return controller_.lock(); }

    // The passenger title's runs (also the first runs of the driver title).
    NSAttributedStringRef passengerTitle() const;
    virtual NSAttributedStringRef titleText() const { return passengerTitle(); }

    // A controller of a class made by name and initialised; nullptr for an unknown name or a
    // class that is no view controller.
    static UIViewControllerRef controllerNamed(const std::string& name);

protected:
    // What each child is given when it is made.
    virtual void configureHeader(const UIViewControllerRef& header);
    virtual void configureContent(const UIViewControllerRef& content);

private:
    std::weak_ptr<KLOrderInfoBaseController> controller_;
    std::shared_ptr<UILabel> titleLabel_;
    UIViewControllerRef header_;
    UIViewControllerRef content_;
    bool headerMade_ = false;
    bool contentMade_ = false;
};
using KLOrderInfoFactoryRef = std::shared_ptr<KLOrderInfoFactory>;

class KLPassengerWaitingFactory : public KLOrderInfoFactory {
public:
    double heightForHeader() const override;
    std::string headerControllerName() const override;
    std::string contentControllerName() const override;

protected:
    void configureHeader(const UIViewControllerRef& header) override;
};

class KLPassengerRidingFactory : public KLOrderInfoFactory {
public:
    double heightForHeader() const override { return 86; }
    std::string headerControllerName() const override;
    std::string contentControllerName() const override;
};

class KLPassengerFinishedFactory : public KLOrderInfoFactory {
public:
    double heightForHeader() const override { return 126; }
    std::string headerControllerName() const override;
    std::string contentControllerName() const override;

protected:
    void configureContent(const UIViewControllerRef& content) override;
};

class KLDriverOrderInfoFactory : public KLOrderInfoFactory {
public:
    double heightForHeader() const override;
    NSAttributedStringRef titleText() const override;
};

class KLDriverRidingFactory : public KLDriverOrderInfoFactory {
public:
    std::string headerControllerName() const override;
    std::string contentControllerName() const override;

protected:
    void configureContent(const UIViewControllerRef& content) override;
};

class KLDriverFinishedFactory : public KLDriverOrderInfoFactory {
public:
    double heightForHeader() const override { return KLDriverOrderInfoFactory::heightForHeader() + 40; }
    std::string headerControllerName() const override;
    std::string contentControllerName() const override;

protected:
    void configureContent(const UIViewControllerRef& content) override;
};

class KLToPassengerFactory : public KLOrderInfoFactory {
public:
    double heightForHeader() const override;
    std::string headerControllerName() const override;
    std::string contentControllerName() const override;
    NSAttributedStringRef titleText() const override;

protected:
    void configureContent(const UIViewControllerRef& content) override;
};
