#pragma once
// What the riding headers share: reaching the other party of an order (profile page, chat,
// call-or-text sheet, route map), the image-only buttons they use for it, and the score and
// ride-count texts of their cards.
//
// A chat already open with that user on the key window's root stack is gone back to instead
// of opening a second one; a new chat carries the party's record and the ride (trip id, match
// score and page, the ride record) and logs "taxi_driver_chat". Without a party record the
// profile and chat open nothing (there is nobody to show) and the call does nothing.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/values/Json.h"
#include "platform/graphics/CGGeometry.h"

class UIButton;
class UINavigationController;

namespace KLRiderContact {

// The entry under the key when it is an object, else nullptr (absent, null or another kind).
const Json* recordOf(const Json& object, std::string_view key);

// The user's profile page, pushed (animated): shown in the given role, or whatever role the
// page chooses when ignoreRole.
void viewProfile(const std::shared_ptr<UINavigationController>& nav, const Json* user, std::optional<int> role,
                 bool ignoreRole);
void chat(const std::shared_ptr<UINavigationController>& nav, const Json* user, const Json& ride);
void call(const Json* user);
// The order route map of the ride record, pushed (animated).
void viewRoute(const std::shared_ptr<UINavigationController>& nav, const Json& ride);

// A custom button showing an image (and another while disabled, when named), labelled for
// accessibility, sized to its image.
std::shared_ptr<UIButton> imageButton(const char* image, const char* disabledImage, const char* label);

// Places an order header's route button; a header too short to hold it (a riding screen)
// hides it rather than leave it under the content below.
void placeRouteButton(UIButton& button, const CGRect& frame, CGFloat headerHeight);

// "%.1f分".
std::string scoreText(double score);
// "拼车%d次" below 1000 rides, else "拼车999+次".
std::string ridesText(long long rides);

}  // namespace KLRiderContact
