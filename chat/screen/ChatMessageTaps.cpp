/*
 * Turns taps in the chat into navigation or a friend request. openMessage chooses by message
 * style: it reads the JSON carried by the message through the session, then pushes a map, asks the
 * screen to check an order, or follows a link. openOrder rebuilds the navigation stack around the
 * chat, and openProfile pushes or pops. The methods take what they need from the screen passed in;
 * the friend manager is the one thing kept between calls.
 */
#include "chat/screen/ChatMessageTaps.h"

#include <nlohmann/json.hpp>

#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/KLChatFriendSession.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLUser.h"
#include "map/KLMapController.h"
#include "map/KLMapPaopaoView.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "shell/links/KLLinks.h"
#include "shell/links/KLOrderEntry.h"
#include "shell/routing/KLURLHandler.h"
#include "shell/session/KLFriendManger.h"
#include "ui/text/KLLinkOpener.h"

namespace {

// Has to equal the host in the link that ChatMessageSender::addFriendRequestTip writes; otherwise
// a tap on that tip would go to KLLinkOpener instead of starting the request.
constexpr const char* kRequestFriendHost = "requestFriend";

}  // namespace

void ChatMessageTaps::openMessage(const Screen& screen, const MessageInfoEntityRef& message) {
    const auto& session = screen->chatSession();
    if (!message || !session) return;
    auto navigation = screen->navigationController();
    switch (message->messageStyle) {
        case KLChatMessageStylePlace: {
            // The JSON may sit in either field: mediaInfo is preferred, and content is read when
            // mediaInfo is empty. Trip cards below follow the same rule, which suits sendTrip
            // handing its JSON over as text.
            auto point = session->poiPointFromJson(message->mediaInfo.empty() ? message->content : message->mediaInfo);
            // Checked before the map is built, so a body that gives no point, or one with a
            // latitude such as 95, opens nothing.
            if (!point || !navigation || !CLLocationCoordinate2DIsValid(point->coordinate())) return;
            point->setBackImage(UIImage::imageNamed("icon_position_green"));
            point->setPaopaoView(KLMapNavigationPaopaoView::initWithMapPoint(point));
            auto map = alloc<KLMapController>();
            map->init();
            map->setTitle("分享位置");
            map->setMapPoint(point);
            navigation->pushViewController(map, true);
            return;
        }
        case KLChatMessageStyleTripCard: {
            auto body = session->rideInfoFromJson(message->mediaInfo.empty() ? message->content : message->mediaInfo);
            if (!body || !body->is_object()) return;
            // A missing key or a value that is not a string reads as empty. The type test matters
            // because get<std::string> throws on, say, a number, and this body came out of a
            // message.
            auto text = [&](const char* key) {
                auto it = body->find(key);
                return it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            auto user = KLUser::currentUser();
            screen->checkOrderInfoByRideIdLastRideIdRole(text("ride_id"), text("insert_ride_id"),
                                                         user && user->driverInfoCompleted() ? 2 : 1);
            return;
        }
        case KLChatMessageStyleLink: {
            auto body = session->linkMsgFromJson(message->content);
            if (!body || !body->is_object()) return;
            auto it = body->find("url");
            if (it == body->end() || !it->is_string() || it->get<std::string>().empty()) return;
            const std::string url = it->get<std::string>();
            auto parsed = NSURL::URLWithString(url);
            // The scheme matches in any letter case, the host exactly as spelled. A link that
            // fails either test, or does not parse, goes on to KLLinkOpener.
            if (parsed && NSString::lowercaseString(parsed->scheme().value_or("")) == KLLinkOpener::kAppScheme &&
                parsed->host().value_or("") == kRequestFriendHost) {
                screen->startFriendRequest();
                return;
            }
            KLLinkOpener::openLinkText(url);
            return;
        }
        default: return;
    }
}

void ChatMessageTaps::openOrder(const Screen& screen, const std::string& rideId, const std::string& insertRideId, long role) {
    // The root navigation is preferred and the screen's own is the fallback, so the stack rebuilt
    // below may be a different one from that holding the chat.
    auto navigation = KLURLHandler::rootNavigationController();
    if (!navigation) navigation = screen->navigationController();
    if (!navigation) return;
    auto order = KLLinks::orderScreen({.rideId = rideId, .role = role, .insert = insertRideId});
    if (!order) return;
    std::vector<UIViewControllerRef> stack;
    bool found = false;
    // Copies the stack up to and including the first order page. From home, order A, chat B, order
    // C, this chat, the result is home, order A, this chat, new order; repeated hops between chats
    // and orders therefore do not pile up. With no order page, the whole stack stays and the new
    // page goes on top.
    for (const auto& shown : navigation->viewControllers()) {
        stack.push_back(shown);
        if (std::dynamic_pointer_cast<KLOrderEntry>(shown)) {
            found = true;
            break;
        }
    }
    if (found) {
        // The screens up to the first order page, this chat, then the new page.
        stack.push_back(screen);
    } else {
        stack = navigation->viewControllers();
    }
    stack.push_back(order);
    // Replaced in one call, so the dropped screens and the new page share a single transition.
    navigation->setViewControllers(stack, true);
}

void ChatMessageTaps::openProfile(const Screen& screen, const std::string& senderId) {
    auto user = GlobalObj::userInfoEntity();
    // With no user entity the comparison is against an empty cid, which a sender that passed the
    // first test cannot equal, so the profile still opens.
    if (senderId.empty() || senderId == (user ? user->cid : std::string())) return;
    auto navigation = screen->navigationController();
    if (!navigation) return;
    // Going back instead of pushing keeps profile and chat from stacking on each other in turn.
    if (screen->fromOtherUserProfile()) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    auto profile = KLLinks::profileScreen(
        {.cid = senderId, .role = static_cast<int>(screen->otherRole()), .ignoreRole = true, .fromChat = true});
    navigation->pushViewController(profile, true);
}

void ChatMessageTaps::requestFriend(const Screen& screen) {
    // Filled from what the screen already knows of the partner, with no request for details first.
    auto user = std::make_shared<SimpleUserEntity>();
    user->cid = screen->otherCid();
    user->name = screen->otherName();
    user->logourl = screen->otherAvatar();
    user->gender = static_cast<decltype(user->gender)>(screen->otherGenderValue());
    if (!friendManager_) friendManager_ = alloc<KLFriendManger>();
    // Set on each request, as the manager is reused and would otherwise still report to the screen
    // of an earlier call.
    friendManager_->setAddFriendOperationDelegate(screen);
    friendManager_->addFriendOperation(user, "", std::nullopt);
}
