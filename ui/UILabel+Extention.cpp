/*
 * Forwards to the label's own inset property, so nothing is stored here.
 */
#include "ui/UILabel+Extention.h"

#include "platform/uikit/controls/UILabel.h"

namespace UILabel_Extention {

void setTextEdgeInsets(UILabel& label, const UIEdgeInsets& insets) { label.setTextEdgeInsets(insets); }
UIEdgeInsets textEdgeInsets(const UILabel& label) { return label.textEdgeInsets(); }

}  // namespace UILabel_Extention
