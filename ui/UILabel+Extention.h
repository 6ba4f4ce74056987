#pragma once
// Padding for labels.

#include "platform/graphics/UIGeometry.h"

class UILabel;

namespace UILabel_Extention {

// The label's padding: with a text, it is drawn inside the insets and its fitted size grows by
// them; without, it takes its whole rectangle and no extra size.
void setTextEdgeInsets(UILabel& label, const UIEdgeInsets& insets);
UIEdgeInsets textEdgeInsets(const UILabel& label);

}  // namespace UILabel_Extention
