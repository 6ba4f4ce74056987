#pragma once
// The screen, sized by the settings (375 x 667 points at scale 2 by default).

#include <memory>

#include "platform/foundation/base/NSObject.h"
#include "platform/graphics/CGGeometry.h"

class UIScreen : public NSObject {
public:
    static std::shared_ptr<UIScreen> mainScreen();

    // (0, 0, width, height) in points, read from the settings each time.
    CGRect bounds() const;
    CGFloat scale() const;
    CGFloat nativeScale() const { return scale(); }
    // The bounds below the status bar.
    CGRect applicationFrame() const;
    // The pixel size.
    CGRect nativeBounds() const;
};
