#pragma once
// Buttons for navigation bars: a title, an image or a custom view, with a target and action
// (the target is not kept alive), or a fixed or flexible space. Items are models; the bar that
// shows one makes the view for it. (What navigation and tab containers need of bar items; the
// look options are recorded for the renderer.)

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/base/Selector.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/controllers/ChangeObservers.h"
#include "platform/uikit/events/UIControl.h"

class UIImage;
class UIView;

enum UIBarButtonItemStyle {
    UIBarButtonItemStylePlain,
    UIBarButtonItemStyleBordered,
    UIBarButtonItemStyleDone,
};

enum UIBarButtonSystemItem {
    UIBarButtonSystemItemDone,
    UIBarButtonSystemItemCancel,
    UIBarButtonSystemItemEdit,
    UIBarButtonSystemItemSave,
    UIBarButtonSystemItemAdd,
    UIBarButtonSystemItemFlexibleSpace,
    UIBarButtonSystemItemFixedSpace,
    UIBarButtonSystemItemCompose,
    UIBarButtonSystemItemReply,
    UIBarButtonSystemItemAction,
    UIBarButtonSystemItemOrganize,
    UIBarButtonSystemItemBookmarks,
    UIBarButtonSystemItemSearch,
    UIBarButtonSystemItemRefresh,
    UIBarButtonSystemItemStop,
    UIBarButtonSystemItemCamera,
    UIBarButtonSystemItemTrash,
    UIBarButtonSystemItemPlay,
    UIBarButtonSystemItemPause,
    UIBarButtonSystemItemRewind,
    UIBarButtonSystemItemFastForward,
    UIBarButtonSystemItemUndo,
    UIBarButtonSystemItemRedo,
};

class UIBarButtonItem : public NSObject {
public:
    void initWithTitle(const std::string& title, UIBarButtonItemStyle style, const std::shared_ptr<NSObject>& target,
                       const SEL& action);
    void initWithImage(const std::shared_ptr<UIImage>& image, UIBarButtonItemStyle style,
                       const std::shared_ptr<NSObject>& target, const SEL& action);
    void initWithCustomView(const std::shared_ptr<UIView>& view);
    void initWithBarButtonSystemItem(UIBarButtonSystemItem item, const std::shared_ptr<NSObject>& target,
                                     const SEL& action);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::shared_ptr<UIImage>& image() const { return image_; }
    void setImage(const std::shared_ptr<UIImage>& image);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style) { style_ = style; }
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(const std::shared_ptr<UIView>& view);
    // A fixed space's width (negative pulls the neighbours closer); 0 elsewhere.
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width);
    bool isSystemItem() const { return systemItem_.has_value(); }
    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
    bool isSpace() const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    UIColorRef tintColor() const { return tintColor_; }
    void setTintColor(UIColorRef color);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    void setTitleTextAttributes(const ValueDictionary& attributes, UIControlState state);
    ValueDictionary titleTextAttributesForState(UIControlState state) const;

    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSObject>& target) { target_ = target; }
    const SEL& action() const { return action_; }
    void setAction(const SEL& action) { action_ = action; }
    // What a tap on the item does: the action to the target with the item as argument (a nil
    // target: the first responder that answers the action).
    void sendAction();

    // The bars showing the item hear of its changes (one callback per bar; null removes).
    void setChangeHandler(const void* owner, std::function<void()> handler) { changed_.set(owner, std::move(handler)); }

private:
    void changed() const { changed_.notify(); }

    std::string title_;
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIView> customView_;
    UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
    std::optional<UIBarButtonSystemItem> systemItem_;
    CGFloat width_ = 0;
    bool enabled_ = true;
    UIColorRef tintColor_;
    long tag_ = 0;
    std::vector<std::pair<UIControlState, ValueDictionary>> titleAttributes_;
    std::weak_ptr<NSObject> target_;
    SEL action_;
    platform::ChangeObservers changed_;
};
using UIBarButtonItemRef = std::shared_ptr<UIBarButtonItem>;
