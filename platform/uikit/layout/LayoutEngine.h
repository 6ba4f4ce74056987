#pragma once
// The layout engine behind constraints (internal to the view layer).
//
// One engine per tree: the root of a tree (a window, or the top view of a detached tree that
// is laid out) owns it. It holds the active constraints of the tree's views in a solver,
// together with what the views imply themselves: a view that translates its autoresizing mask
// is held at its frame, a view with an intrinsic content size hugs it and resists being
// squeezed below it at its priorities, a guide anchored to an edge sits there, and the root
// keeps its size. A view or guide takes part when a constraint mentions it (or mentions a view
// below it, whose position is counted from its ancestors).
//
// update(): brings the solver up to date with the tree (cheaply when only constants, frames or
// intrinsic sizes changed), then sets the frames of the taking-part views that do not translate
// their mask, parents first, rounded to the pixel grid, and repeats while setting frames
// changed something the solution depends on (a label that wraps at its new width).
//
// A fitting pass (systemLayoutSizeFittingSize) builds a short-lived engine over a view's
// subtree, the view's own size free and pulled towards the target, and reads the size; it
// changes no frame and leaves the tree's own engine alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/uikit/layout/LayoutTypes.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/layout/solver/Solver.h"

class UIView;
class UILayoutGuide;

namespace platform::layout {

class Engine;
struct ItemRecord;

// The layout side of a view, made on first use (UIView::layoutState()).
struct ViewLayoutState {
    ViewLayoutState();
    ~ViewLayoutState();

    std::vector<NSLayoutConstraintRef> constraints;  // held, in the order added
    std::vector<std::shared_ptr<UILayoutGuide>> guides;
    bool translatesAutoresizingMask = true;
    UILayoutPriority hugging[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
    UILayoutPriority compression[2] = {UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh};
    // The engine of the tree this view is the root of.
    std::unique_ptr<Engine> engine;
    // Where the view takes part (not in a fitting pass).
    Engine* memberOf = nullptr;
    ItemRecord* record = nullptr;
    // Constraints the builder installed with this view as first item (ConstraintBuilder.h).
    std::vector<std::weak_ptr<NSLayoutConstraint>> builderConstraints;
};

// Something the engines must look at again: constraints added or removed, views moved,
// translation or content priorities changed. Engines re-read their trees at their next update.
void structureChanged();

// The view's tree's root (the view itself when it has no superview).
UIView& treeRoot(UIView& view);

// Installs the engine into the view commit (once per reset of the view layer).
void ensureInstalled();

// Updates constraints (deepest first) and solves the tree of `view`, setting frames.
void updateTree(UIView& view);

// Called by the view tree after `view` moved away from `oldSuperview` (nullptr when it had
// none): constraints that tied the moved subtree to views outside it are removed, and an
// engine the view owned as a root is dropped.
void viewDidMove(UIView& view, UIView* oldSuperview);

// Removes the constraints held by `from` and its ancestors that name an item for which
// `touches` is true.
void removeConstraintsAbove(UIView* from, const std::function<bool(NSObject* item)>& touches);

// Base layoutSubviews: solves again when constraints changed since the pass began.
void layoutSubviewsOf(UIView& view);

// Size of the view and its subtree as their constraints lay them out, pulled towards target.
CGSize fittingSize(UIView& view, CGSize target, UILayoutPriority horizontal, UILayoutPriority vertical);

struct ConstraintRecord;

class Engine {
public:
    enum class Mode { Tree, Fitting };
    Engine(UIView& root, Mode mode);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void update();
    // Fitting mode: the root's size for a target.
    CGSize fit(CGSize target, UILayoutPriority horizontal, UILayoutPriority vertical);
    // Whether update() has anything to do.
    bool isDirty() const;

    // From the items and constraints.
    void constantChanged(ConstraintRecord& record);
    void intrinsicChanged(ItemRecord& record);
    void guideLengthChanged(ItemRecord& record);
    // Takes the constraint out (it moves to another engine).
    void forget(NSLayoutConstraint& constraint);

    // Whether update() is running (the engine cannot be freed now).
    bool busy() const { return updating_; }

private:
    void sync();
    void collect(UIView& view, std::vector<NSLayoutConstraintRef>& fresh);
    void install(const NSLayoutConstraintRef& constraint);
    void uninstall(ConstraintRecord& record);
    void sweep();
    ItemRecord* find(NSObject* item);
    ItemRecord* acquire(NSObject* item);
    void release(ItemRecord* record);
    void dropItem(ItemRecord* record);
    void buildOwn(ItemRecord& record);
    void clearOwn(ItemRecord& record);
    void updateIntrinsic(ItemRecord& record);
    void refreshBaselines(ItemRecord& record);
    bool refreshSettings();
    bool refresh();
    void orderItems();
    void applyFrames();
    void applyContentSize(ItemRecord& record);

    // The solver, with conflicts resolved by breaking the latest added of the set.
    bool add(const solver::Constraint& constraint);
    void setConstant(const solver::Constraint& constraint, double constant);
    void remove(const solver::Constraint& constraint);
    void detach(const solver::Constraint& constraint);
    void breakConstraint(const solver::Constraint& broken, const std::vector<solver::Constraint>& set);
    std::string describe(const solver::Constraint& constraint) const;

    // Tree shape as this engine sees it: the root has no parent.
    NSObject* parentOf(NSObject* node) const;
    bool inTree(NSObject* node) const;

    UIView* root_;
    Mode mode_;
    solver::Solver solver_;
    std::vector<std::unique_ptr<ItemRecord>> items_;      // in the order they joined
    std::vector<ItemRecord*> order_;                      // parents first
    std::vector<std::unique_ptr<ConstraintRecord>> records_;
    std::unordered_map<const NSObject*, ItemRecord*> fittingIndex_;
    std::vector<ItemRecord*> intrinsicDirty_;
    std::uint64_t syncedGeneration_ = 0;
    std::uint64_t stamp_ = 0;
    bool pendingApply_ = true;
    bool orderDirty_ = true;
    bool updating_ = false;
    CGSize fitTarget_{};
    UILayoutPriority fitPriority_[2] = {UILayoutPriorityFittingSizeLevel, UILayoutPriorityFittingSizeLevel};
};

}  // namespace platform::layout
