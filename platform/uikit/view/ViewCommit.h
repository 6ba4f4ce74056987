#pragma once
// The commit of the view tree, done at the end of every pass of the main run loop (and by
// the headless driver after each action): for every visible window, the layout engine updates
// constraints and solves, the layout pass runs top-down, then the drawing pass; then the
// layers of the tree count as on screen (implicit animations start from here on) and the
// turn's implicit transaction ends.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/Hooks.h"

class UIView;

namespace platform {

// Constraint-based layout plugs in here.
class ViewLayoutEngine {
public:
    virtual ~ViewLayoutEngine() = default;
    // Before the layout pass of a subtree: update constraints (deepest first) and solve,
    // setting the frames of the views that take part.
    virtual void updateAndSolve(UIView& root) = 0;
    // A view's intrinsic content size changed.
    virtual void intrinsicContentSizeChanged(UIView& view) { (void)view; }
};
void setViewLayoutEngine(std::shared_ptr<ViewLayoutEngine> engine);
ViewLayoutEngine* viewLayoutEngine();

// Something changed that the next commit must see.
void requestViewCommit();
bool viewCommitRequested();
// Commits now (nothing while a commit is running).
void commitViewTree();
// How many commits ran (tests).
std::size_t viewCommitCount();
// Run after every commit (the host draws the screen then).
HookList<>& afterCommitHooks();

// Runs fn at every reset of the singletons (between tests): the view layer's global state.
void onEveryUIKitReset(std::function<void()> fn);

}  // namespace platform
