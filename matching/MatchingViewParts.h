#pragma once
// The parts the matching views build their nibs from: the nib's registration (the view made
// at its nib size, then its buildFromNib), a plain view, an aspect-fit image view (with a named
// image) and the "好友" tag, each added to its parent, and the text of a key of a server record.
// Labels come from UILabel_Plain::label.

#include <memory>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/view/UIView.h"

class KLLoginView;
class UIImageView;
class UILabel;

namespace MatchingViewParts {

// Registers the nib `name` as a view of class T, `frame` its nib size; true, for a static.
template <class T>
bool registerBuiltNib(const char* name, CGRect frame) {
    platform::registerNib(name, [frame](const id&, const ValueDictionary&) {
        auto view = alloc<T>();
        view->initFromNib(frame);
        view->buildFromNib();
        return std::vector<id>{view};
    });
    return true;
}

UIViewRef view(const UIViewRef& parent);
std::shared_ptr<UIImageView> image(const UIViewRef& parent, const char* name = nullptr);
// "好友" in white on coral, centred, 10 points.
std::shared_ptr<UILabel> friendTag(const UIViewRef& parent);
// The key's text ("" when missing or not text).
std::string text(const Json& object, const char* key);

// The not-logged-in cover of the search screens: logged out and none yet, it is made (its tip
// picture hidden, clear, over the content but its bottom 50 points, the "icon_not_logged_in"
// picture centred); logged in, an existing cover is removed and released.
void updateLoginCover(const UIViewRef& content, std::shared_ptr<KLLoginView>& cover);

}  // namespace MatchingViewParts
