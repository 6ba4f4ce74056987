#pragma once
// Comparing colours across colour spaces: a grey (white and alpha) colour counts as the RGB
// colour of the same white in each channel with the same alpha; the two are then compared as
// colours are. A missing colour equals nothing (as a message to nil answers NO).

#include "platform/graphics/UIColor.h"

namespace UIColor_Equalable {

bool isEqualToColor(const UIColorRef& color, const UIColorRef& other);

}  // namespace UIColor_Equalable
