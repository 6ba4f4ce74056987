#pragma once
// Groups layer changes. Outside an explicit begin/commit, settings apply to the implicit
// transaction of the current run-loop turn, which ends at the turn's commit. Explicit
// transactions nest; each level starts with the defaults (actions on, 0.25 s, default pacing).
// A completion block runs once every animation added while its level was open has ended,
// view animations included (on the next turn when there were none).

#include <functional>

#include "platform/uikit/view/CAAnimation.h"

class CATransaction {
public:
    static void begin();
    static void commit();
    // Commits the layout and drawing of the view tree now (the end of a run-loop turn).
    static void flush();

    static bool disableActions();
    static void setDisableActions(bool disable);
    static CFTimeInterval animationDuration();
    static void setAnimationDuration(CFTimeInterval duration);
    static CAMediaTimingFunctionRef animationTimingFunction();
    static void setAnimationTimingFunction(CAMediaTimingFunctionRef function);
    static std::function<void()> completionBlock();
    static void setCompletionBlock(std::function<void()> block);
};

namespace platform {
class AnimationCompletionGroup;
// The completion group of the innermost level with a completion block, if any.
std::shared_ptr<AnimationCompletionGroup> currentTransactionGroup();
// Ends the implicit transaction (at the end of each run-loop turn).
void endImplicitTransaction();
void resetTransactions();
}  // namespace platform
