#include "platform/host/ScreenContent.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/host/UIDriver.h"
#include "platform/host/VisibleText.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UIToolbar.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {
namespace {

bool showsImage(const UIView& view) {
    if (auto imageView = dynamic_cast<const UIImageView*>(&view); imageView && imageView->image()) return true;
    if (auto button = dynamic_cast<const UIButton*>(&view);
        button && (button->currentImage() || button->currentBackgroundImage()))
        return true;
    // Drawn contents of a view that shows no text: a chart, a map, a picture drawn in code.
    return view.layer() && view.layer()->contents() && !visibleTextOf(view);
}

// A spinner turns without end: it shows that content is on its way, not content.
bool turnsWithoutEnd(const UIView& view) {
    if (!view.layer()) return false;
    for (const auto& animation : view.layer()->runningAnimations()) {
        if (!animation->stopped && !std::isfinite(animation->end)) return true;
    }
    return false;
}

bool hasText(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
}

struct Walk {
    CGFloat barsBottom = 0;
    std::vector<std::pair<CGRect, std::string>> texts;
    std::size_t images = 0;
    std::size_t spinners = 0;

    // insideImage: an image already counted holds this view (a button's own image view).
    void visit(const UIViewRef& view, bool insideImage = false) {
        // Bars and what they hold are the frame around the screen, not its content.
        if (isScreenBar(*view)) return;
        if (view->isHidden()) return;
        if (turnsWithoutEnd(*view)) {
            if (UIDriver::isVisible(*view)) ++spinners;
            return;
        }
        const CGRect shown = UIDriver::visibleScreenRect(*view);
        bool image = false;
        if (!CGRectIsNull(shown) && CGRectGetMaxY(shown) > barsBottom && UIDriver::isVisible(*view)) {
            if (auto text = visibleTextOf(*view); text && hasText(*text)) texts.emplace_back(shown, *text);
            image = !insideImage && showsImage(*view);
            if (image) ++images;
        }
        for (const auto& sub : view->subviews()) visit(sub, insideImage || image);
    }
};

// The lowest edge of the status bar and of navigation bars that start at its bottom.
CGFloat topBarsBottom(const std::vector<std::shared_ptr<UIWindow>>& windows) {
    auto app = UIApplication::sharedApplication();
    CGFloat bottom = app ? CGRectGetMaxY(app->statusBarFrame()) : 0;
    std::vector<UIViewRef> pending(windows.begin(), windows.end());
    while (!pending.empty()) {
        UIViewRef view = pending.back();
        pending.pop_back();
        if (dynamic_cast<const UINavigationBar*>(view.get()) && UIDriver::isVisible(*view)) {
            const CGRect r = UIDriver::visibleScreenRect(*view);
            if (CGRectGetMinY(r) <= bottom + 1) bottom = std::max(bottom, CGRectGetMaxY(r));
            continue;
        }
        for (const auto& sub : view->subviews()) pending.push_back(sub);
    }
    return bottom;
}

}  // namespace

bool isScreenBar(const UIView& view) {
    return dynamic_cast<const UINavigationBar*>(&view) || dynamic_cast<const UITabBar*>(&view) ||
           dynamic_cast<const UIToolbar*>(&view);
}

ScreenContent screenContentBelowBars() {
    if (viewCommitRequested()) commitViewTree();
    // The key window holds the screens; toasts, alerts of their own, the keyboard and the
    // status bar are other windows over it.
    std::vector<std::shared_ptr<UIWindow>> windows;
    if (auto key = UIWindow::keyWindow(); key && UIDriver::isVisible(*key)) windows.push_back(key);
    Walk walk;
    walk.barsBottom = topBarsBottom(windows);
    for (const auto& window : windows) walk.visit(window);
    std::stable_sort(walk.texts.begin(), walk.texts.end(), [](const auto& a, const auto& b) {
        const double ya = std::round(CGRectGetMinY(a.first)), yb = std::round(CGRectGetMinY(b.first));
        return ya != yb ? ya < yb : CGRectGetMinX(a.first) < CGRectGetMinX(b.first);
    });
    ScreenContent content;
    content.barsBottom = walk.barsBottom;
    for (auto& [rect, text] : walk.texts) content.texts.push_back(std::move(text));
    content.images = walk.images;
    content.spinners = walk.spinners;
    return content;
}

}  // namespace platform
