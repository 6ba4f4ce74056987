/*
 * Keeps a stack of animation settings shared by the whole process, with an implicit level at the
 * bottom that is never popped. begin pushes a level and commit pops it, while
 * endImplicitTransaction closes and renews the bottom one. Setters write to the top level, and no
 * lock guards the stack.
 */
#include "platform/uikit/view/CATransaction.h"

#include <vector>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

// A nested level starts from these defaults; it doesn't copy duration or timing from the level
// below.
struct Level {
    bool disableActions = false;
    double duration = 0.25;
    CAMediaTimingFunctionRef timing;
    // Shared with the level's completion group, which runs whatever block it holds last.
    std::shared_ptr<std::function<void()>> completion;
    std::shared_ptr<platform::AnimationCompletionGroup> group;
};

// levels[0] is the implicit transaction of the turn.
std::vector<Level>& levels() {
    static std::vector<Level> stack(1);
    return stack;
}

Level& top() { return levels().back(); }

// Gives up the hold that setCompletionBlock took with retain.
void closeLevel(Level& level) {
    if (level.group) level.group->release(true, false);
    level.group.reset();
}

}  // namespace

void CATransaction::begin() { levels().emplace_back(); }

void CATransaction::commit() {
    auto& stack = levels();
    if (stack.size() <= 1) {
        platform::logProblem("CATransaction commit without a matching begin");
        return;
    }
    // Moved out and popped before closing, because a completion block run by the release may
    // itself change the stack.
    Level level = std::move(stack.back());
    stack.pop_back();
    closeLevel(level);
}

void CATransaction::flush() { platform::commitViewTree(); }

bool CATransaction::disableActions() {
    // One disabling level is enough, so an inner level can't turn actions back on.
    for (auto it = levels().rbegin(); it != levels().rend(); ++it) {
        if (it->disableActions) return true;
    }
    return false;
}

void CATransaction::setDisableActions(bool disable) { top().disableActions = disable; }
CFTimeInterval CATransaction::animationDuration() { return top().duration; }
void CATransaction::setAnimationDuration(CFTimeInterval duration) { top().duration = duration; }

CAMediaTimingFunctionRef CATransaction::animationTimingFunction() { return top().timing; }
void CATransaction::setAnimationTimingFunction(CAMediaTimingFunctionRef function) { top().timing = std::move(function); }
std::function<void()> CATransaction::completionBlock() {
    return top().completion ? *top().completion : std::function<void()>();
}

void CATransaction::setCompletionBlock(std::function<void()> block) {
    Level& level = top();
    // The group is made and retained once per level; later calls only swap the block in the shared
    // slot. The lambda captures the slot, not the Level, which moves when the stack grows or pops.
    if (!level.completion) {
        level.completion = std::make_shared<std::function<void()>>();
        auto slot = level.completion;
        level.group = std::make_shared<platform::AnimationCompletionGroup>([slot](bool) {
            if (*slot) (*slot)();
        });
        level.group->retain();
    }
    *level.completion = std::move(block);
}

namespace platform {

std::shared_ptr<AnimationCompletionGroup> currentTransactionGroup() {
    // The innermost level with a group wins, so a nested level without a completion block uses the
    // outer one's group.
    for (auto it = levels().rbegin(); it != levels().rend(); ++it) {
        if (it->group) return it->group;
    }
    return nullptr;
}

void endImplicitTransaction() {
    auto& stack = levels();
    if (stack.size() != 1) return;  // an explicit transaction is still open
    Level level = std::move(stack[0]);
    // Renewed before closing, so settings made by a completion block land in the fresh level.
    stack[0] = Level();
    closeLevel(level);
}

void resetTransactions() {
    // Drops open levels without going through closeLevel.
    levels().assign(1, Level());
}

}  // namespace platform
