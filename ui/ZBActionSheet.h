#pragma once
// An action sheet that also closes (as if its first button were tapped) on a tap above it.

#include <memory>

#include "platform/uikit/controls/UIActionSheet.h"

class UITapGestureRecognizer;

class ZBActionSheet : public UIActionSheet {
public:
    // Shows the sheet as usual, then listens for taps on the area above it.
    void showInView(const UIViewRef& view);
    void tapOut(std::shared_ptr<UITapGestureRecognizer> recognizer);
};
