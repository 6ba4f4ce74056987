#pragma once
// The kit's colours, shared by its widgets so that one shade is written once:
//   accent             RGB(255, 139, 15): tints, selected and highlighted states, counters
//   pageBackground     RGB(245, 245, 245)
//   separator          RGB(236, 236, 236)
//   textMain           RGB(51, 51, 51)
//   textSecondary      RGB(102, 102, 102)
//   textPlaceholder    RGB(179, 179, 179): placeholders and counts
//   dimming            white 0.1 at alpha 0.4: the veil behind panels and masks
//   overlayBox         white 0.1 at alpha 0.65: toasts and loading boxes

#include "platform/graphics/UIColor.h"

namespace KLPalette {

// An RGB colour from 0...255 components.
UIColorRef rgb(int red, int green, int blue, CGFloat alpha = 1);

const UIColorRef& accent();
const UIColorRef& pageBackground();
const UIColorRef& separator();
const UIColorRef& textMain();
const UIColorRef& textSecondary();
const UIColorRef& textPlaceholder();
const UIColorRef& dimming();
const UIColorRef& overlayBox();

}  // namespace KLPalette
