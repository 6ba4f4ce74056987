#pragma once
// A label that tells which character a finger is on: touches that begin on the label report
// the UTF-16 index of the character under the finger as they begin, move and end (NSNotFound
// while the finger is off the text: beside a line, above the first or below the last), and a
// cancelled touch reports itself. Indices come from the layout the label draws (its bounds,
// insets, lines and break mode), so they match what the user sees. Only the first finger
// counts; touches do not go on to the next responder. Main thread only.
//
//     label = alloc<TouchableCharacterLabel>();
//     label->initWithFrame(frame);
//     label->setCharacterTouchDelegate(self);   // weak
//
// A label that is not user-interaction enabled gets no touches, as any view.

#include <memory>

#include "platform/uikit/controls/UILabel.h"

class TouchableCharacterLabel;

class TouchableCharacterLabelDelegate {
public:
    virtual ~TouchableCharacterLabelDelegate() = default;
    virtual void touchableLabelTouchBeganOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label,
                                                     NSUInteger index) {
        (void)label, (void)index;
    }
    virtual void touchableLabelTouchMovedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label,
                                                     NSUInteger index) {
        (void)label, (void)index;
    }
    virtual void touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>& label,
                                                     NSUInteger index) {
        (void)label, (void)index;
    }
    virtual void touchableLabelTouchCancelled(const std::shared_ptr<TouchableCharacterLabel>& label) { (void)label; }
};

class TouchableCharacterLabel : public UILabel {
public:
    // User interaction is on (a plain label has it off).
    TouchableCharacterLabel();

    std::shared_ptr<TouchableCharacterLabelDelegate> characterTouchDelegate() const { return delegate_.lock(); }
    void setCharacterTouchDelegate(const std::shared_ptr<TouchableCharacterLabelDelegate>& delegate) {
        delegate_ = delegate;
    }

    // The character drawn at a point of the label's own coordinates, or NSNotFound off the text.
    NSUInteger characterIndexAtPoint(CGPoint point) const;

    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;

private:
    // The tracked touch's character, or nullopt when the touches are not the tracked one's.
    std::optional<NSUInteger> trackedIndex(const UITouchSet& touches);

    std::weak_ptr<TouchableCharacterLabelDelegate> delegate_;
    std::weak_ptr<UITouch> tracked_;
};
