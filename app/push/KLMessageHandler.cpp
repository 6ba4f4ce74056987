/*
 * Handles message, friend and chat pushes in two ways. While the app runs, receiveNotification
 * updates the badges, lets an open chat fetch and may show a banner. Tapping that banner, or
 * opening a push, leads to goLandPageWithUserInfo, which opens an address or replaces the current
 * navigation with one screen. Both ways share fetchedByTheOpenChat, so a chat already on top is
 * refreshed and not opened a second time.
 */
#include "app/push/KLMessageHandler.h"

#include "app/start/AppScreens.h"
#include "chat/notices/KLSystemActivitiesController.h"
#include "social/friends/KLFriendsAddListController.h"

#include "core/api/KLServerConfig.h"
#include "core/session/KLAuth.h"
#include "core/util/NSDictionary+Nullable.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/extras/StatusBarBanner.h"
#include "shell/links/KLLinks.h"
#include "shell/push/PushPayload.h"
#include "shell/routing/KLURLHandler.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/session/KLFriendManger.h"
#include "shell/session/KLReddotInfo.h"

namespace {

constexpr double kMessageHandlerBannerSeconds = 2.5;

// A chat push whose sender is the partner of the chat on top: that chat fetches at once (its
// polls may be 30 s apart), whatever it has under way.
bool fetchedByTheOpenChat(const std::optional<std::string>& sender) {
    auto root = KLPushPayload::rootNavigation();
    if (!sender || !root || KLLinks::chatPeer(root->topViewController()) != *sender) return false;
    NSNotificationCenter::defaultCenter()->postNotificationName(kDataMessageReceiveNotification, nullptr);
    // The opening path takes true as a sign to leave the screens alone; the receiving path ignores
    // the result.
    return true;
}

}  // namespace

std::shared_ptr<KLMessageHandler> KLMessageHandler::standarHandler() {
    auto handler = platform::Singleton<KLMessageHandler>::shared();
    // The banner is made on first access. receiveNotification uses it without a null check, so the
    // handler must be obtained through this method.
    if (!handler->notification_) handler->makeBanner();
    return handler;
}

void KLMessageHandler::makeBanner() {
    notification_ = alloc<StatusBarBanner>();
    notification_->setLabelBackgroundColor(UIColor::colorWithRed(255 / 255.0, 139 / 255.0, 15 / 255.0, 1));
    notification_->setLabelTextColor(UIColor::whiteColor());
}

void KLMessageHandler::receiveNotification(const ValueDictionary& payload, const std::string& type) {
    const int t = KLPushPayload::typeValue(type);
    auto badges = KLReddotInfo::shareInfo();
    bool banner = true;
    // Types 121 and 126 update their badge silently; the other listed types go on to the banner.
    // Type 702 also reloads the friends list before its chat badge is set.
    switch (t) {
        case 121: badges->setSystemMessage(payload); banner = false; break;
        case 126: badges->setActivityMessage(payload); banner = false; break;
        case 601: case 603: badges->setPrivateMessage(payload); break;
        case 701: badges->setFriendAddCount(badges->getFriendAddCount() + 1); break;
        case 702:
            KLFriendManger::getServerMyFriendsListToLocal();
            badges->setChatMessage(payload);
            break;
        case 703: badges->setChatMessage(payload); break;
        default: return;  // 602 and anything else: nothing while the app runs
    }
    if (t == 702 || t == 703) {
        const Value extras = payload["extras"];
        // On arrival the sender sits inside the nested extras. The open chat is told to fetch, yet
        // the banner below is still shown.
        if (extras.dictionary()) fetchedByTheOpenChat(KLPushPayload::text((*extras.dictionary())["sender"]));
    }
    if (!banner) return;
    const auto content = KLPushPayload::text(payload["content"]);
    if (!content) return;  // nothing to show
    const Value extrasValue = payload["extras"];
    // The tap may come long after this call, so the closure keeps its own dictionary; without
    // extras it is an empty one.
    const ValueDictionary extras = extrasValue.dictionary() ? *extrasValue.dictionary() : ValueDictionary();
    // The handler owns the banner and the banner holds the tap closure. A strong reference to
    // either in that closure would form a cycle, so both are held weakly and checked when tapped.
    std::weak_ptr<KLMessageHandler> weakHandler = weakSelf<KLMessageHandler>();
    std::weak_ptr<StatusBarBanner> weakBanner = notification_;
    notification_->displayMessage(*content, kMessageHandlerBannerSeconds);
    notification_->setTapHandler([weakHandler, weakBanner, extras, t] {
        if (auto handler = weakHandler.lock()) handler->goLandPageWithUserInfo(extras, t);
        if (auto shown = weakBanner.lock()) shown->dismiss(false);
    });
}

void KLMessageHandler::openNotification(const ValueDictionary& payload, const std::string& type) {
    // Here the payload itself is passed as the user info, while a banner tap passes its extras.
    // The keys "p" and "sender" are read from the top level of whichever is given.
    goLandPageWithUserInfo(payload, KLPushPayload::typeValue(type));
}

// Gives no address when logged out, as the page needs the user's cid and a key_sign computed from
// cid and token.
std::optional<std::string> KLMessageHandler::pointsPageAddress() {
    if (!KLAuth::isLoggedIn()) return std::nullopt;
    const std::string cid = KLAuth::userCid().value_or("");
    const std::string token = KLAuth::token().value_or("");
    const std::string page =
        NSString::stringByAddingPercentEscapesUsingEncoding("/history", NSUTF8StringEncoding).value_or("/history");
    return KLServerConfig::WebHost() + "/app/jifen?cid=" + cid + "&key_sign=" + KLWebViewController::keySign(cid, token) +
           "&page=" + page;
}

bool KLMessageHandler::mayOpenPushedURL(const std::shared_ptr<NSURL>& url) {
    if (!url) return false;
    // Lowercased first, so "HTTPS" is treated like "https".
    const std::string scheme = NSString::lowercaseString(url->scheme().value_or(""));
    // The app's own scheme is accepted whatever the host; web addresses must also point to a kelo
    // host, and any other scheme is refused.
    if (scheme == kKLAppURLScheme) return true;
    if (scheme != "http" && scheme != "https") return false;
    return KLWebViewController::isKeloHost(url->host().value_or(""));
}

void KLMessageHandler::openAddress(const std::string& address) {
    auto url = NSURL::URLWithString(address);
    // Also covers an address that gave no URL, since mayOpenPushedURL refuses null.
    if (!mayOpenPushedURL(url)) return;
    KLURLHandler::sharedHandler()->handlerUrl(url);
}

void KLMessageHandler::goLandPageWithUserInfo(const ValueDictionary& userInfo, int type) {
    // Types 603 and 602 go through the URL handler, so they are dealt with before the root
    // navigation is needed.
    if (type == 603) {
        if (!KLAuth::isLoggedIn()) return;
        if (auto address = KLPushPayload::text(userInfo["p"])) openAddress(*address);
        return;
    }
    if (type == 602) {
        if (auto address = pointsPageAddress()) KLURLHandler::sharedHandler()->handlerUrl(NSURL::URLWithString(*address));
        return;
    }
    // Other types must leave here, because further down the navigation is cleared even when no
    // screen was made.
    if (type != 121 && type != 126 && type != 601 && type != 701 && type != 702 && type != 703) return;
    auto root = KLPushPayload::rootNavigation();
    if (!root) return;
    const auto sender = KLPushPayload::text(userInfo["sender"]);
    // Must come before clearNavigation, so that the open chat stays where it is.
    if ((type == 702 || type == 703) && fetchedByTheOpenChat(sender)) return;
    UIViewControllerRef screen;
    switch (type) {
        case 121: screen = AppScreens::scene(KLScreenNames::kSystemMessages); break;
        case 126: screen = AppScreens::make<KLSystemActivitiesController>(); break;
        case 601: screen = AppScreens::scene(KLScreenNames::kPrivateNotices); break;
        case 701: {
            // Opening the list resets the count that each 701 push raised by one: after three
            // pushes it drops from 3 to 0.
            KLReddotInfo::shareInfo()->setFriendAddCount(0);
            screen = AppScreens::make<KLFriendsAddListController>();
            break;
        }
        // Only 702 and 703 get here. Without a sender no chat can be chosen, so the screen stays
        // null and the navigation is cleared with nothing pushed.
        default:
            if (sender) {
                screen = KLLinks::chatScreen({.otherCid = *sender});
            }
            break;
    }
    KLPushPayload::clearNavigation();
    if (screen) root->pushViewController(screen, true);
}
