/*
 * Presents the hint once, records that in the user defaults, and keeps only a weak pointer for
 * dismissing it.
 */
#include "booking/KLVoiceInformGuide.h"

#include <cmath>
#include <utility>

#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/overlays/KLPopoverView.h"

void KLVoiceInformGuide::dismiss() {
    // Empties popover_ before dismissing, so a repeated call does nothing; a popover already
    // destroyed locks to null.
    if (auto popover = std::exchange(popover_, {}).lock()) popover->dismiss();
}

bool KLVoiceInformGuide::show(const std::shared_ptr<UIView>& host) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (defaults->boolForKey(kVoiceInformGuideKey) || !host || !host->window()) return false;
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(0, 0, 120, 0));
    label->setText("留言可以录制语音啦，赶紧来试试");
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(UIColor::colorWithWhite(0.4, 1));
    label->setNumberOfLines(0);
    const CGSize fit = label->sizeThatFits(CGSizeMake(120, 1000));
    label->setFrame(CGRectMake(0, 0, 120, std::ceil(fit.height)));
    auto popover = alloc<KLPopoverView>();
    popover->initWithContentView(label);
    popover->setShowArrow(true);
    popover->setPosition(KLPopoverView::kPositionBelow);
    popover->presentFromView(host);
    // Set only after presenting, so a call refused for lack of a window does not use up the hint.
    defaults->setBool(true, kVoiceInformGuideKey);
    defaults->synchronize();
    popover_ = popover;
    return true;
}
