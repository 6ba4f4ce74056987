/*
 * Once the sheet is on screen, puts a tap recognizer on the view that holds it, and dismisses the
 * sheet with button index 0 when a tap has a negative y in the sheet's own coordinates.
 */
#include "ui/ZBActionSheet.h"

#include "platform/uikit/events/UITapGestureRecognizer.h"

void ZBActionSheet::showInView(const UIViewRef& view) {
    UIActionSheet::showInView(view);
    auto area = superview();
    if (!area) return;
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapOut:", &ZBActionSheet::tapOut));
    tap->setCancelsTouchesInView(false);
    area->addGestureRecognizer(tap);
}

void ZBActionSheet::tapOut(std::shared_ptr<UITapGestureRecognizer> recognizer) {
    if (!recognizer) return;
    if (recognizer->locationInView(self<UIView>()).y < 0) dismissWithClickedButtonIndex(0, true);
}
