#pragma once
// One tab of a tab bar: a title, an image and a selected image, and a badge ("new", "3"; nil
// hides it). Each controller has one (made on first use, titled like the controller); the tab
// bar showing it hears of every change.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "platform/uikit/controllers/ChangeObservers.h"
#include "platform/uikit/events/UIControl.h"

class UIImage;

class UITabBarItem : public NSObject {
public:
    void initWithTitle(const std::string& title, const std::shared_ptr<UIImage>& image,
                       const std::shared_ptr<UIImage>& selectedImage);
    void initWithTitle(const std::string& title, const std::shared_ptr<UIImage>& image, long tag);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(const std::shared_ptr<UIImage>& image);
    // The image itself while none was set.
    std::shared_ptr<UIImage> selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
    void setSelectedImage(const std::shared_ptr<UIImage>& image);
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    void setTitleTextAttributes(const ValueDictionary& attributes, UIControlState state);
    // The state's attributes, else the normal state's.
    ValueDictionary titleTextAttributesForState(UIControlState state) const;

    void setChangeHandler(const void* owner, std::function<void()> handler) { changed_.set(owner, std::move(handler)); }

private:
    void changed() const { changed_.notify(); }

    std::string title_;
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> selectedImage_;
    std::optional<std::string> badgeValue_;
    long tag_ = 0;
    bool enabled_ = true;
    std::vector<std::pair<UIControlState, ValueDictionary>> titleAttributes_;
    platform::ChangeObservers changed_;
};
using UITabBarItemRef = std::shared_ptr<UITabBarItem>;
