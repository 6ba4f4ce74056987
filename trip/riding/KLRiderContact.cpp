/*
 * Turns a user's Json record into a profile page, a chat or a phone call, and a ride record into a
 * route map. The record pointers are only borrowed for the call, so what has to last longer is
 * copied. No state is kept between calls; the remaining functions build and place buttons and
 * format card texts.
 */
#include "trip/riding/KLRiderContact.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "core/model/RideEntity.h"
#include "matching/KLInviteDriverController.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "shell/links/KLLinks.h"
#include "trip/riding/KLOrderRouteController.h"
#include "ui/KLPhoneCall.h"

namespace KLRiderContact {

// The result points into object, so it holds only while that object lives unchanged.
const Json* recordOf(const Json& object, std::string_view key) {
    const Json* found = platform::jsonMember(object, key);
    return found && found->is_object() ? found : nullptr;
}

void viewProfile(const std::shared_ptr<UINavigationController>& nav, const Json* user, std::optional<int> role,
                 bool ignoreRole) {
    if (!user || !nav) return;
    KLProfileLink link{.cid = platform::stringValue(*user, "cid").value_or("")};
    // Without a role the link keeps its own default.
    if (role) link.role = *role;
    if (ignoreRole) link.ignoreRole = true;
    auto profile = KLLinks::profileScreen(link);
    nav->pushViewController(profile, true);
}

void chat(const std::shared_ptr<UINavigationController>& nav, const Json* user, const Json& ride) {
    if (!user) return;
    InviteDriverParts::ChatTarget target;
    // The target gets its own copy, as user belongs to the caller's record.
    target.driver = std::make_shared<Json>(*user);
    target.avatarKey = "logourl";
    target.tripId = platform::stringValue(ride, "id").value_or("");
    target.fateScore = platform::integerValue(ride, "fate_score");
    target.fateUrl = platform::stringValue(ride, "fate_url").value_or("");
    target.ride = ride.is_object() ? RideEntity::fromDictionary(ride) : nullptr;
    InviteDriverParts::chatWithDriver(nav, target);
}

void call(const Json* user) {
    if (!user) return;
    KLPhoneCall::call(platform::stringValue(*user, "phone"));
}

void viewRoute(const std::shared_ptr<UINavigationController>& nav, const Json& ride) {
    if (!nav) return;
    auto route = alloc<KLOrderRouteController>();
    route->init();
    // The order goes in before the push, which makes the view load.
    route->setOrder(ride);
    nav->pushViewController(route, true);
}

std::shared_ptr<UIButton> imageButton(const char* image, const char* disabledImage, const char* label) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    auto normal = UIImage::imageNamed(image);
    button->setImage(normal, UIControlStateNormal);
    if (disabledImage) button->setImage(UIImage::imageNamed(disabledImage), UIControlStateDisabled);
    button->setAccessibilityLabel(label);
    // When the image is not found the button keeps the frame it was created with.
    if (normal) button->setFrame(CGRectMake(0, 0, normal->size().width, normal->size().height));
    return button;
}

void placeRouteButton(UIButton& button, const CGRect& frame, CGFloat headerHeight) {
    button.setFrame(frame);
    // A bottom edge at 120 shows in a header of 126 and is hidden in one of 86; an edge exactly at
    // the header's height still shows.
    button.setHidden(CGRectGetMaxY(frame) > headerHeight);
}

std::string scoreText(double score) {
    // snprintf stops at the end of the buffer, so a huge score is cut short instead of overrunning
    // it. 4.96 is rounded to "5.0分".
    char text[64];
    std::snprintf(text, sizeof text, "%.1f分", score);
    return text;
}

std::string ridesText(long long rides) {
    if (rides >= 1000) return "拼车999+次";
    return "拼车" + std::to_string(rides) + "次";
}

}  // namespace KLRiderContact
