#pragma once
// The driver's form for publishing a route ("公开行程"), scene "KLRoutePublishController" of the
// storyboard "KLBookDriverHome": a departure time (the ride type's default at once), a start
// (the device's place at once, when it has one) and an end from the location picker, a text or
// voice message row that shows once the three are set, and the publish button. Same-city
// routes (type 3) here; the intercity and tourism forms derive from it.
//
// Publishing asks the time and the addresses first (a missing one opens its picker, nothing is
// sent), then the certification: only "driver_allVerified" 3 of the current home information
// publishes, anything else (or no information yet) shows "无法公开行程". The button is in its
// loading state "发布中···" while the route is sent; every outcome of the request ends it. A
// published route opens its matching orders ("行程发布中") above the form, then its voice note,
// if any, is uploaded and attached to the route (and made the driver's personal voice when
// asked, at the same time). An upload that fails, or whose reply names no address, attaches
// nothing and says nothing; a failed attach says "语音留言设置失败"; the route stays published
// either way. Only a successful attach posts "Notification_setNeedsUpdate".
//
// The banner slot asks "/Menu/getSysEventList" for the form's ad type and shows the first ad
// at 50 points; without one it takes no room.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Value.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class KLTimeView;
class KLAddressView;
class KLMessageLeaveView;
class KLAdView;
class KLLocation;
class LocateSearchDelegate;
class RoutePublishParams;
class UIButton;

inline constexpr const char* kKLBookDriverHomeScenes = "KLBookDriverHome";
inline constexpr const char* kRouteVoiceAttachedNotification = "Notification_setNeedsUpdate";

// Told by the route-search host's pages; the form itself never calls it.
class KLRoutePublishDelegate {
public:
    virtual ~KLRoutePublishDelegate() = default;
    virtual void publish() = 0;
};

// The prompt of a driver who may not publish yet ("无法公开行程", "立即认证"), tagged for its
// delegate; the order hall shows it too.
void showNotCertifiedPublishAlert(const std::shared_ptr<KLAlertDelegate>& delegate, long tag);

class KLRoutePublishController : public KLBaseController, public KLAlertDelegate {
public:
    static constexpr CGFloat kAdSlotHeight = 50;
    static constexpr CGFloat kRowHeight = 45;
    static constexpr int kNotCertifiedAlertTag = 1;

    void initFromStoryboard() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    std::int64_t type() const { return type_; }

    // The banner request's parameters ("role" 2, "user_cid", "ad_type").
    virtual ValueDictionary adParams() const;
    void configureAdView();
    void configViews();
    void showMessageLeaveViewIfNeeded();
    // The publish button's action.
    void publishRoute();
    void showGoDriverValidateAlert();
    virtual void publish();
    // Uploads the route's voice note, if any, then attaches it.
    virtual void p_updateVoiceRecordWithBookInfoRouteId(const std::shared_ptr<RoutePublishParams>& params, std::int64_t routeId);
    virtual void p_updateVoiceRecordWithURLRouteIdNeedSetPersonal(const std::optional<std::string>& url, std::int64_t routeId,
                                                                  bool needSetPersonal);
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    virtual bool checkPublishInfo();
    virtual bool hasCompleteNecessaryInfo() const;
    // The message editor over the form (the row's touch).
    void openMessageEditor();

    const std::shared_ptr<KLTimeView>& timeView() const { return timeView_; }
    const std::shared_ptr<KLAddressView>& addressView() const { return addressView_; }
    const std::shared_ptr<KLMessageLeaveView>& messageLeaveView() const { return messageLeaveView_; }
    const std::shared_ptr<UIButton>& publishBtn() const { return publishBtn_; }
    const std::shared_ptr<KLAdView>& adView() const { return adView_; }
    const UIViewRef& line() const { return line_; }
    CGFloat adHeight() const { return adHeight_; }
    std::shared_ptr<KLRoutePublishDelegate> publishDelegate() const { return publishDelegate_.lock(); }
    void setPublishDelegate(const std::shared_ptr<KLRoutePublishDelegate>& delegate) { publishDelegate_ = delegate; }

protected:
    // The rows of the scene, top to bottom under the banner; the base builds the time field and
    // the address pair, the tourism form its own fields.
    virtual void buildFields(const UIViewRef& block);
    // The height of the field rows above the message row.
    virtual CGFloat fieldsHeight() const;
    // Where the separator line goes: under the time field (none without one).
    virtual UIViewRef lineAnchor() const;
    // The analytics event of a publication of the form's type ("" for none).
    virtual std::string publishEvent() const;
    // The route as the form holds it: the user, the type, the message row's text and voice, the
    // time and the two places.
    virtual std::shared_ptr<RoutePublishParams> routeParams() const;
    // Run first when the server accepted a route (the button already restored).
    virtual void routePublished() {}
    // Sends the route with the button in its loading state; a success runs routePublished,
    // opens the matching orders and attaches the voice note.
    void sendRoute(const std::shared_ptr<RoutePublishParams>& params);
    // Pushes a location picker opened at `at` (when set) with the delegate.
    void pushLocatePicker(const std::shared_ptr<KLLocation>& at, const std::shared_ptr<LocateSearchDelegate>& delegate);
    void relayout();

    std::int64_t type_ = 3;
    std::shared_ptr<KLTimeView> timeView_;
    std::shared_ptr<KLAddressView> addressView_;
    std::shared_ptr<KLMessageLeaveView> messageLeaveView_;
    std::shared_ptr<UIButton> publishBtn_;
    std::shared_ptr<KLAdView> adView_;
    UIViewRef block_;
    UIViewRef line_;
    CGFloat adHeight_ = 0;
    std::weak_ptr<KLRoutePublishDelegate> publishDelegate_;
};
using KLRoutePublishControllerRef = std::shared_ptr<KLRoutePublishController>;
