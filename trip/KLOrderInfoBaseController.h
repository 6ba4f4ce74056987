#pragma once
// The frame of every order screen: the order information (the whole order detail reply, its
// "ride" the ride record), a factory that the subclass chooses in initLayout from the status,
// and two areas in the content view, a header at the top as high as the factory says and the
// main area below it, each filled by a child controller of the factory (made anew on every
// reload). The factory's title label is the navigation item's title view.
//
// Reloads. setNeedsUpdate marks the screen; the reload ("/BookingDriver/getRideOrderDetail"
// with the ride's "id" and the user's cid) runs at once when the screen is the top of its
// navigation stack, else when it next appears. Three things call it: the order push handler's
// event named by the ride id (heard from will-appear to will-disappear only, so a push that
// comes while the screen is covered is lost), the notification "Notification_setNeedsUpdate"
// (heard from view load to release: a voice note was attached to some order) and the children,
// after their own actions changed the order. A reload clears the mark as it is sent; only the
// reply of the latest reload sent is used, so an older reply landing late is dropped; a
// successful one replaces the order information and rebuilds factory, header and content (when
// the screen is covered, on its next appearance, so a screen a child pushed still reports to
// that child); a failed one shows the API client's toast and keeps what is shown. There is no polling.
//
// The context a driver's screen carries from the entry (insert, from-type, from-ride, the
// viewer's line) is read and written through the virtual accessors below: the base keeps none
// of it, the driver's and the to-passenger screens do.

#include <memory>
#include <string>

#include "core/api/NewestReply.h"
#include "platform/foundation/values/Json.h"
#include "shell/links/KLOrderEntry.h"
#include "ui/screens/KLBaseController.h"

class KLOrderInfoFactory;
class MapLineEntity;

inline constexpr const char* kOrderDetailPath = "/BookingDriver/getRideOrderDetail";

class KLOrderInfoBaseController : public KLBaseController {
public:
    KLOrderInfoBaseController();
    ~KLOrderInfoBaseController() override;

    // The order information; null until the entry gives it.
    const Json& orderInfos() const { return *orderInfos_; }
    void setOrderInfos(const Json& orderInfos);
    // Its "ride" object, or nullptr.
    const Json* ride() const;
    // The ride's "id" as decimal text ("" without a ride).
    std::string orderRideId() const;
    // The ride's status word ("" without one).
    std::string orderStatus() const;

    virtual std::string insert() const { return {}; }
    virtual void setInsert(const std::string& insert) { (void)insert; }
    virtual long fromType() const { return 0; }
    virtual void setFromType(long fromType) { (void)fromType; }
    virtual Json fromRide() const;
    virtual void setFromRide(const Json& ride) { (void)ride; }
    virtual std::shared_ptr<MapLineEntity> accessoryLine() const { return nullptr; }
    virtual void setAccessoryLine(const std::shared_ptr<MapLineEntity>& line) { (void)line; }

    // The subclass's hook: bar items and the factory for the current order information.
    virtual void initLayout() {}
    // Lays out header and main areas from the factory.
    void initViews();
    void setNeedsUpdate();
    bool needsUpdate() const { return needsUpdate_; }
    void reloadInfos();
    void resetSubControllers();

    const std::shared_ptr<KLOrderInfoFactory>& factory() const { return factory_; }
    void setFactory(const std::shared_ptr<KLOrderInfoFactory>& factory) { factory_ = factory; }
    const UIViewRef& headerView() const { return headerView_; }
    const UIViewRef& mainView() const { return mainView_; }
    // Reload requests sent so far.
    int reloadCount() const { return reloadCount_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The notification's handler.
    void orderNeedsUpdateNotified(const std::shared_ptr<class NSNotification>& notification);

private:
    void placeAreas();
    void dropSubControllers();
    bool isTopOfStack() const;

    std::shared_ptr<Json> orderInfos_;
    std::shared_ptr<KLOrderInfoFactory> factory_;
    UIViewRef headerView_;
    UIViewRef mainView_;
    bool needsUpdate_ = false;
    bool rebuildOnAppear_ = false;
    bool observing_ = false;
    int reloadCount_ = 0;
    NewestReply detailReplies_;
    std::string listening_;
};
using KLOrderInfoBaseControllerRef = std::shared_ptr<KLOrderInfoBaseController>;
