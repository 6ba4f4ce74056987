/*
 * Starts the app's services in launch order, then turns the system's callbacks into calls on the
 * session, push, chat and routing objects. Launch builds the window before handing it to the
 * launcher, which pushes the first page onto its navigation controller. From then on, auth
 * notifications drive the push tags, the alias and the chat store, while URLs and shortcuts end in
 * KLURLHandler. Blocks that need the delegate hold it weakly, and the observer tokens are kept so
 * that the destructor can remove them.
 */
#include "app/start/AppDelegate.h"

#include <nlohmann/json.hpp>

#include "app/push/KLNotificationManager.h"
#include "app/start/KLApplicationLauncher.h"
#include "app/start/KLRootTabController.h"
#include "chat/legacy/MessageGetControl.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/store/ChatReceivedReplies.h"
#include "core/api/JsonUtils.h"
#include "core/api/KLPhpClient.h"
#include "core/api/RequestOrigin.h"
#include "core/api/KLServerConfig.h"
#include "core/location/KLCityManagner.h"
#include "core/location/KLLocationService.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLHomeInfo.h"
#include "core/session/KLUser.h"
#include "core/session/PushNotificationCenter.h"
#include "core/store/DataControlCenter.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/KLLogPacker.h"
#include "map/KLMapObject.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NetworkActivity.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/NSData.h"
#include "platform/foundation/values/NSUUID.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/device/ASIdentifierManager.h"
#include "platform/services/outside/BestpaySDK.h"
#include "platform/services/outside/OutsideApps.h"
#include "platform/services/push/PushService.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/UIDevice.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ratings/KLUserManager.h"
#include "shell/app/KLApplicationShortcuts.h"
#include "shell/app/KLRootNavigation.h"
#include "shell/routing/KLURLHandler.h"
#include "shell/session/KLFriendManger.h"
#include "shell/share/TarvelSNS.h"
#include "social/publish/KLPostUtil.h"
#include "ui/screens/KLBaseNavigationController.h"

KELO_CLASS(AppDelegate) {}

namespace {

// The retry counters of the tag and alias requests: they live as long as the process.
struct AppDelegatePushCounters : NSObject {
    // Goes up with each callback that carries tags, whatever its code.
    int tags = 0;
    // Put back to zero by syncPushTagsAndAlias, so a new session state gets its own run of alias
    // retries.
    int alias = 0;
};

// A process-wide instance, so the counts do not belong to a delegate object and the callbacks of
// successive requests share them.
std::shared_ptr<AppDelegatePushCounters> appDelegateCounters() {
    return platform::Singleton<AppDelegatePushCounters>::shared();
}

// An Info.plist entry that is missing or is not text reads as an empty string.
std::string appDelegateInfo(const char* key) {
    return NSBundle::mainBundle()->objectForInfoDictionaryKey(key).stringValue().value_or("");
}

// The cid of GlobalObj's record, or nullopt.
std::optional<std::string> appDelegateRecordCid() {
    auto user = GlobalObj::userInfoEntity();
    // An empty cid counts as no record, so callers need only test whether the optional has a
    // value.
    if (!user || user->cid.empty()) return std::nullopt;
    return user->cid;
}

}  // namespace

// Removal matters most for sessionObserver_: its block holds no reference to the delegate, so it
// would go on starting sessions after the delegate is gone. The other blocks would find their weak
// pointer empty. authObserver_ is null when launch skipped the push setup.
AppDelegate::~AppDelegate() {
    auto center = NSNotificationCenter::defaultCenter();
    if (authObserver_) center->removeObserver(authObserver_.get());
    if (sessionObserver_) center->removeObserver(sessionObserver_.get());
    for (const auto& token : pushObservers_) center->removeObserver(token.get());
}

// ---- Launch -----------------------------------------------------------------------------------

std::optional<bool> AppDelegate::applicationDidFinishLaunchingWithOptions(const UIApplicationRef& application,
                                                                          const ValueDictionary& launchOptions) {
    KLLogPacker::start();

    // The main storyboard: the window with the navigation controller over the root tabs.
    if (!window_) {
        // A window already given through setWindow is kept, and so is its root if that is a
        // KLBaseNavigationController. A root of another type is replaced, because
        // rootNavigationController would return nullptr for it.
        window_ = alloc<UIWindow>();
        window_->initWithFrame(UIScreen::mainScreen()->bounds());
    }
    if (!std::dynamic_pointer_cast<KLBaseNavigationController>(window_->rootViewController())) {
        window_->setRootViewController(makeRootNavigationController());
    }
    window_->makeKeyAndVisible();
    std::weak_ptr<AppDelegate> weak = weakSelf<AppDelegate>();
    // The handler looks the navigation controller up at each call, so it follows a window or root
    // that was replaced after launch. With the delegate gone it does nothing.
    KLRootNavigation::setPopToRootHandler([weak](bool animated) {
        auto me = weak.lock();
        if (auto navigation = me ? me->rootNavigationController() : nullptr) navigation->popToRootViewControllerAnimated(animated);
    });

    // Has to follow the window setup: without a key window whose root is a navigation controller,
    // the launcher returns before it has chosen a first page.
    KLApplicationLauncher::sharedLauncher()->launchWithOptionKeyWindow(launchOptions, window_);
    application->setStatusBarStyle(UIStatusBarStyleDefault);
    TarvelSNS::startup();
    // Requests may already be running at this point, so the indicator starts from the current
    // count instead of from off.
    application->setNetworkActivityIndicatorVisible(platform::NetworkActivity::count() > 0);
    DataControlCenter::sharedConstantWithDBName("tamu.sqlite");
    // The returned instance is dropped, as are those of the calls around it: they are made here
    // for what the first access sets up.
    WebImageManager::sharedManager();
    KLLocationService::defaultService();
    KLMapObject::shareInstance();
    KLCityManagner::sharedManager();

    // On the simulator platform nothing registers for pushes and authObserver_ stays null.
    // syncPushTagsAndAlias and the push callbacks make the same check themselves.
    if (!ApplicationUtils::isSimulatorPlatform()) {
        PushService::registerForRemoteNotificationTypes(7, {});
        PushService::setupWithOption(launchOptions, appDelegateInfo("KeloPushAppKey"), std::nullopt, true);
        // The simulator environment's operator delivers pushes over its feed.
        if (KLServerConfig::Enviroment() == "simulator") PushService::setServiceAddress(KLServerConfig::ApiHost());
        authObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            kAuthStateChangedNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
                if (auto me = weak.lock()) me->syncPushTagsAndAlias();
            });
    }

    auto analytics = UsageAnalytics::primary();
    analytics->setAppVersion(ApplicationUtils::getCurrentVersion());
    analytics->startWithAppKey(appDelegateInfo("KeloAnalyticsAppKey"), 6, std::nullopt);
    // The vendor's tracking ping carries device identifiers without the user's consent: it is
    // recorded (without the hardware address) and never sent.
    UsageAnalytics::TrackingPing ping;
    ping.deviceName = UIDevice::currentDevice()->name();
    // An identifier the device does not give is left unset in the ping.
    if (auto idfa = ASIdentifierManager::sharedManager()->advertisingIdentifier()) ping.idfa = idfa->UUIDString();
    if (auto idfv = UIDevice::currentDevice()->identifierForVendor()) ping.idfv = idfv->UUIDString();
    analytics->recordTrackingPing(ping);
    auto second = UsageAnalytics::secondary();
    second->startWithAppId(appDelegateInfo("KeloAnalyticsAppId"));
    second->setAppVersion(ApplicationUtils::getCurrentVersion());

    registerObserver();
    window_->setBackgroundColor(UIColor::whiteColor());
    WXApi::registerApp(appDelegateInfo("KeloWeChatAppId"));
    // The simulator's operator also plays the payment providers: the outside apps tell it.
    if (KLServerConfig::Enviroment() == "simulator") platform::OutsideApps::setServiceAddress(KLServerConfig::ApiHost());
    KLPostUtil::checkAndSendAllCachedPostWithSuccess(nullptr, nullptr);
    // Chat messages a run ended before storing go in from the session's start, not the first chat
    // screen's; the friend store a chat's title reads opens once the window has shown, not in a tap.
    const auto sessionStarted = [] {
        // Runs at launch and again at each auth notification. A logout posts the same
        // notification, and this check makes it a no-op.
        if (!KLAuth::isLoggedIn()) return;
        ChatReceivedReplies::shared()->sessionStarted();
        KLFriendManger::openStoreWhenIdle();
        SPrivateChatViewController::prepareOpening();
    };
    // The direct call serves a user who is already logged in at launch; the observer below serves
    // logins that come later.
    sessionStarted();
    // Registered outside the simulator-platform check above, so the chat store starts there too
    // although pushes do not.
    sessionObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kAuthStateChangedNotification, nullptr, nullptr,
        [sessionStarted](const std::shared_ptr<NSNotification>&) { sessionStarted(); });
    analytics->event("app_wakeup");
    return true;
}

std::shared_ptr<KLBaseNavigationController> AppDelegate::makeRootNavigationController() {
    auto navigation = alloc<KLBaseNavigationController>();
    navigation->initWithRootViewController(KLRootTabController::make());
    return navigation;
}

// Also nullptr when the window's root is of another type, so callers test the result before they
// use it.
std::shared_ptr<KLBaseNavigationController> AppDelegate::rootNavigationController() const {
    return window_ ? std::dynamic_pointer_cast<KLBaseNavigationController>(window_->rootViewController()) : nullptr;
}

// ---- Push tags and alias ----------------------------------------------------------------------

std::string AppDelegate::aliasForCid(const std::string& cid, const std::string& environment) {
    // For example, cid "12-ab-3" gives "12ab3" in "online" and "A12ab3" in "simulator". The prefix
    // keeps the same cid from sharing one alias between the live environments and the rest.
    std::string alias;
    for (char c : cid) {
        if (c != '-') alias += c;
    }
    if (environment != "online" && environment != "preonline") alias = "A" + alias;
    return alias;
}

void AppDelegate::syncPushTagsAndAlias() {
    // Without a registration id there is nothing to attach a tag to. pushLoggedIn calls this
    // method again when the push service has logged in.
    if (PushService::registrationID().empty()) return;
    appDelegateCounters()->alias = 0;
    if (ApplicationUtils::isSimulatorPlatform()) return;
    std::string alias;
    std::string tag;
    // The tag tells three states apart: logged in, logged out after an earlier login, and no login
    // on record. Only the first has an alias made from the cid; in the others the alias goes out
    // empty.
    if (auto cid = KLAuth::userCid()) {
        alias = aliasForCid(*cid, KLServerConfig::Enviroment());
        tag = "kelo_LOGIN";
    } else {
        tag = KLAuth::lastLogin() ? "kelo_LOGOUT" : "kelo";
    }
    std::weak_ptr<AppDelegate> weak = weakSelf<AppDelegate>();
    // Tag and alias travel in one request. If it fails, tagsAliasCallback asks for each of them
    // again on its own.
    PushService::setTagsAlias(PushService::TagSet{tag}, alias,
                              [weak](int code, const std::optional<PushService::TagSet>& tags, const std::optional<std::string>& a) {
                                  if (auto me = weak.lock()) me->tagsAliasCallback(code, tags, a);
                              });
}

// Handles the reply to the first request and to its own retries, since every retry passes this
// method as its callback. A part that is nullopt was not in the reply and is skipped. The two
// counters bound the retries, which follow one another without a delay.
void AppDelegate::tagsAliasCallback(int code, const std::optional<std::set<std::string>>& tags,
                                    const std::optional<std::string>& alias) {
    auto counters = appDelegateCounters();
    std::weak_ptr<AppDelegate> weak = weakSelf<AppDelegate>();
    auto again = [weak](int c, const std::optional<PushService::TagSet>& t, const std::optional<std::string>& a) {
        if (auto me = weak.lock()) me->tagsAliasCallback(c, t, a);
    };
    if (tags) {
        // The value before the increment is tested: replies that see 0, 1, 2 or 3 may retry, and
        // one that sees 4 ends the chain. A zero code leaves the whole method here.
        const int n = counters->tags++;
        if (code == 0 || n > 3) return;
        // The same tags are sent again only while the record still has a cid; otherwise an empty
        // set goes out. The alias is nullopt because this request concerns the tags alone.
        PushService::setTagsAlias(appDelegateRecordCid() ? *tags : PushService::TagSet{}, std::nullopt, again);
    }
    // A failed reply that carried both parts comes through to here after its tag retry, so the
    // alias gets a request of its own.
    if (alias) {
        const int n = counters->alias++;
        if (code != 0 && n <= 3) {
            const auto cid = appDelegateRecordCid();
            // The alias is built afresh from the current record, not copied from the failed reply,
            // so a user who changed in the meantime gets the right one. With no cid it is empty.
            PushService::setTagsAlias(std::nullopt, cid ? aliasForCid(*cid, KLServerConfig::Enviroment()) : std::string(), again);
        }
    }
}

// ---- Push service notifications ----------------------------------------------------------------

void AppDelegate::registerObserver() {
    // Call once for each delegate: tokens are appended, so a second call would handle each push
    // message twice.
    auto center = NSNotificationCenter::defaultCenter();
    std::weak_ptr<AppDelegate> weak = weakSelf<AppDelegate>();
    for (const char* quiet : {kPushNetworkDidSetupNotification, kPushNetworkDidCloseNotification,
                              kPushNetworkDidRegisterNotification}) {
        // These events need no action. Their tokens are still kept, so the destructor treats all
        // push observers alike.
        pushObservers_.push_back(center->addObserverForName(quiet, nullptr, nullptr, [](const std::shared_ptr<NSNotification>&) {}));
    }
    pushObservers_.push_back(center->addObserverForName(kPushNetworkDidLoginNotification, nullptr, nullptr,
                                                        [weak](const std::shared_ptr<NSNotification>&) {
                                                            if (auto me = weak.lock()) me->pushLoggedIn();
                                                        }));
    pushObservers_.push_back(center->addObserverForName(kPushNetworkDidReceiveMessageNotification, nullptr, nullptr,
                                                        [weak](const std::shared_ptr<NSNotification>& note) {
                                                            if (auto me = weak.lock()) me->customMessageReceived(note);
                                                        }));
}

ValueDictionary AppDelegate::deviceInfoForm() {
    ValueDictionary form{{"device_type", Value("1")}, {"trigger_source", Value("app_launch")}};
    const std::string idfa = ApplicationUtils::appAdId();
    if (!idfa.empty()) form.set("ios_idfa", Value(idfa));
    if (auto token = PushNotificationCenter::deviceToken()) form.set("ios_push_devicetoken", Value(*token));
    const std::string registration = PushService::registrationID();
    if (!registration.empty()) form.set("jpush_push_devicetoken", Value(registration));
    // The cid goes in only while a login is in force, so a report made before login describes the
    // device without a user.
    if (KLAuth::isLoggedIn()) {
        if (auto cid = KLAuth::userCid()) form.set("user_cid", Value(*cid));
    }
    return form;
}

// The device report needs a stored device token, but the tags and alias are brought up to date
// either way.
void AppDelegate::pushLoggedIn() {
    if (PushNotificationCenter::deviceToken()) {
        // A named local, not a temporary, so that it is still alive while the request below is
        // made.
        const RepeatedRequests::Background report(RepeatedRequests::Kind::Report);
        // The reply and any error are dropped; the next push login sends the report again.
        KLPhpClient::request("/System/updateDeviceInfo", deviceInfoForm(), [](const NSErrorPtr&, const std::optional<Json>&) {});
    }
    syncPushTagsAndAlias();
}

// A payload goes to the push service and the notification manager first. Only one whose extras ask
// for a refresh goes on to fetch messages and tell the observers.
void AppDelegate::customMessageReceived(const std::shared_ptr<NSNotification>& note) {
    if (!note) return;
    const ValueDictionary& payload = note->userInfo();
    // Custom messages are dropped while nobody is logged in.
    if (payload.empty() || ApplicationUtils::isSimulatorPlatform() || !ApplicationUtils::isLogIn()) return;
    PushService::handleRemoteNotification(payload);
    KLNotificationManager::defaultManager()->handleRemote(payload);
    const Value extras = payload["extras"];
    if (!extras.dictionary()) return;
    const Json extrasJson = extras.toJson();
    const Value refresh = JsonUtils::getValue(3, extrasJson, "needRefresh");
    // The flag must arrive as text with the integer value 1: "1" continues, while "0", "yes"
    // (which reads as 0) or a missing key stops here.
    if (!refresh.string() || NSString::integerValue(*refresh.string()) != 1) return;
    {
        // The inner braces end this object's life right after the message request, so it does not
        // cover what observers do on the notification posted below.
        const RepeatedRequests::Background push(RepeatedRequests::Kind::Refresh);
        MessageGetControl::channelMsgGetRequest();
    }
    const Value sender = JsonUtils::getValue(2, extrasJson, "sender");
    // The notification is posted even when there is no sender; observers then get an empty
    // dictionary and must allow for the missing key.
    ValueDictionary info;
    if (sender.string()) info.set("sender", sender);
    NSNotificationCenter::defaultCenter()->postNotificationName(kChannelMessageFlagNotification, nullptr, info);
}

// For example, "<740f4707 bebcf74f>" becomes "740f4707bebcf74f".
std::string AppDelegate::deviceTokenText(const NSData& token) {
    std::string text;
    for (char c : token.description()) {
        if (c != '<' && c != '>' && c != ' ') text += c;
    }
    return text;
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const UIApplicationRef&, const NSData& deviceToken) {
    if (ApplicationUtils::isSimulatorPlatform()) return;
    // The text form is stored before the push service gets the raw token, because pushLoggedIn
    // sends its report only if a stored token is there.
    PushNotificationCenter::saveDeviceToken(deviceTokenText(deviceToken));
    PushService::registerDeviceToken(deviceToken);
}

void AppDelegate::applicationDidReceiveRemoteNotification(const UIApplicationRef& application, const ValueDictionary& userInfo) {
    if (ApplicationUtils::isSimulatorPlatform()) return;
    // While the app is active the push must not take the user away from the current screen, so it
    // goes only to the push service. In other states the notification manager opens it first.
    if (application->applicationState() != UIApplicationStateActive) {
        KLNotificationManager::defaultManager()->opneRemote(userInfo);
    }
    PushService::handleRemoteNotification(userInfo);
}

void AppDelegate::applicationDidReceiveLocalNotification(const UIApplicationRef&, const UILocalNotificationRef& notification) {
    // The notification is handled before it is deleted, and the last call then clears the
    // remaining local ones as well.
    KLNotificationManager::defaultManager()->handleLocale(notification);
    PushService::deleteLocalNotification(notification);
    PushService::clearAllLocalNotifications();
}

// ---- URLs and shortcuts -------------------------------------------------------------------------

bool AppDelegate::openURLFromOutside(const std::shared_ptr<NSURL>& url, bool& sdkTook) {
    if (!url) return false;
    // A payment result is given to the payment SDK with an empty callback, and the URL still goes
    // on to the router and the sharing SDKs.
    if (url->scheme() == std::optional<std::string>("ezfkelo")) {
        BestpaySDK::processOrderWithPaymentResult(url, [](const ValueDictionary&) {});
    }
    if (KLURLHandler::sharedHandler()->handlerUrl(url)) return true;
    sdkTook = TarvelSNS::handleOpenURL(url);
    return false;
}

std::optional<bool> AppDelegate::applicationOpenURLOptions(const UIApplicationRef&, const std::shared_ptr<NSURL>& url,
                                                           const ValueDictionary&) {
    // The outcome is not used: this callback answers true even for a URL nobody took.
    bool sdkTook = false;
    openURLFromOutside(url, sdkTook);
    return true;
}

std::optional<bool> AppDelegate::applicationOpenURLSourceApplicationAnnotation(const UIApplicationRef&,
                                                                              const std::shared_ptr<NSURL>& url,
                                                                              const std::string&, const Value&) {
    bool sdkTook = false;
    // Unlike the callback above, this one reports the outcome: true if the router or an SDK took
    // the URL, false if neither did or the URL is null.
    if (openURLFromOutside(url, sdkTook)) return true;
    return sdkTook;
}

void AppDelegate::applicationPerformActionForShortcutItemCompletionHandler(const UIApplicationRef&,
                                                                           const UIApplicationShortcutItemRef& item,
                                                                           std::function<void(bool)> completion) {
    // A null item gives an empty Value, which fails the text check below.
    const Value action = item ? item->userInfo()["action"] : Value();
    if (action.string() && !action.string()->empty()) {
        // Going back to the root tabs first, without animation, puts the routed page directly
        // above them and not on whatever stack was open.
        if (auto navigation = rootNavigationController()) navigation->popToRootViewControllerAnimated(false);
        if (auto url = NSURL::URLWithString(*action.string())) KLURLHandler::sharedHandler()->handlerUrl(url);
    }
    // The system waits for this call, so it is made with true even when the item had no usable
    // action.
    if (completion) completion(true);
}

// ---- Lifecycle ----------------------------------------------------------------------------------

void AppDelegate::applicationWillResignActive(const UIApplicationRef&) { GlobalObj::setUserInfoEntity(GlobalObj::userInfoEntity()); }

// The record is handed back to its own setter unchanged, so the line matters only for what the
// setter does. Resigning active does the same.
void AppDelegate::applicationWillTerminate(const UIApplicationRef&) { GlobalObj::setUserInfoEntity(GlobalObj::userInfoEntity()); }

std::optional<std::string> AppDelegate::localPushText(bool hasWaitingOrder, bool hasDriverRoutes) {
    // The passenger's order comes first: with both flags true, only its text is returned, so there
    // is one reminder at most.
    if (hasWaitingOrder) return std::string("出发时间之前，我们会持续帮您寻找顺路车主！");
    if (hasDriverRoutes) return std::string("出发时间之前，我们会持续帮您寻找顺路乘客！");
    return std::nullopt;
}

void AppDelegate::checkLocalPush() {
    auto home = KLHomeInfo::sharedInfo();
    // Either key holding a value is enough; intercity and city routes lead to the same text.
    const bool routes = !home->valueForKey("driver_intercity_infos").isNil() || !home->valueForKey("driver_city_infos").isNil();
    const auto text = localPushText(home->hasWaitingOrder(), routes);
    if (!text) return;
    auto reminder = alloc<UILocalNotification>();
    reminder->setAlertBody(*text);
    // Shown at once, not scheduled, so this method belongs to the moment of entering the
    // background. applicationWillEnterForeground clears the reminder.
    UIApplication::sharedApplication()->presentLocalNotificationNow(reminder);
}

void AppDelegate::applicationDidEnterBackground(const UIApplicationRef&) {
    KLLocationService::defaultService()->enterBackground();
    // Rebuilt as the app leaves the screen, since the home screen is where the shortcuts are seen
    // next.
    KLApplicationShortcuts::userShortcuts()->reloadShortcutItems();
    checkLocalPush();
}

void AppDelegate::applicationWillEnterForeground(const UIApplicationRef& application) {
    KLUser::currentUser()->sync();
    KLHomeInfo::sharedInfo()->sync();
    // The blacklist belongs to a user, so it is synced only with a login; the two syncs above run
    // regardless.
    if (KLAuth::isLoggedIn()) KLUserManager::syncBlacklist();
    KLLocationService::defaultService()->enterForeground();
    application->setApplicationIconBadgeNumber(0);
    // Takes away the reminder that checkLocalPush may have left.
    application->cancelAllLocalNotifications();
    // The same event as at launch, so a cold start and a return from the background both count as
    // a wake-up.
    UsageAnalytics::primary()->event("app_wakeup");
}

void AppDelegate::applicationDidBecomeActive(const UIApplicationRef&) {
    // The system also calls this after launch and after a short interruption such as a phone call,
    // so observers must not assume the app was in the background.
    NSNotificationCenter::defaultCenter()->postNotificationName(kAppBackNotification, nullptr);
}

void AppDelegate::touchesBegan(const UITouchSet& touches, const UIEventRef&) {
    // Only the first touch is looked at, and it needs a window before its level can be read.
    if (touches.empty() || !touches.front()->window()) return;
    if (touches.front()->window()->windowLevel() == UIWindowLevelStatusBar) {
        NSNotificationCenter::defaultCenter()->postNotificationName(kStatusBarTouchBeginNotification, nullptr);
    }
}
