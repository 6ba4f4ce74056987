/*
 * Turns change requests into at most one commit per run loop pass. A request only sets a flag in
 * the shared CommitState; the end-of-pass hook reads it and walks the visible windows. Requests
 * made during a commit are parked separately, so layout that keeps marking itself cannot make the
 * loop commit forever.
 */
#include "platform/uikit/view/ViewCommit.h"

#include <cassert>
#include <vector>

#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/foundation/runloop/NSThread.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/CATransaction.h"
#include "platform/uikit/view/LayerTiles.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIWindow.h"

namespace platform {

namespace {

std::vector<std::function<void()>>& resetList() {
    static auto* list = new std::vector<std::function<void()>>();
    return *list;
}

void registerResets() {
    // Registers itself again after running, so the list also runs at the following reset.
    detail::registerSingletonReset([] {
        for (auto& fn : resetList()) fn();
        registerResets();
    });
}

struct CommitState {
    bool requested = false;
    // Asked for while a commit ran (a view marking itself in its own layout): waits for the
    // next pass that does real work.
    bool deferred = false;
    bool committing = false;
    std::size_t count = 0;
    std::shared_ptr<ViewLayoutEngine> engine;
};

CommitState& commitState() {
    static CommitState s;
    return s;
}

void markCommitted(CALayer& layer) {
    layer.markCommitted();
    for (const auto& sub : layer.sublayers()) markCommitted(*sub);
    if (layer.mask()) markCommitted(*layer.mask());
}

// Hidden layers wait: they are drawn when they show.
void displayTree(CALayer& layer) {
    if (layer.isHidden()) return;
    layer.displayIfPartUncovered();
    // A copy: drawing may change the sublayers without upsetting this loop.
    auto subs = layer.sublayers();
    for (const auto& sub : subs) displayTree(*sub);
    if (auto mask = layer.mask()) displayTree(*mask);
}

void endOfPass(bool didWork) {
    CommitState& s = commitState();
    // A deferred request is promoted only when the pass did work; an idle pass leaves it parked.
    if (s.deferred && didWork) {
        s.deferred = false;
        s.requested = true;
    }
    if (s.requested) commitViewTree();
    endImplicitTransaction();
}

// The commit joins the main loop's passes the first time anything asks for one.
void installCommitHook() {
    static const bool installed = [] {
        NSRunLoop::endOfPassHooks().add("UIKit.commit", 0, endOfPass);
        onEveryUIKitReset([] {
            // The engine is moved out first and released as this function ends, so its destructor
            // already meets the fresh state.
            auto engine = std::move(commitState().engine);
            commitState() = CommitState();
            AnimationEngine::reset();
        });
        return true;
    }();
    (void)installed;
}

}  // namespace

void onEveryUIKitReset(std::function<void()> fn) {
    static const bool registered = [] {
        registerResets();
        return true;
    }();
    (void)registered;
    resetList().push_back(std::move(fn));
}

void setViewLayoutEngine(std::shared_ptr<ViewLayoutEngine> engine) {
    installCommitHook();
    commitState().engine = std::move(engine);
}

ViewLayoutEngine* viewLayoutEngine() { return commitState().engine.get(); }

void requestViewCommit() {
    // The view tree belongs to the main thread.
    assert(isMainSystemThread());
    installCommitHook();
    if (commitState().committing) {
        commitState().deferred = true;
    } else {
        commitState().requested = true;
    }
}

bool viewCommitRequested() { return commitState().requested || commitState().deferred; }

void commitViewTree() {
    installCommitHook();
    CommitState& s = commitState();
    // A nested call returns here, before it can clear the flags or walk the tree again.
    if (s.committing) return;
    s.committing = true;
    // Cleared before the walk, so whatever layout asks for from here on survives as deferred.
    s.requested = false;
    s.deferred = false;
    ++s.count;
    LayerTiles::beginFrame();
    // Each window finishes all its steps before the next starts: solved frames feed layout, and
    // layout settles what is drawn.
    for (const auto& window : UIWindow::visibleWindows()) {
        if (auto* engine = s.engine.get()) engine->updateAndSolve(*window);
        UIView::layoutSubtree(*window);
        displayTree(*window->layer());
        markCommitted(*window->layer());
    }
    // Dropped before the hooks run, so a hook's request counts as a normal one for the next pass.
    s.committing = false;
    auto& after = afterCommitHooks();
    if (!after.empty()) after.run();
}

HookList<>& afterCommitHooks() {
    static auto* hooks = new HookList<>();
    return *hooks;
}

std::size_t viewCommitCount() { return commitState().count; }

}  // namespace platform
