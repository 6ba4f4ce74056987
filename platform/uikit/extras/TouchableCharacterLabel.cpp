/*
 * Maps a touch to the character beneath it and passes that on to a weakly held delegate.
 * touchesBegan picks one touch and keeps it in tracked_; the move, end and cancel handlers act
 * only when trackedIndex finds that touch in their set, and ending or cancelling frees the place
 * for the next finger.
 */
#include "platform/uikit/extras/TouchableCharacterLabel.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/events/UITouch.h"

KELO_CLASS(TouchableCharacterLabel) {}

TouchableCharacterLabel::TouchableCharacterLabel() { setUserInteractionEnabled(true); }

NSUInteger TouchableCharacterLabel::characterIndexAtPoint(CGPoint point) const {
    auto drawn = textLayoutInRect(bounds());
    if (!drawn || drawn->layout->lines().empty()) return NSNotFound;
    const CGPoint local{point.x - drawn->origin.x, point.y - drawn->origin.y};
    // Only a point on a line's glyphs is on the text; characterIndexAtPoint clamps the rest.
    for (const platform::TextLine& line : drawn->layout->lines()) {
        // As wide as the line's glyphs but as high as its whole fragment, so a finger just above a
        // low glyph still hits it. The right and bottom edges are excluded, so two lines that
        // touch do not both claim a point.
        const CGRect band{line.used.origin.x, line.fragment.origin.y, line.used.size.width, line.fragment.size.height};
        if (local.x >= CGRectGetMinX(band) && local.x < CGRectGetMaxX(band) && local.y >= CGRectGetMinY(band) &&
            local.y < CGRectGetMaxY(band)) {
            return drawn->layout->characterIndexAtPoint(local);
        }
    }
    return NSNotFound;
}

// nullopt means that another finger moved, while NSNotFound means that the tracked finger is off
// the text, which is still reported.
std::optional<NSUInteger> TouchableCharacterLabel::trackedIndex(const UITouchSet& touches) {
    auto tracked = tracked_.lock();
    if (!tracked) return std::nullopt;
    for (const auto& touch : touches) {
        if (touch == tracked) return characterIndexAtPoint(touch->locationInView(self<UIView>()));
    }
    return std::nullopt;
}

void TouchableCharacterLabel::touchesBegan(const UITouchSet& touches, const UIEventRef&) {
    if (tracked_.lock() || touches.empty()) return;
    tracked_ = *touches.begin();
    // Has a value here, since tracked_ was just taken from this very set.
    const NSUInteger index = *trackedIndex(touches);
    if (auto delegate = characterTouchDelegate()) delegate->touchableLabelTouchBeganOnCharacter(self<TouchableCharacterLabel>(), index);
}

void TouchableCharacterLabel::touchesMoved(const UITouchSet& touches, const UIEventRef&) {
    auto index = trackedIndex(touches);
    if (!index) return;
    if (auto delegate = characterTouchDelegate()) delegate->touchableLabelTouchMovedOnCharacter(self<TouchableCharacterLabel>(), *index);
}

void TouchableCharacterLabel::touchesEnded(const UITouchSet& touches, const UIEventRef&) {
    auto index = trackedIndex(touches);
    if (!index) return;
    // Cleared after the index is found, which needs tracked_, and before the delegate runs, so
    // that a call back into the label finds no touch tracked.
    tracked_.reset();
    if (auto delegate = characterTouchDelegate()) delegate->touchableLabelTouchEndedOnCharacter(self<TouchableCharacterLabel>(), *index);
}

void TouchableCharacterLabel::touchesCancelled(const UITouchSet& touches, const UIEventRef&) {
    if (!trackedIndex(touches)) return;
    tracked_.reset();
    if (auto delegate = characterTouchDelegate()) delegate->touchableLabelTouchCancelled(self<TouchableCharacterLabel>());
}
