#pragma once
// One-time spotlight guides: the screen dimmed but for a hole over a control, an arrow picture
// pointing at it and a short white text. Each guide shows at most once per installation: its
// user-defaults key is set the moment it goes on screen. A tap anywhere fades it (the my-orders
// guide: a left swipe over its hint). At most one guide is shown at a time; a new one replaces
// the one up. A guide floats over the window, not its screen: each screen dismisses it when it
// goes off screen, and shows one only while it is on screen (mayShowOver). Main thread only.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"

class KLHoleGuideView;
class UIImage;
class UIView;
class UIViewController;

class KLHoleGuideManager : public NSObject {
public:
    static constexpr double kGuideFadeSeconds = 0.4;

    static std::shared_ptr<KLHoleGuideManager> defaultManager();
    // The screen is in a window and not on its way off: a guide shown now stays over it.
    static bool mayShowOver(const UIViewController& screen);

    // The guides: the first three point at a view (its bounds in the key window), the others
    // take a rectangle in window coordinates.
    void showGuide1_OrderDetail_FocusView(const std::shared_ptr<UIView>& view);
    void showGuide2_Chat_FocusView(const std::shared_ptr<UIView>& view);
    void showGuide3_TripWaiting_FocusView(const std::shared_ptr<UIView>& view);
    void showGuide_OnOffWorkPublishRoute_FocusFrame(const CGRect& focus);
    void showGuide_SameWayDrivers_FocusFrame(const CGRect& focus);
    void showGuide_MyOrder_FocusViewOnRect(const CGRect& rect);

    void showGuideWithKey(const std::string& key, const CGRect& focus, const std::shared_ptr<UIImage>& arrow,
                          const CGPoint& arrowCenter, const std::string& text, const CGPoint& textCenter);
    // The darkness flag is taken and has no effect.
    void showGuideWithKey(const std::string& key, const CGRect& focus, bool isFucusDark, const std::shared_ptr<UIImage>& arrow,
                          const CGPoint& arrowCenter, const std::string& text, const CGPoint& textCenter);

    // Fades the guide on screen out over 0.4 s, then removes it; nothing without one.
    void dismiss();
    void tapSelfHandler();
    void swip();

    const std::shared_ptr<KLHoleGuideView>& guideView() const { return guideView_; }

private:
    static bool wasShown(const std::string& key);
    static void markShown(const std::string& key);
    void removeShown();

    std::shared_ptr<KLHoleGuideView> guideView_;
};
