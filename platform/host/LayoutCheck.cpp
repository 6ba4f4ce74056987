#include "platform/host/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "platform/foundation/text/UTF16.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/GlyphCoverage.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/host/ScreenContent.h"
#include "platform/host/UIDriver.h"
#include "platform/uikit/controllers/UITabBar.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISegmentedControl.h"
#include "platform/uikit/events/UIControl.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {
// Its own namespace: the host's files are compiled together.
namespace layoutcheck {
namespace {

// Half a point either way is rounding, not a fault.
constexpr CGFloat kSlack = 0.5;
// Below this alpha a view shows nothing; at or above it a background hides what lies under it.
constexpr CGFloat kVisibleAlpha = 0.01;
constexpr CGFloat kOpaqueAlpha = 0.5;
// A tinted view (a dimming layer) wholly over a text hides it from this check: what is over it
// is what the screen is about.
constexpr CGFloat kTintAlpha = 0.1;

enum class Role { None, Text, Mark, Cover };

struct Node {
    UIView* view = nullptr;
    std::size_t order = 0;  // paint order, back to front over all windows
    std::string path;
    Role role = Role::None;
    CGRect rect = CGRectNull;     // what it draws, on the screen, unclipped
    CGRect visible = CGRectNull;  // the same, cut by the window and clipping ancestors
    std::string text;
    CGFloat coverAlpha = 0;
    bool hidden = false;  // wholly under a tinted or opaque view, or under the keyboard
    // A text's drawing or a button's bounds on the screen, clipped by nothing: where it shows
    // when its holders give it room (null for other views).
    CGRect whole = CGRectNull;
    // An image view on the screen showing no image (rect and visible are its bounds).
    bool emptyImage = false;
    std::size_t depth = 0;
    // The end of its subtree in paint order (one past its last descendant).
    std::size_t end = 0;
};

bool isAncestor(const UIView* ancestor, const UIView* view) {
    for (auto up = view ? view->superview() : nullptr; up; up = up->superview()) {
        if (up.get() == ancestor) return true;
    }
    return false;
}

bool related(const Node& a, const Node& b) { return a.view == b.view || isAncestor(a.view, b.view) || isAncestor(b.view, a.view); }

CGFloat colorAlpha(const UIColorRef& color) {
    if (!color) return 0;
    CGFloat r = 0, g = 0, b = 0, a = 1;
    if (color->getRed(&r, &g, &b, &a)) return a;
    CGFloat w = 0;
    if (color->getWhite(&w, &a)) return a;
    return 1;  // a pattern: a picture fills the view
}

bool contains(const CGRect& outer, const CGRect& inner) {
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) - kSlack && CGRectGetMinY(inner) >= CGRectGetMinY(outer) - kSlack &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) + kSlack && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer) + kSlack;
}

// Overlap more than rounding on both axes.
bool overlaps(const CGRect& a, const CGRect& b, CGFloat minimumHeight = 1) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return false;
    const CGRect i = CGRectIntersection(a, b);
    return !CGRectIsNull(i) && i.size.width > 1 && i.size.height > minimumHeight;
}

std::string pointsText(CGFloat value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", std::round(value * 10) / 10);
    return buffer;
}

// The ink of a line around its baseline, in ems: an ideograph's face reaches 0.84 above and
// 0.08 below (its em box 0.88 and 0.12). A line's natural height is 1.448 ems of the system font.
constexpr CGFloat kInkAscent = 0.84;
constexpr CGFloat kInkDescent = 0.08;
constexpr CGFloat kLineHeightInEms = 1.448;

CGFloat fontSizeOf(const TextLine& line) { return (line.ascent + line.descent) / kLineHeightInEms; }

// The label's text as drawn: its layout in the bounds, placed as drawTextInRect places it.
struct DrawnLabel {
    CGRect box;       // the label's coordinates
    CGRect textRect;  // the label's coordinates
    TextLayoutRef layout;
    // Where the text shows (the label's coordinates): its lines, or for a line taller than the
    // box, the box and the glyphs' ink standing over its edges (cut to the box in a label that
    // clips).
    CGRect shown;
};

std::optional<DrawnLabel> drawnLabel(const UILabel& label) {
    auto drawn = label.textLayoutInRect(label.bounds());
    if (!drawn || !drawn->layout || drawn->layout->lines().empty()) return std::nullopt;
    const UIEdgeInsets& insets = label.textEdgeInsets();
    const CGRect box = UIEdgeInsetsInsetRect(label.bounds(), insets);
    CGRect used = drawn->layout->usedRect();
    used.origin.x += drawn->origin.x;
    used.origin.y += drawn->origin.y;
    CGRect shown = used;
    if (used.size.height > box.size.height + kSlack && box.size.height > 0) {
        const TextLine& first = drawn->layout->lines().front();
        const TextLine& last = drawn->layout->lines().back();
        const CGFloat inkTop = CGRectGetMinY(used) + first.baseline - kInkAscent * fontSizeOf(first);
        const CGFloat inkBottom = CGRectGetMinY(used) + last.baseline + kInkDescent * fontSizeOf(last);
        CGFloat top = std::min(CGRectGetMinY(box), inkTop), bottom = std::max(CGRectGetMaxY(box), inkBottom);
        if (label.clipsToBounds()) top = CGRectGetMinY(box), bottom = CGRectGetMaxY(box);
        shown = CGRectMake(CGRectGetMinX(used), top, used.size.width, bottom - top);
    }
    return DrawnLabel{box, used, drawn->layout, shown};
}

// The part of the screen a view's drawing shows in: the screen, cut by its clipping ancestors.
CGRect clipOfAncestors(const UIView& view) {
    CGRect r = UIScreen::mainScreen()->bounds();
    for (auto up = view.superview(); up; up = up->superview()) {
        if (up->clipsToBounds()) r = CGRectIntersection(r, UIDriver::screenRect(*up, up->bounds()));
    }
    return r;
}

// A title a control shows (a button's, a segment's) or one of the navigation bar.
bool isControlTitle(const UILabel& label) {
    auto holder = label.superview();
    if (auto button = dynamic_cast<const UIButton*>(holder.get()); button && button->titleLabel().get() == &label) return true;
    for (auto up = holder; up; up = up->superview()) {
        if (dynamic_cast<const UISegmentedControl*>(up.get()) || dynamic_cast<const UINavigationBar*>(up.get())) return true;
    }
    return false;
}

// Whether constraints leave the view's width or height to its content: an image view so
// placed takes its image's size, and with none it is not shown but collapsed.
bool sizedByItsContent(const UIView& view) {
    if (view.translatesAutoresizingMaskIntoConstraints()) return false;
    std::set<NSLayoutAttribute> held;
    for (const UIView* up = &view; up; up = up->superview().get()) {
        for (const auto& c : up->constraints()) {
            if (!c->isActive()) continue;
            if (c->firstItem().get() == static_cast<const NSObject*>(&view)) held.insert(c->firstAttribute());
            if (c->secondItem().get() == static_cast<const NSObject*>(&view)) held.insert(c->secondAttribute());
        }
    }
    auto has = [&](NSLayoutAttribute a) { return held.count(a) > 0; };
    const bool width = has(NSLayoutAttributeWidth) || ((has(NSLayoutAttributeLeft) || has(NSLayoutAttributeLeading)) &&
                                                       (has(NSLayoutAttributeRight) || has(NSLayoutAttributeTrailing)));
    const bool height = has(NSLayoutAttributeHeight) || (has(NSLayoutAttributeTop) && has(NSLayoutAttributeBottom));
    return !width || !height;
}

// An image view that shows nothing: no image, no highlighted image shown, no frame playing.
bool isEmptyImageView(const UIView& view) {
    auto image = dynamic_cast<const UIImageView*>(&view);
    if (!image || image->displayedImage() || image->currentAnimationFrameIndex() >= 0) return false;
    // A button keeps its image view, hidden while it has no image.
    auto button = dynamic_cast<const UIButton*>(view.superview().get());
    if (button && button->imageView().get() == &view) return false;
    return !sizedByItsContent(view);
}

// What leads into a value on its line; with nothing after it the value is missing.
constexpr const char* kValueLeads[] = {"距我", "距离", "相当于", "最多可抵", "￥", "¥"};
constexpr const char* kColons[] = {"：", ":"};

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string trimmedEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
    return text;
}

// How much of b's height a shares: their rows overlap by this much.
CGFloat rowShare(const CGRect& a, const CGRect& b) {
    return std::min(CGRectGetMaxY(a), CGRectGetMaxY(b)) - std::max(CGRectGetMinY(a), CGRectGetMinY(b));
}

bool drawsSomething(const UIView& view) {
    // A button's pictures are image views of its own; its background colour is its own.
    if (auto button = dynamic_cast<const UIButton*>(&view)) return colorAlpha(button->backgroundColor()) >= kOpaqueAlpha;
    if (dynamic_cast<const UIControl*>(&view)) {
        // A control drawing in code, or a platform control (switch, field, slider) whose parts
        // are subviews with their own roles.
        return view.layer() && view.layer()->contents();
    }
    if (auto image = dynamic_cast<const UIImageView*>(&view)) return image->image() != nullptr;
    if (dynamic_cast<const UILabel*>(&view)) return false;
    return view.layer() && view.layer()->contents();
}

class Check {
public:
    std::vector<LayoutFinding> run() {
        if (viewCommitRequested()) commitViewTree();
        if (auto keyboard = KeyboardController::shared()) {
            // Its window stays up while it slides away.
            keyboard_ = keyboard->keyboardWindow().get();
            if (keyboard->isVisible()) keyboardFrame_ = keyboard->frame();
        }
        for (const auto& window : UIWindow::visibleWindows()) {
            windowRects_[window.get()] = UIDriver::screenRect(*window, window->bounds());
            visit(*window, window->className(), 1.0);
        }
        hideCovered();
        checkTexts();
        checkOverlaps();
        checkEdges();
        checkScrollViews();
        checkBand();
        checkTooWide();
        checkEmptyImages();
        checkCaptions();
        checkGlyphs();
        checkCovered();
        return std::move(findings_);
    }

private:
    void visit(UIView& view, const std::string& path, CGFloat alpha, std::size_t depth = 0) {
        if (view.isHidden()) return;
        // The keyboard is the system's: what it covers is not seen, and its keys are not checked.
        if (keyboard_ && &view == keyboard_) return;
        alpha *= view.alpha();
        if (alpha < kVisibleAlpha) return;
        const CGRect visible = UIDriver::visibleScreenRect(view);
        Node node;
        node.view = &view;
        node.order = nodes_.size();
        node.path = path;
        node.depth = depth;
        if (auto label = dynamic_cast<UILabel*>(&view); label && !label->text().empty()) {
            if (auto drawn = drawnLabel(*label)) node.whole = UIDriver::screenRect(view, drawn->shown);
            node.text = label->text();
        } else if (auto button = dynamic_cast<UIButton*>(&view); button && showsSomething(*button)) {
            node.whole = UIDriver::screenRect(view, view.bounds());
        }
        if (!CGRectIsNull(visible)) {
            if (auto label = dynamic_cast<UILabel*>(&view); label && !label->text().empty()) {
                if (auto drawn = drawnLabel(*label)) {
                    node.role = Role::Text;
                    node.text = label->text();
                    node.rect = UIDriver::screenRect(view, drawn->shown);
                    // What the label draws shows past its bounds unless it clips.
                    node.visible = CGRectIntersection(node.rect, label->clipsToBounds() ? visible : clipOfAncestors(view));
                    if (CGRectIsNull(node.visible) || node.visible.size.width <= 0 || node.visible.size.height <= 0)
                        node.role = Role::None;
                }
            } else if (drawsSomething(view)) {
                node.role = Role::Mark;
                node.rect = UIDriver::screenRect(view, view.bounds());
                node.visible = visible;
            } else if (colorAlpha(view.backgroundColor()) * alpha >= kTintAlpha) {
                node.role = Role::Cover;
                node.coverAlpha = colorAlpha(view.backgroundColor()) * alpha;
                node.rect = UIDriver::screenRect(view, view.bounds());
                node.visible = visible;
            }
            if (isEmptyImageView(view)) {
                node.emptyImage = true;
                node.rect = UIDriver::screenRect(view, view.bounds());
                node.visible = visible;
            }
        }
        const std::size_t index = nodes_.size();
        nodes_.push_back(node);
        if (auto bar = dynamic_cast<UITabBar*>(&view)) addBadges(*bar, path);
        const auto subviews = view.subviews();
        for (std::size_t i = 0; i < subviews.size(); ++i) {
            visit(*subviews[i], path + "/" + subviews[i]->className() + "[" + std::to_string(i) + "]", alpha, depth + 1);
        }
        nodes_[index].end = nodes_.size();
    }

    // What a person sees of the node: a text, a mark, a tint or an empty picture not hidden.
    static bool seen(const Node& node) {
        return !node.hidden && (node.role != Role::None || node.emptyImage) && !CGRectIsNull(node.visible);
    }

    // The node of a view, if it is on the screen.
    const Node* nodeOf(const UIView* view) const {
        for (const auto& node : nodes_) {
            if (node.view == view) return &node;
        }
        return nullptr;
    }

    // A badge is drawn by its tab's button: checked as a mark of the button.
    void addBadges(UITabBar& bar, const std::string& path) {
        for (const auto& item : bar.items()) {
            auto button = bar.viewForItem(item);
            auto badge = bar.badgeFrameForItem(item);
            if (!button || !badge) continue;
            badges_.push_back({UIDriver::screenRect(*button, *badge), UIDriver::screenRect(*button, button->bounds()),
                               path + "/badge \"" + item->badgeValue().value_or("") + "\"", button.get()});
        }
    }

    void add(LayoutFinding::Kind kind, const Node& node, const std::string& detail, const Node* other = nullptr) {
        LayoutFinding f;
        f.kind = kind;
        f.path = node.path;
        f.frame = node.rect;
        f.detail = detail;
        if (other) {
            f.otherPath = other->path;
            f.otherFrame = other->rect;
        }
        findings_.push_back(std::move(f));
    }

    // A text or button run out of its box into an opaque view painted after it. A text only
    // partly covered so is an overlap already; one wholly under a view that is not such a
    // neighbour (a panel laid over it, a dimming layer) is not seen.
    void checkCovered() {
        for (const auto& node : nodes_) {
            if (CGRectIsNull(node.whole)) continue;
            if (!CGRectIsNull(keyboardFrame_) && overlaps(node.whole, keyboardFrame_)) continue;
            const Node* neighbour = nullptr;
            bool underPanel = false;
            for (std::size_t j = node.order + 1; j < nodes_.size() && !underPanel; ++j) {
                const Node& cover = nodes_[j];
                if (cover.role != Role::Cover || related(node, cover) || !overlaps(node.whole, cover.visible)) continue;
                if (cover.coverAlpha >= kOpaqueAlpha && runsOutOfItsBox(*node.view, CGRectIntersection(node.whole, cover.visible), *cover.view, cover.visible)) {
                    Node whole = node;
                    whole.rect = node.whole;
                    if (!neighbour && !scrollsClear(whole, cover)) neighbour = &cover;
                } else if (contains(cover.visible, node.whole)) {
                    underPanel = true;
                }
            }
            if (!neighbour || underPanel) continue;
            // A text seen in part is an overlap or a clipping already.
            if (node.role == Role::Text && !node.hidden) continue;
            Node shown = node;
            shown.rect = node.whole;
            std::string what = describeNode(node);
            if (auto button = dynamic_cast<const UIButton*>(node.view)) {
                const std::string name = button->currentTitle().empty() ? button->accessibilityLabel() : button->currentTitle();
                if (!name.empty()) what += " \"" + name + "\"";
            }
            add(LayoutFinding::Kind::Covered, shown,
                what + " runs out of the view holding it, where a " + neighbour->view->className() + " is painted",
                neighbour);
        }
    }

    // Whether a button draws a title, a picture or a background.
    static bool showsSomething(const UIButton& button) {
        return !button.currentTitle().empty() || button.currentImage() || button.currentBackgroundImage() ||
               colorAlpha(button.backgroundColor()) >= kOpaqueAlpha;
    }

    // Whether `under` (the part of the view a cover hides) stands more than a point outside one
    // of the views holding the view, below the nearest one that also holds the cover, and the
    // cover lies beside that box rather than over the whole of it (a panel). Holders of no size
    // only place what they hold; a scroll view's content runs past it by design.
    static bool runsOutOfItsBox(const UIView& view, const CGRect& under, const UIView& cover, const CGRect& coverRect) {
        for (auto up = view.superview(); up; up = up->superview()) {
            if (isAncestor(up.get(), &cover) || dynamic_cast<UIScrollView*>(up.get())) return false;
            const CGRect box = UIDriver::screenRect(*up, up->bounds());
            if (box.size.width <= 0 || box.size.height <= 0) continue;
            const bool out = CGRectGetMinX(under) < CGRectGetMinX(box) - 1 || CGRectGetMinY(under) < CGRectGetMinY(box) - 1 ||
                             CGRectGetMaxX(under) > CGRectGetMaxX(box) + 1 || CGRectGetMaxY(under) > CGRectGetMaxY(box) + 1;
            const CGRect seen = UIDriver::visibleScreenRect(*up);
            if (out && !CGRectIsNull(seen) && !contains(coverRect, seen)) return true;
        }
        return false;
    }

    // Texts and marks wholly under a tinted view painted over them, or partly under the
    // keyboard, are not seen.
    void hideCovered() {
        for (auto& node : nodes_) {
            if (node.role != Role::Text && node.role != Role::Mark && !node.emptyImage) continue;
            if (!CGRectIsNull(keyboardFrame_) && overlaps(node.visible, keyboardFrame_)) {
                node.hidden = true;
                continue;
            }
            // An empty picture under a picture or a control that holds it shows that one.
            node.hidden = whollyUnder(node, node.emptyImage);
        }
    }

    // Whether a tinted view painted over the node (or, with `byMarks`, a mark) holds all of it.
    bool whollyUnder(const Node& node, bool byMarks) const {
        const CGRect seen = CGRectIsNull(node.visible) ? UIDriver::visibleScreenRect(*node.view) : node.visible;
        if (CGRectIsNull(seen)) return false;
        for (std::size_t j = node.order + 1; j < nodes_.size(); ++j) {
            const Node& cover = nodes_[j];
            const bool covers = cover.role == Role::Cover || (byMarks && cover.role == Role::Mark);
            if (covers && !related(node, cover) && contains(cover.visible, seen)) return true;
        }
        return false;
    }

    void checkTexts() {
        for (const auto& node : nodes_) {
            if (node.role != Role::Text || node.hidden) continue;
            auto& label = static_cast<UILabel&>(*node.view);
            auto drawn = drawnLabel(label);
            if (!drawn) continue;
            const auto& layout = *drawn->layout;
            // A line taller than the box stands over its top and bottom, drawn whole unless the
            // label clips: then the glyphs are cut when their ink (an ideograph's top and
            // bottom, most of a line's ascent and a little of its descent) leaves the box, not
            // when the line's leading does.
            if (label.clipsToBounds() && layout.size().height > drawn->box.size.height + kSlack) {
                const TextLine& first = layout.lines().front();
                const TextLine& last = layout.lines().back();
                const CGFloat top = CGRectGetMinY(drawn->textRect);
                const CGFloat inkTop = top + first.baseline - kInkAscent * fontSizeOf(first);
                const CGFloat inkBottom = top + last.baseline + kInkDescent * fontSizeOf(last);
                // The ink is an estimate for every script: a point of it is not a cut.
                if (inkTop < CGRectGetMinY(drawn->box) - 1 || inkBottom > CGRectGetMaxY(drawn->box) + 1) {
                    add(LayoutFinding::Kind::TextCut, node,
                        "\"" + node.text + "\" needs " + pointsText(inkBottom - top) + " pt of height for its glyphs, its frame gives " +
                            pointsText(drawn->box.size.height));
                    continue;
                }
            }
            CGFloat widest = 0;
            bool truncated = false;
            for (const auto& line : layout.lines()) {
                widest = std::max(widest, CGRectGetMaxX(line.used));
                truncated = truncated || line.truncated;
            }
            if (widest > drawn->box.size.width + kSlack) {
                add(LayoutFinding::Kind::TextCut, node,
                    "\"" + node.text + "\" needs " + pointsText(widest) + " pt of width, its frame gives " + pointsText(drawn->box.size.width));
                continue;
            }
            const NSRange shown = layout.visibleRange();
            bool onlySpaceLeft = true;
            const std::u16string& units = layout.attributedString().utf16String();
            for (std::size_t i = shown.location + shown.length; i < units.size(); ++i) {
                if (units[i] != u' ' && units[i] != u'\n' && units[i] != u'\r' && units[i] != u'\t') onlySpaceLeft = false;
            }
            // Lines its own limit allows left out for want of height: the frame is shorter than
            // the lines the label is made for, "…" or not.
            const long limit = label.numberOfLines();
            if ((!onlySpaceLeft || truncated) && limit > 0 && static_cast<long>(layout.lines().size()) < limit) {
                add(LayoutFinding::Kind::TextCut, node,
                    "\"" + node.text + "\" shows " + std::to_string(layout.lines().size()) + " of the " + std::to_string(limit) +
                        " lines it may take: its frame of " + pointsText(drawn->box.size.height) + " pt is too short for the next");
                continue;
            }
            // What is left out beyond white space at the end, with no "…" to say so.
            if (!truncated && !onlySpaceLeft) {
                add(LayoutFinding::Kind::TextCut, node,
                    "\"" + node.text + "\" shows " + std::to_string(shown.length) + " of its " + std::to_string(layout.length()) +
                        " characters, with no \"…\"");
                continue;
            }
            if (truncated) checkTitle(node, label, *drawn);
        }
    }

    // A title cut by its own "…": a control's, or a one-line text whose row has the room.
    void checkTitle(const Node& node, const UILabel& label, const DrawnLabel& drawn) {
        if (isControlTitle(label)) {
            add(LayoutFinding::Kind::TitleCut, node,
                "\"" + node.text + "\" is cut by its own \"…\" in a " + label.superview()->className() + ": a control shows its whole title");
            return;
        }
        if (label.numberOfLines() != 1 || drawn.layout->lines().size() != 1) return;
        TextLayoutOptions whole;
        whole.maximumNumberOfLines = 1;
        whole.lineBreakMode = NSLineBreakByClipping;
        const CGFloat needs = textLayout(*label.attributedText(), whole)->size().width;
        const CGFloat has = drawn.box.size.width;
        const auto room = roomBeside(node);
        if (!room) return;
        // The narrower gap it keeps now is the row's margin; past it the row is free.
        const CGFloat margin = std::min(room->first, room->second);
        const CGFloat free = room->first + room->second - 2 * margin;
        if (needs > has + free - kSlack) return;
        add(LayoutFinding::Kind::TitleCut, node,
            "\"" + node.text + "\" is cut by its own \"…\" in " + pointsText(has) + " pt while it needs " + pointsText(needs) +
                " and its row leaves " + pointsText(free) + " pt free beside it");
    }

    // The free room left and right of a text on its row, inside the view that holds it: up to
    // the nearest text, mark or tinted view beside it there, or the holder's visible sides.
    std::optional<std::pair<CGFloat, CGFloat>> roomBeside(const Node& node) const {
        const Node* holder = nodeOf(node.view->superview().get());
        if (!holder) return std::nullopt;
        const CGRect held = UIDriver::visibleScreenRect(*holder->view);
        if (CGRectIsNull(held)) return std::nullopt;
        const CGRect box = UIDriver::screenRect(*node.view, node.view->bounds());
        CGFloat left = CGRectGetMinX(held), right = CGRectGetMaxX(held);
        for (std::size_t j = holder->order + 1; j < holder->end; ++j) {
            const Node& other = nodes_[j];
            if (&other == &node || !seen(other) || related(node, other)) continue;
            const CGRect r = other.visible;
            if (rowShare(r, box) < box.size.height / 3) continue;
            if (CGRectGetMaxX(r) <= CGRectGetMinX(box) + kSlack) left = std::max(left, CGRectGetMaxX(r));
            else if (CGRectGetMinX(r) >= CGRectGetMaxX(box) - kSlack) right = std::min(right, CGRectGetMinX(r));
        }
        return std::make_pair(std::max<CGFloat>(0, CGRectGetMinX(box) - left), std::max<CGFloat>(0, right - CGRectGetMaxX(box)));
    }

    // A view wider than its holder whose content shows past the holder's sides; the outermost
    // one of a subtree.
    void checkTooWide() {
        std::set<const UIView*> named;
        for (const auto& node : nodes_) {
            UIView* holder = node.view->superview().get();
            if (!holder || dynamic_cast<UIWindow*>(holder) || dynamic_cast<UIScrollView*>(holder)) continue;
            const CGRect mine = UIDriver::screenRect(*node.view, node.view->bounds());
            const CGRect held = UIDriver::screenRect(*holder, holder->bounds());
            if (mine.size.width <= held.size.width + kSlack) continue;
            // A holder of no size only places what it holds (an anchor); a rule of a point
            // or less drawn across a row (a separator under an accessory) is one line.
            if (held.size.width <= 0 || held.size.height <= 0 || mine.size.height <= 1) continue;
            bool inside = false;
            for (auto up = holder; up && !inside; up = up->superview().get()) inside = named.count(up) > 0;
            if (inside) continue;
            // What it shows, as far as it is seen.
            CGRect shown = CGRectNull;
            for (std::size_t j = node.order; j < node.end; ++j) {
                if (seen(nodes_[j])) shown = CGRectUnion(shown, nodes_[j].visible);
            }
            if (CGRectIsNull(shown)) continue;
            const CGFloat past = std::max(CGRectGetMinX(held) - CGRectGetMinX(shown), CGRectGetMaxX(shown) - CGRectGetMaxX(held));
            if (past <= 1) continue;
            named.insert(node.view);
            Node other;
            other.path = pathOf(holder);
            other.rect = held;
            Node wide = node;
            wide.rect = mine;
            add(LayoutFinding::Kind::TooWide, wide,
                describeNode(node) + " is laid out " + pointsText(mine.size.width) + " pt wide in a " + holder->className() + " of " +
                    pointsText(held.size.width) + ", and shows " + pointsText(past) + " pt past its side",
                &other);
        }
    }

    void checkEmptyImages() {
        for (const auto& node : nodes_) {
            if (!node.emptyImage || node.hidden || CGRectIsNull(node.visible)) continue;
            if (node.visible.size.width < kEmptyImageSide || node.visible.size.height < kEmptyImageSide) continue;
            add(LayoutFinding::Kind::EmptyImage, node,
                "a " + node.view->className() + " of " + pointsText(node.rect.size.width) + " x " + pointsText(node.rect.size.height) +
                    " pt shows no image");
        }
    }

    // A caption with nothing after it: a lead-in word with nothing right after it on its line
    // (within two line heights), a colon with nothing there nor just under it, inside the view
    // that holds it.
    void checkCaptions() {
        for (const auto& node : nodes_) {
            if (node.role != Role::Text || node.hidden) continue;
            const std::string text = trimmedEnd(node.text);
            std::string caption;
            bool colon = false;
            for (const char* c : kColons) {
                if (endsWith(text, c)) caption = c, colon = true;
            }
            for (const char* lead : kValueLeads) {
                if (caption.empty() && endsWith(text, lead)) caption = lead;
            }
            if (caption.empty()) continue;
            const Node* holder = nodeOf(node.view->superview().get());
            if (!holder) continue;
            const CGRect t = node.rect;
            bool followed = false;
            for (std::size_t j = holder->order + 1; j < holder->end && !followed; ++j) {
                const Node& other = nodes_[j];
                if (&other == &node || !seen(other) || related(node, other) || other.role == Role::Cover) continue;
                const CGRect r = other.visible;
                // Right after it: a value further along the row (a count at its far end) is
                // another thing's.
                if (CGRectGetMinX(r) >= CGRectGetMaxX(t) - kSlack && CGRectGetMinX(r) <= CGRectGetMaxX(t) + 2 * t.size.height &&
                    rowShare(r, t) >= t.size.height / 3)
                    followed = true;
                // Under a colon, within a line and a half, from its left to the holder's right.
                if (colon && CGRectGetMinY(r) >= CGRectGetMaxY(t) - kSlack && CGRectGetMinY(r) <= CGRectGetMaxY(t) + t.size.height * 1.5 &&
                    CGRectGetMaxX(r) > CGRectGetMinX(t))
                    followed = true;
            }
            if (followed) continue;
            add(LayoutFinding::Kind::CaptionAlone, node,
                "\"" + node.text + "\" ends in \"" + caption + "\" with nothing after it");
        }
    }

    // Characters drawn as boxes, by every view on the screen (the keyboard's keys included):
    // what each layer's last drawing noted, drawn now where it waits to be.
    void checkGlyphs() {
        for (const auto& window : UIWindow::visibleWindows()) findBoxes(*window, window->className(), 1.0);
    }

    void findBoxes(UIView& view, const std::string& path, CGFloat alpha) {
        if (view.isHidden()) return;
        alpha *= view.alpha();
        if (alpha < kVisibleAlpha) return;
        const CGRect visible = UIDriver::visibleScreenRect(view);
        if (!CGRectIsNull(visible) && view.layer()) {
            view.layer()->displayIfNeeded();
            const std::u32string& boxes = view.layer()->uncoveredCharacters();
            if (!boxes.empty() && view.layer()->contents()) {
                std::string names;
                for (char32_t c : boxes) {
                    std::string utf8;
                    appendCodePoint(utf8, c);
                    names += (names.empty() ? "\"" : ", \"") + utf8 + "\" (" + codePointName(c) + ")";
                }
                LayoutFinding f;
                f.kind = LayoutFinding::Kind::NoGlyph;
                f.path = path;
                f.frame = visible;
                auto label = dynamic_cast<const UILabel*>(&view);
                f.detail = (label ? "\"" + label->text() + "\" draws " : "a " + view.className() + " draws ") + names +
                           " as a box: no font of the app has its glyph";
                findings_.push_back(std::move(f));
            }
        }
        const auto subviews = view.subviews();
        for (std::size_t i = 0; i < subviews.size(); ++i) {
            findBoxes(*subviews[i], path + "/" + subviews[i]->className() + "[" + std::to_string(i) + "]", alpha);
        }
    }

    // Whether an opaque view painted after `beneath` and before the text holds the whole text.
    bool backdropBetween(const Node& beneath, const Node& text) const {
        for (std::size_t j = beneath.order + 1; j < text.order; ++j) {
            const Node& b = nodes_[j];
            if (b.role == Role::Cover && b.coverAlpha >= kOpaqueAlpha && !isAncestor(b.view, beneath.view) && contains(b.visible, text.visible))
                return true;
        }
        return false;
    }

    // The scroll views around the view, nearest first.
    static std::vector<UIScrollView*> scrollAncestors(const UIView* view) {
        std::vector<UIScrollView*> out;
        for (auto up = view->superview(); up; up = up->superview()) {
            if (auto scroll = dynamic_cast<UIScrollView*>(up.get())) out.push_back(scroll);
        }
        return out;
    }

    // Whether one of the text's scroll views, not holding the obstacle, can move the whole
    // text into its own visible part clear of the obstacle.
    static bool scrollsClear(const Node& text, const Node& obstacle) {
        for (UIScrollView* scroll : scrollAncestors(text.view)) {
            if (isAncestor(scroll, obstacle.view) || !scroll->isScrollEnabled()) continue;
            const CGRect seen = UIDriver::visibleScreenRect(*scroll);
            if (CGRectIsNull(seen)) continue;
            const UIEdgeInsets inset = scroll->contentInset();
            const CGSize content = scroll->contentSize();
            const CGRect b = scroll->bounds();
            const CGRect& t = text.rect;
            const CGRect& o = obstacle.visible;
            // Along y: the text moves up by d for d in [lo, hi].
            auto clearAlong = [](CGFloat lo, CGFloat hi, CGFloat tMin, CGFloat tMax, CGFloat oMin, CGFloat oMax, CGFloat sMin,
                                 CGFloat sMax) {
                const CGFloat inLo = std::max(lo, tMax - sMax), inHi = std::min(hi, tMin - sMin);
                // Past the obstacle's start, or back beyond its end.
                if (std::max(inLo, tMax - oMin) <= inHi + kSlack) return true;
                return inLo <= std::min(inHi, tMin - oMax) + kSlack;
            };
            const CGFloat minY = -inset.top, maxY = std::max(minY, content.height + inset.bottom - b.size.height);
            if (clearAlong(minY - b.origin.y, maxY - b.origin.y, CGRectGetMinY(t), CGRectGetMaxY(t), CGRectGetMinY(o), CGRectGetMaxY(o),
                           CGRectGetMinY(seen), CGRectGetMaxY(seen)))
                return true;
            const CGFloat minX = -inset.left, maxX = std::max(minX, content.width + inset.right - b.size.width);
            if (maxX > minX &&
                clearAlong(minX - b.origin.x, maxX - b.origin.x, CGRectGetMinX(t), CGRectGetMaxX(t), CGRectGetMinX(o), CGRectGetMaxX(o),
                           CGRectGetMinX(seen), CGRectGetMaxX(seen)))
                return true;
        }
        return false;
    }

    void checkOverlaps() {
        for (const auto& text : nodes_) {
            if (text.role != Role::Text || text.hidden) continue;
            for (const auto& other : nodes_) {
                if (&other == &text || other.hidden || other.role == Role::None || related(text, other)) continue;
                if (other.role == Role::Text) {
                    // Each pair once; lines of text touch in their leading, so a fifth of the
                    // shorter line's height must be shared.
                    if (other.order < text.order) continue;
                    const CGFloat lineShare = std::min(text.visible.size.height, other.visible.size.height) / 5;
                    if (!overlaps(text.visible, other.visible, lineShare)) continue;
                    if (scrollsClear(text, other) || scrollsClear(other, text)) continue;
                    add(LayoutFinding::Kind::Overlap, text, "\"" + text.text + "\" and \"" + other.text + "\" are drawn over each other",
                        &other);
                } else if (other.role == Role::Mark) {
                    if (!overlaps(text.visible, other.visible)) continue;
                    // A picture or control beneath that holds the whole text is its background;
                    // one beneath an opaque view that holds the text (its card) is hidden by it.
                    if (other.order < text.order && contains(other.visible, text.visible)) continue;
                    if (other.order < text.order && backdropBetween(other, text)) continue;
                    if (scrollsClear(text, other)) continue;
                    add(LayoutFinding::Kind::Overlap, text,
                        "\"" + text.text + "\" and a " + other.view->className() + (other.order > text.order ? " over it" : " under it"),
                        &other);
                } else if (other.role == Role::Cover && other.order > text.order && other.coverAlpha >= kOpaqueAlpha) {
                    if (!overlaps(text.visible, other.visible)) continue;
                    if (scrollsClear(text, other)) continue;
                    add(LayoutFinding::Kind::Overlap, text, "\"" + text.text + "\" is partly covered by a " + other.view->className(), &other);
                }
            }
        }
    }

    // Texts and marks partly outside their window, or cut by a clipping ancestor that is no
    // scroll view; content of a scroll view is left alone.
    void checkEdges() {
        for (const auto& node : nodes_) {
            if ((node.role != Role::Text && node.role != Role::Mark) || node.hidden) continue;
            edge(node, node.rect, node.view->superview().get());
        }
        for (const auto& badge : badges_) {
            Node node;
            node.view = badge.button;
            node.path = badge.path;
            node.rect = badge.rect;
            if (!contains(badge.buttonRect, badge.rect)) {
                Node button;
                button.path = badge.path.substr(0, badge.path.rfind('/'));
                button.rect = badge.buttonRect;
                add(LayoutFinding::Kind::ClippedByAncestor, node, "the badge runs past its tab's button, which ends its drawing", &button);
                continue;
            }
            edge(node, node.rect, badge.button);
        }
    }

    void edge(const Node& node, const CGRect& rect, UIView* from) {
        for (UIView* up = from; up; up = up->superview().get()) {
            if (dynamic_cast<UIScrollView*>(up)) return;
            if (dynamic_cast<UIWindow*>(up)) break;
            if (!up->clipsToBounds()) continue;
            const CGRect clip = UIDriver::screenRect(*up, up->bounds());
            if (!contains(clip, rect)) {
                Node other;
                other.path = pathOf(up);
                other.rect = clip;
                add(LayoutFinding::Kind::ClippedByAncestor, node, describeNode(node) + " is cut by a " + up->className() + " that clips", &other);
                return;
            }
        }
        auto window = node.view ? node.view->window() : nullptr;
        auto it = windowRects_.find(window.get());
        if (it == windowRects_.end()) return;
        if (!contains(it->second, rect)) {
            Node other;
            other.path = window->className();
            other.rect = it->second;
            add(LayoutFinding::Kind::OutsideWindow, node, describeNode(node) + " is partly outside its window", &other);
        }
    }

    static std::string describeNode(const Node& node) {
        if (!node.text.empty()) return "\"" + node.text + "\"";
        return node.view ? "a " + node.view->className() : "it";
    }

    std::string pathOf(const UIView* view) const {
        for (const auto& node : nodes_) {
            if (node.view == view) return node.path;
        }
        return view->className();
    }

    // The bottom (right) of what can be seen of a scroll view: the window, its clipping
    // ancestors, and bars or opaque views painted over it across its whole width (height).
    void checkScrollViews() {
        for (const auto& node : nodes_) {
            auto scroll = dynamic_cast<UIScrollView*>(node.view);
            if (!scroll || !scroll->isScrollEnabled()) continue;
            // A list under the dimming layer of a sheet is not what the screen shows now.
            if (whollyUnder(node, false)) continue;
            CGRect seen = UIDriver::visibleScreenRect(*scroll);
            if (CGRectIsNull(seen)) continue;
            CGFloat bottom = CGRectGetMaxY(seen), right = CGRectGetMaxX(seen);
            for (std::size_t j = node.order + 1; j < nodes_.size(); ++j) {
                const Node& over = nodes_[j];
                if (isAncestor(scroll, over.view)) continue;
                const bool opaque = (over.role == Role::Cover && over.coverAlpha >= kOpaqueAlpha) || isScreenBar(*over.view);
                if (!opaque) continue;
                const CGRect r = UIDriver::visibleScreenRect(*over.view);
                if (CGRectIsNull(r)) continue;
                if (CGRectGetMinX(r) <= CGRectGetMinX(seen) + kSlack && CGRectGetMaxX(r) >= CGRectGetMaxX(seen) - kSlack &&
                    CGRectGetMaxY(r) >= bottom - kSlack && CGRectGetMinY(r) > CGRectGetMinY(seen))
                    bottom = std::min(bottom, CGRectGetMinY(r));
                if (CGRectGetMinY(r) <= CGRectGetMinY(seen) + kSlack && CGRectGetMaxY(r) >= CGRectGetMaxY(seen) - kSlack &&
                    CGRectGetMaxX(r) >= right - kSlack && CGRectGetMinX(r) > CGRectGetMinX(seen))
                    right = std::min(right, CGRectGetMinX(r));
            }
            const UIEdgeInsets inset = scroll->contentInset();
            const CGSize content = scroll->contentSize();
            const CGRect b = scroll->bounds();
            const CGRect onScreen = UIDriver::screenRect(*scroll, b);
            // A scroll view inside one that scrolls the same way is brought into view by it:
            // the outer one's end is what counts along that axis.
            bool outerScrollsY = false, outerScrollsX = false;
            for (UIScrollView* outer : scrollAncestors(scroll)) {
                const UIEdgeInsets i = outer->contentInset();
                const CGSize c = outer->contentSize();
                const CGSize s = outer->bounds().size;
                outerScrollsY = outerScrollsY || c.height + i.top + i.bottom > s.height + kSlack;
                outerScrollsX = outerScrollsX || c.width + i.left + i.right > s.width + kSlack;
            }
            if (content.height > 0 && !outerScrollsY) {
                const CGFloat maxY = std::max(-inset.top, content.height + inset.bottom - b.size.height);
                const CGFloat end = CGRectGetMinY(onScreen) + content.height - maxY;
                if (end > bottom + 1) {
                    Node n = node;
                    n.rect = onScreen;
                    add(LayoutFinding::Kind::ScrollEndUnreachable, n,
                        "its content ends " + pointsText(end - bottom) + " pt below what can be seen of it, scrolled to its end");
                    continue;
                }
            }
            if (content.width > 0 && !outerScrollsX) {
                const CGFloat maxX = std::max(-inset.left, content.width + inset.right - b.size.width);
                const CGFloat end = CGRectGetMinX(onScreen) + content.width - maxX;
                if (end > right + 1) {
                    Node n = node;
                    n.rect = onScreen;
                    add(LayoutFinding::Kind::ScrollEndUnreachable, n,
                        "its content ends " + pointsText(end - right) + " pt right of what can be seen of it, scrolled to its end");
                }
            }
        }
    }

    // Strict ancestors of the views of every controller shown in the window: containers.
    static void collectContainers(const std::shared_ptr<UIViewController>& controller, std::set<const UIView*>& containers,
                                  std::set<const UIViewController*>& seen) {
        if (!controller || !seen.insert(controller.get()).second) return;
        if (auto view = controller->viewIfLoaded(); view && view->window()) {
            for (auto up = view->superview(); up; up = up->superview()) containers.insert(up.get());
        }
        for (const auto& child : controller->childViewControllers()) collectContainers(child, containers, seen);
        collectContainers(controller->presentedViewController(), containers, seen);
    }

    void checkBand() {
        auto window = UIWindow::keyWindow();
        if (!window || !UIDriver::isVisible(*window)) return;
        const Node* tabBar = nullptr;
        for (const auto& node : nodes_) {
            if (dynamic_cast<UITabBar*>(node.view) && node.view->window() == window && !CGRectIsNull(UIDriver::visibleScreenRect(*node.view)))
                tabBar = &node;
        }
        if (!tabBar) return;
        std::set<const UIView*> containers{window.get()};
        std::set<const UIViewController*> seen;
        collectContainers(std::dynamic_pointer_cast<UIViewController>(window->rootViewController()), containers, seen);
        const CGFloat top = screenContentBelowBars().barsBottom;
        const CGFloat bottom = CGRectGetMinY(UIDriver::visibleScreenRect(*tabBar->view));
        if (bottom - top < 1) return;
        // The rows each covering view takes, merged.
        std::vector<std::pair<CGFloat, CGFloat>> rows;
        for (const auto& node : nodes_) {
            if (node.view->window() != window || containers.count(node.view) || node.view == tabBar->view) continue;
            const CGRect r = UIDriver::visibleScreenRect(*node.view);
            if (CGRectIsNull(r)) continue;
            rows.emplace_back(CGRectGetMinY(r), CGRectGetMaxY(r));
        }
        std::sort(rows.begin(), rows.end());
        CGFloat y = top;
        auto gap = [&](CGFloat from, CGFloat to) {
            // A point or so between views is a seam, not a band.
            if (to - from < 2) return;
            Node band;
            band.path = window->className();
            band.rect = CGRectMake(0, from, CGRectGetWidth(windowRects_[window.get()]), to - from);
            add(LayoutFinding::Kind::UncoveredBand, band,
                "a band " + pointsText(to - from) + " pt high above the tab bar that no view covers", tabBar);
        };
        for (const auto& [from, to] : rows) {
            if (from >= bottom) break;
            if (from > y) gap(y, std::min(from, bottom));
            y = std::max(y, to);
            if (y >= bottom) break;
        }
        if (y < bottom) gap(y, bottom);
    }

    struct Badge {
        CGRect rect;
        CGRect buttonRect;
        std::string path;
        UIView* button;
    };

    std::vector<Node> nodes_;
    std::vector<Badge> badges_;
    const UIView* keyboard_ = nullptr;
    CGRect keyboardFrame_ = CGRectNull;
    std::map<const UIView*, CGRect> windowRects_;
    std::vector<LayoutFinding> findings_;
};

}  // namespace
}  // namespace layoutcheck

const char* layoutFindingKindName(LayoutFinding::Kind kind) {
    switch (kind) {
        case LayoutFinding::Kind::TextCut: return "text-cut";
        case LayoutFinding::Kind::Overlap: return "overlap";
        case LayoutFinding::Kind::OutsideWindow: return "outside-window";
        case LayoutFinding::Kind::ClippedByAncestor: return "clipped";
        case LayoutFinding::Kind::ScrollEndUnreachable: return "scroll-end";
        case LayoutFinding::Kind::UncoveredBand: return "uncovered-band";
        case LayoutFinding::Kind::TitleCut: return "title-cut";
        case LayoutFinding::Kind::TooWide: return "too-wide";
        case LayoutFinding::Kind::EmptyImage: return "empty-image";
        case LayoutFinding::Kind::CaptionAlone: return "caption-alone";
        case LayoutFinding::Kind::NoGlyph: return "no-glyph";
        case LayoutFinding::Kind::Covered: return "covered";
    }
    return "?";
}

std::vector<LayoutFinding> checkLayout() { return layoutcheck::Check().run(); }

std::string layoutFindingsJson(const std::vector<LayoutFinding>& findings) {
    auto rect = [](const CGRect& r) {
        if (CGRectIsNull(r)) return nlohmann::json(nullptr);
        auto round = [](CGFloat v) { return std::round(v * 10) / 10; };
        return nlohmann::json::array({round(r.origin.x), round(r.origin.y), round(r.size.width), round(r.size.height)});
    };
    nlohmann::json out = nlohmann::json::array();
    for (const auto& f : findings) {
        out.push_back({{"kind", layoutFindingKindName(f.kind)},
                       {"path", f.path},
                       {"frame", rect(f.frame)},
                       {"other", f.otherPath},
                       {"otherFrame", rect(f.otherFrame)},
                       {"detail", f.detail}});
    }
    return out.dump();
}

}  // namespace platform
