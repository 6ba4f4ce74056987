/*
 * Turns the constraints held by a view tree into frames by way of an incremental constraint
 * solver. A tree update first runs the views' updateConstraints, deepest first, then has the
 * engine kept at the root match its records against the constraints now in the tree, pass the
 * differences to the solver and write pixel-aligned frames back, round after round until nothing
 * changes. A global generation number tells an engine that its records are out of date, while new
 * constants, content sizes and guide lengths edit the solver in place. Fitting runs the same
 * machinery in a short-lived engine and returns a size without setting a frame. Constraints that
 * cannot hold together are broken, counted and reported, and may be tried again once something
 * else has gone.
 */
#include "platform/uikit/layout/LayoutEngine.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/uikit/layout/UILayoutGuide.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

namespace {

// One set for the whole process, shared by the engines of different trees; the counts run until
// the next UIKit reset.
struct LayoutDiagnostics {
    std::size_t conflicts = 0;
    std::size_t invalid = 0;
    std::function<void(const LayoutConflict&)> handler;
};

LayoutDiagnostics& diagnostics() {
    static LayoutDiagnostics d;
    return d;
}

}  // namespace

std::size_t layoutConflictCount() { return diagnostics().conflicts; }

// Replaces the handler before it; an empty function turns the callback off. It is called
// synchronously from the middle of solving, after the conflict has been counted and logged.
void setLayoutConflictHandler(std::function<void(const LayoutConflict&)> handler) {
    diagnostics().handler = std::move(handler);
}

std::size_t invalidLayoutConstraintCount() { return diagnostics().invalid; }

}  // namespace platform

namespace platform::layout {

namespace sv = platform::solver;

namespace {

// Counts structural changes in the whole process, not per tree, so a change in one tree makes the
// engines of others sync at their next update too. They then find their constraints as they were.
std::uint64_t& generation() {
    static std::uint64_t g = 1;
    return g;
}

// Engines dropped while they were busy (a frame change moved their root); freed later.
std::vector<std::unique_ptr<Engine>>& retiredEngines() {
    // The list is allocated and not deleted, so no retired engine is destroyed by static
    // destructors at exit, when state its destructor reaches for may already be gone.
    static auto* list = new std::vector<std::unique_ptr<Engine>>();
    return *list;
}

// Indexes ItemRecord::own. The four frame kinds must stay first and in the order x, y, width,
// height: Engine::refresh uses them directly as indexes into its arrays of frame values.
enum Own {
    FrameLeft,
    FrameTop,
    FrameWidth,
    FrameHeight,
    HugWidth,
    ResistWidth,
    HugHeight,
    ResistHeight,
    GuideLeft,
    GuideTop,
    GuideWidth,
    GuideHeight,
    OwnCount,
};

const char* ownNote(int kind) {
    switch (kind) {
        case FrameLeft:
        case FrameTop:
        case FrameWidth:
        case FrameHeight: return "frame";
        case HugWidth:
        case HugHeight: return "content hugging";
        case ResistWidth:
        case ResistHeight: return "compression resistance";
        default: return "guide";
    }
}

enum class Axis { X, Y };

struct AttributeInfo {
    bool valid = false;
    bool size = false;  // width or height
    Axis axis = Axis::X;
};

// Leading counts as left and trailing as right, whatever the text direction. An attribute not
// listed comes back with valid false, which makes install reject the constraint.
AttributeInfo infoOf(NSLayoutAttribute a) {
    switch (a) {
        case NSLayoutAttributeLeft:
        case NSLayoutAttributeRight:
        case NSLayoutAttributeLeading:
        case NSLayoutAttributeTrailing:
        case NSLayoutAttributeCenterX: return {true, false, Axis::X};
        case NSLayoutAttributeTop:
        case NSLayoutAttributeBottom:
        case NSLayoutAttributeCenterY:
        case NSLayoutAttributeLastBaseline:
        case NSLayoutAttributeFirstBaseline: return {true, false, Axis::Y};
        case NSLayoutAttributeWidth: return {true, true, Axis::X};
        case NSLayoutAttributeHeight: return {true, true, Axis::Y};
        default: return {};
    }
}

// Works from bounds, center and anchor point because the frame of a transformed view is its
// bounding box, not its own size. A 40 x 20 view centered at (100, 50) with its anchor at (0.5,
// 0.5) gives the origin (80, 40).
CGRect layoutRectOf(const UIView& view) {
    const CGSize size = view.bounds().size;
    const CGPoint center = view.center();
    const CGPoint anchor = view.layer()->anchorPoint();
    return {{center.x - anchor.x * size.width, center.y - anchor.y * size.height}, size};
}

CGFloat pixelScale() {
    // A scale that is not finite would turn the snapped frames into NaN, hence the fallback to 1.
    const CGFloat scale = UIScreen::mainScreen()->scale();
    return std::isfinite(scale) ? scale : 1;
}

void report(const std::string& text) { platform::logProblem(text); }

}  // namespace

// ---- Records ------------------------------------------------------------------------------------

struct ItemRecord {
    // Weak, so that taking part in layout does not keep a view alive. Lock it before touching the
    // raw pointers below, and hold the lock while using them.
    std::weak_ptr<NSObject> item;
    UIView* view = nullptr;  // exactly one of view and guide; valid while item is alive
    UILayoutGuide* guide = nullptr;
    // The place is relative to the parent, the superview or a guide's owning view, as a frame is.
    // Relating items under different parents therefore means adding up the places on the way.
    sv::Variable x, y, w, h;
    // Counts the uses by constraints, by anchored guides that hold their owner, and the hold fit
    // takes on its root. When it reaches zero the item's own constraints leave the solver.
    int refs = 0;
    int depth = 0;
    bool root = false;
    bool dead = false;
    ItemRecord* owner = nullptr;  // an anchored guide's view, held while the guide takes part
    // One slot per Own kind. A slot is empty when the kind does not apply to the item or the
    // solver turned it down, so check it before use.
    std::optional<sv::Constraint> own[OwnCount];
    // What the own constraints were made from.
    bool built = false;
    bool translates = false;  // the frame is held (views translating their mask, the root)
    CGRect frame{};
    // -1 on an axis means that no content size is in force there.
    CGSize intrinsic{-1, -1};
    UILayoutPriority hug[2]{};
    UILayoutPriority resist[2]{};
    UIRectEdge edge = UIRectEdgeNone;
    // How many live constraints rest on this item's baseline; at zero refreshBaselines can skip
    // its search through the records.
    int baselineUses = 0;
    // Set while the record waits in the engine's queue, so that it is queued once however often
    // its view reports a change.
    bool intrinsicDirty = false;
    bool applied = false;
    CGRect lastApplied{};
    // The content area of a view that measures it (scroll views), made when a constraint
    // from inside reaches its far edges.
    std::optional<sv::Variable> contentWidth;
    std::optional<sv::Variable> contentHeight;
    std::optional<CGFloat> lastContentWidth;
    std::optional<CGFloat> lastContentHeight;

    std::shared_ptr<NSObject> lock() const { return item.lock(); }
};

// Ties a constraint to what the solver holds for it. A live record is solved, broken (it lost a
// conflict or was refused) or invalid (it could not be expressed). A dead one only waits for
// sweep, because loops may still be passing over it.
struct ConstraintRecord {
    NSLayoutConstraintRef constraint;
    std::optional<sv::Constraint> solved;  // absent when invalid or broken
    double offset = 0;                     // the solver constant is offset - constant
    UILayoutPriority priority = 0;
    std::vector<ItemRecord*> uses;
    // Set for a side that uses a baseline. An offset without a value means that the view had no
    // baseline, and its bottom edge was used instead.
    ItemRecord* baselineFirst = nullptr;
    ItemRecord* baselineSecond = nullptr;
    std::optional<CGFloat> baselineFirstOffset;
    std::optional<CGFloat> baselineSecondOffset;
    bool broken = false;
    bool invalid = false;
    bool dead = false;
    // The number of the sync that last saw the constraint in the tree; an older number means it
    // has been taken out.
    std::uint64_t stamp = 0;
};

// ---- Shared state -------------------------------------------------------------------------------

ViewLayoutState::ViewLayoutState() = default;

ViewLayoutState::~ViewLayoutState() {
    // The engine's destructor looks up the states of its items, possibly including this one, so it
    // has to run while the other members still exist.
    engine.reset();
    // Only the counter: this may run late at exit, after the commit state is gone.
    if (!constraints.empty()) ++generation();
}

// For changes that alter which constraints exist or how they are built. A new constant or content
// size does not need it: those are edited in place without a sync.
void structureChanged() {
    ++generation();
    platform::requestViewCommit();
}

UIView& treeRoot(UIView& view) {
    UIView* top = &view;
    for (auto up = view.superview(); up; up = up->superview()) top = up.get();
    return *top;
}

namespace {

class AutoLayout final : public platform::ViewLayoutEngine {
public:
    void updateAndSolve(UIView& root) override { updateTree(root); }
    void intrinsicContentSizeChanged(UIView& view) override {
        ViewLayoutState* state = view.layoutStateIfAny();
        // A view outside any engine has nothing to mark, since its content size is read when a
        // record is first made for it.
        if (state && state->memberOf && state->record) state->memberOf->intrinsicChanged(*state->record);
    }
};

// Deepest first; a view's updateConstraints may add or remove subviews as it goes.
void updateConstraintsBelow(UIView& view) {
    const auto& subviews = view.subviews();
    for (std::size_t i = 0; i < subviews.size(); ++i) {
        // The strong reference keeps the subview alive if its own updateConstraints takes it out
        // of the tree, and the index stays usable when the list changes, where an iterator might
        // not.
        UIViewRef sub = subviews[i];
        updateConstraintsBelow(*sub);
    }
    if (view.needsUpdateConstraints()) view.updateConstraintsIfNeeded();
}

}  // namespace

void ensureInstalled() {
    // An engine already installed is left alone, so repeated calls cost nothing.
    if (platform::viewLayoutEngine() != nullptr) return;
    platform::setViewLayoutEngine(std::make_shared<AutoLayout>());
    // The static initializer registers the reset hook once per process, even if the engine is
    // installed again later. The hook clears the counts and the handler, but leaves busy engines
    // alone, as their update is still on the stack.
    static const bool resets = [] {
        platform::onEveryUIKitReset([] {
            diagnostics() = LayoutDiagnostics();
            std::erase_if(retiredEngines(), [](const auto& engine) { return !engine->busy(); });
        });
        return true;
    }();
    (void)resets;
}

void updateTree(UIView& view) {
    std::erase_if(retiredEngines(), [](const auto& engine) { return !engine->busy(); });
    UIView& root = treeRoot(view);
    // Views' own code runs below and may let go of the root; this reference holds it until the
    // update is over.
    auto keep = root.self<UIView>();
    // Must come before the engine's update, so that constraints added here are collected in the
    // same pass.
    updateConstraintsBelow(root);
    ViewLayoutState& state = root.layoutState();
    if (!state.engine) state.engine = std::make_unique<Engine>(root, Engine::Mode::Tree);
    state.engine->update();
}

void layoutSubviewsOf(UIView& view) {
    UIView& root = treeRoot(view);
    ViewLayoutState* state = root.layoutStateIfAny();
    // Runs the engine again only if one exists and something changed since its last pass. Called
    // from inside a running update it does nothing, because Engine::update returns at once on
    // re-entry, and the outer rounds pick the change up.
    if (state && state->engine && state->engine->isDirty()) state->engine->update();
}

namespace {

// The view a constraint item hangs from in the tree: the view itself, or a guide's owner.
UIView* anchorViewOf(NSObject* item) {
    if (!item) return nullptr;
    if (auto* view = dynamic_cast<UIView*>(item)) return view;
    if (auto* guide = dynamic_cast<UILayoutGuide*>(item)) return guide->owningView().get();
    return nullptr;
}

}  // namespace

// Walks from the given view up to its root and removes each constraint with an item that the
// predicate accepts.
void removeConstraintsAbove(UIView* from, const std::function<bool(NSObject* item)>& touches) {
    if (!from) return;
    for (UIViewRef up = from->self<UIView>(); up; up = up->superview()) {
        ViewLayoutState* state = up->layoutStateIfAny();
        if (!state || state->constraints.empty()) continue;
        // Collected first and removed afterwards, since removing changes the list being walked.
        // The copied references also keep the constraints alive until then.
        std::vector<NSLayoutConstraintRef> doomed;
        for (const auto& c : state->constraints) {
            const id first = c->firstItem();
            const id second = c->secondItem();
            if ((first && touches(first.get())) || (second && touches(second.get()))) doomed.push_back(c);
        }
        for (const auto& c : doomed) up->removeConstraint(c);
    }
}

// Called after the move, with the old parent passed in, because the view's own superview is
// already the new one.
void viewDidMove(UIView& view, UIView* oldSuperview) {
    structureChanged();
    // A view that has a superview is no longer a root, so its engine must not lay the subtree out
    // any more. It is parked and not deleted, as this call may come from within that engine's own
    // update.
    if (ViewLayoutState* state = view.layoutStateIfAny(); state && state->engine && view.superview()) {
        retiredEngines().push_back(std::move(state->engine));
    }
    // Constraints held above the old place that tie the subtree to the rest go with the move.
    removeConstraintsAbove(oldSuperview, [&](NSObject* item) {
        UIView* anchor = anchorViewOf(item);
        return anchor && anchor->isDescendantOfView(&view);
    });
}

// The engine lives for this call only. In fitting mode it keeps its own index of items, so the
// records of the tree's engine are not disturbed even while that engine is working.
CGSize fittingSize(UIView& view, CGSize target, UILayoutPriority horizontal, UILayoutPriority vertical) {
    auto keep = view.self<UIView>();
    view.updateConstraintsIfNeeded();
    Engine engine(view, Engine::Mode::Fitting);
    return engine.fit(target, horizontal, vertical);
}

// ---- Engine -------------------------------------------------------------------------------------

Engine::Engine(UIView& root, Mode mode) : root_(&root), mode_(mode) {}

Engine::~Engine() {
    for (auto& r : records_) {
        // Constraints, views and guides hold raw pointers back here. Only those still pointing to
        // this engine are cleared, because another engine may have taken the object over since.
        if (r->constraint && r->constraint->engine_ == this) {
            r->constraint->engine_ = nullptr;
            r->constraint->record_ = nullptr;
        }
    }
    // A fitting engine writes no back pointers into views or guides, so it has none to clear.
    if (mode_ != Mode::Tree) return;
    for (auto& item : items_) {
        auto alive = item->lock();
        if (!alive) continue;
        if (item->view) {
            ViewLayoutState* state = item->view->layoutStateIfAny();
            if (state && state->memberOf == this) {
                state->memberOf = nullptr;
                state->record = nullptr;
            }
        } else if (item->guide && item->guide->engine_ == this) {
            item->guide->engine_ = nullptr;
            item->guide->record_ = nullptr;
        }
    }
}

bool Engine::isDirty() const {
    // Three kinds of change count: constants already given to the solver but not yet applied,
    // content sizes waiting to be measured, and structural changes since the last sync.
    return pendingApply_ || !intrinsicDirty_.empty() || syncedGeneration_ != generation();
}

// The walk ends at the engine's root even if that view has a superview, which is what lets a
// fitting pass treat a view deep in a tree as the top.
NSObject* Engine::parentOf(NSObject* node) const {
    if (!node || node == root_) return nullptr;
    if (auto* view = dynamic_cast<UIView*>(node)) return view->superview().get();
    if (auto* guide = dynamic_cast<UILayoutGuide*>(node)) return guide->owningView().get();
    return nullptr;
}

bool Engine::inTree(NSObject* node) const {
    NSObject* last = nullptr;
    for (NSObject* n = node; n; n = parentOf(n)) last = n;
    // Walking up from an item outside the root's subtree ends at some other view, so comparing the
    // last node is enough.
    return last == root_;
}

// ---- Items

ItemRecord* Engine::find(NSObject* item) {
    // The back pointers on views and guides belong to the tree's engine, so a fitting engine looks
    // only in its own map.
    if (mode_ == Mode::Fitting) {
        auto found = fittingIndex_.find(item);
        return found == fittingIndex_.end() ? nullptr : found->second;
    }
    if (auto* view = dynamic_cast<UIView*>(item)) {
        ViewLayoutState* state = view->layoutStateIfAny();
        return state && state->memberOf == this ? state->record : nullptr;
    }
    if (auto* guide = dynamic_cast<UILayoutGuide*>(item)) return guide->engine_ == this ? guide->record_ : nullptr;
    return nullptr;
}

// Finds or creates the record and adds one reference, to be paired with one release. Records are
// held by pointer, so their addresses survive the list growing.
ItemRecord* Engine::acquire(NSObject* item) {
    ItemRecord* r = find(item);
    if (!r) {
        items_.push_back(std::make_unique<ItemRecord>());
        r = items_.back().get();
        r->item = item->weak_from_this();
        r->view = dynamic_cast<UIView*>(item);
        if (!r->view) r->guide = dynamic_cast<UILayoutGuide*>(item);
        r->root = item == root_;
        if (mode_ == Mode::Fitting) {
            fittingIndex_[item] = r;
        } else if (r->view) {
            ViewLayoutState& state = r->view->layoutState();
            state.memberOf = this;
            state.record = r;
        } else if (r->guide) {
            r->guide->engine_ = this;
            r->guide->record_ = r;
        }
        orderDirty_ = true;
        // Comes after the registration above, since it can acquire further records: an anchored
        // guide brings in its owner.
        buildOwn(*r);
    }
    ++r->refs;
    return r;
}

void Engine::release(ItemRecord* r) {
    if (r && --r->refs == 0) dropItem(r);
}

void Engine::dropItem(ItemRecord* r) {
    if (r->dead) return;
    // The own constraints leave the solver first. The record itself stays in memory, marked dead,
    // because callers may be looping over the items or still hold pointers; sweep frees it later.
    clearOwn(*r);
    r->dead = true;
    orderDirty_ = true;
    // A queued pointer would dangle once the record is swept.
    std::erase(intrinsicDirty_, r);
    if (mode_ == Mode::Fitting) {
        // Looked up by record and not by key, since the item itself may already be gone.
        std::erase_if(fittingIndex_, [&](const auto& entry) { return entry.second == r; });
        return;
    }
    if (auto alive = r->lock()) {
        if (r->view) {
            ViewLayoutState* state = r->view->layoutStateIfAny();
            if (state && state->memberOf == this && state->record == r) {
                state->memberOf = nullptr;
                state->record = nullptr;
            }
        } else if (r->guide && r->guide->engine_ == this && r->guide->record_ == r) {
            r->guide->engine_ = nullptr;
            r->guide->record_ = nullptr;
        }
    }
}

void Engine::buildOwn(ItemRecord& r) {
    auto alive = r.lock();
    if (!alive) return;
    r.built = true;
    const auto fixed = [&](int kind, const sv::Expression& v, double value, double priority = sv::kPriorityRequired) {
        // The slot is filled before the constraint is added so that, if it conflicts, describe can
        // find it and name it in the report. A refused constraint empties the slot again.
        r.own[kind] = sv::Constraint(v, sv::Relation::Equal, value, priority);
        if (!add(*r.own[kind])) r.own[kind].reset();
    };
    if (r.view) {
        ViewLayoutState* state = r.view->layoutStateIfAny();
        // A view without a layout state counts as translating its mask, so its frame is held.
        const bool translating = !state || state->translatesAutoresizingMask;
        if (r.root && mode_ == Mode::Tree) {
            // The root keeps the size it was given; its place never enters a solution.
            r.translates = true;
            r.frame = {{0, 0}, r.view->bounds().size};
            fixed(FrameWidth, r.w, r.frame.size.width);
            fixed(FrameHeight, r.h, r.frame.size.height);
            return;
        }
        // The fitting root gets the caller's target at the caller's priorities and then goes on to
        // its content size below. A target of 0 at a low priority thus works as a pull toward the
        // smallest size the content allows.
        if (r.root) {
            r.translates = false;
            fixed(FrameWidth, r.w, fitTarget_.width, fitPriority_[0]);
            fixed(FrameHeight, r.h, fitTarget_.height, fitPriority_[1]);
        } else if (translating) {
            // Four required equalities hold the view where its frame puts it. Returning here
            // leaves the content size out, so it cannot pull at a frame set by hand.
            r.translates = true;
            r.frame = layoutRectOf(*r.view);
            fixed(FrameLeft, r.x, r.frame.origin.x);
            fixed(FrameTop, r.y, r.frame.origin.y);
            fixed(FrameWidth, r.w, r.frame.size.width);
            fixed(FrameHeight, r.h, r.frame.size.height);
            return;
        } else {
            r.translates = false;
        }
        r.intrinsic = CGSize{-1, -1};
        updateIntrinsic(r);
        return;
    }
    if (r.guide) {
        const UIRectEdge edge = r.guide->anchoredEdge();
        // Stored before the early returns, so refreshSettings can notice when the guide is
        // anchored differently later.
        r.edge = edge;
        if (edge != UIRectEdgeTop && edge != UIRectEdgeBottom) return;
        UIViewRef ownerView = r.guide->owningView();
        if (!ownerView) return;
        // Holding the owner keeps its size in play while the guide refers to it; clearOwn gives
        // the reference back.
        r.owner = acquire(ownerView.get());
        const double length = std::max<CGFloat>(r.guide->length(), 0);
        fixed(GuideLeft, r.x, 0);
        fixed(GuideWidth, r.w - r.owner->w, 0);
        fixed(GuideHeight, r.h, length);
        if (edge == UIRectEdgeTop) {
            fixed(GuideTop, r.y, 0);
        } else {
            // Puts the guide's bottom on its owner's: with an owner 800 high and a length of 34,
            // the guide's top comes out at 766.
            fixed(GuideTop, r.y + r.h - r.owner->h, 0);
        }
    }
}

void Engine::clearOwn(ItemRecord& r) {
    for (auto& c : r.own) {
        if (c) remove(*c);
        c.reset();
    }
    r.built = false;
    r.intrinsic = CGSize{-1, -1};
    if (r.owner) {
        ItemRecord* owner = r.owner;
        // Cleared before the release, which may drop the owner, so the record does not point at an
        // item that has left the layout.
        r.owner = nullptr;
        release(owner);
    }
}

// The content size constraints of a view that does not translate its mask: per axis with
// an intrinsic size, `size <= intrinsic` at the hugging priority and `size >= intrinsic` at
// the compression resistance.
void Engine::updateIntrinsic(ItemRecord& r) {
    if (!r.view || r.translates) return;
    auto alive = r.lock();
    if (!alive) return;
    ViewLayoutState* state = r.view->layoutStateIfAny();
    const CGSize now = r.view->intrinsicContentSize();
    // A negative, infinite or NaN size means the view has no opinion on that axis, and no
    // constraint is made for it.
    const auto present = [](double v) { return v >= 0 && std::isfinite(v); };
    for (int axis = 0; axis < 2; ++axis) {
        const double value = axis == 0 ? now.width : now.height;
        const double old = axis == 0 ? r.intrinsic.width : r.intrinsic.height;
        const bool has = present(value);
        const bool had = old >= 0;
        const UILayoutPriority hug = state ? state->hugging[axis] : UILayoutPriorityDefaultLow;
        const UILayoutPriority resist = state ? state->compression[axis] : UILayoutPriorityDefaultHigh;
        const int hugKind = axis == 0 ? HugWidth : HugHeight;
        const int resistKind = axis == 0 ? ResistWidth : ResistHeight;
        const sv::Variable& size = axis == 0 ? r.w : r.h;
        // Cheap path for the usual change of text: with the priorities unchanged only the constant
        // moves. The solver keeps the form `size - value`, hence the minus sign: a text growing
        // from 80 to 95 sets both constants to -95.
        if (has && had && hug == r.hug[axis] && resist == r.resist[axis]) {
            if (value == old) continue;
            if (r.own[hugKind]) setConstant(*r.own[hugKind], -value);
            if (r.own[resistKind]) setConstant(*r.own[resistKind], -value);
            continue;
        }
        // A size that appears or disappears, or a new priority, cannot be expressed as a new
        // constant, so both constraints are removed and made again.
        for (int kind : {hugKind, resistKind}) {
            if (r.own[kind]) remove(*r.own[kind]);
            r.own[kind].reset();
        }
        r.hug[axis] = hug;
        r.resist[axis] = resist;
        if (!has) continue;
        // For a label 80 wide with hugging 251 and resistance 750 this gives `width <= 80` at 251,
        // and below it `width >= 80` at 750: growing is easier than shrinking.
        r.own[hugKind] = sv::Constraint(size, sv::Relation::LessOrEqual, value, hug);
        if (!add(*r.own[hugKind])) r.own[hugKind].reset();
        r.own[resistKind] = sv::Constraint(size, sv::Relation::GreaterOrEqual, value, resist);
        if (!add(*r.own[resistKind])) r.own[resistKind].reset();
    }
    r.intrinsic = CGSize{present(now.width) ? now.width : -1, present(now.height) ? now.height : -1};
}

void Engine::refreshBaselines(ItemRecord& r) {
    if (r.baselineUses == 0 || !r.view) return;
    auto alive = r.lock();
    if (!alive) return;
    const std::optional<CGFloat> now = r.view->firstBaselineOffsetFromTop();
    for (auto& rec : records_) {
        if (rec->dead || (rec->baselineFirst != &r && rec->baselineSecond != &r)) continue;
        const bool first = rec->baselineFirst == &r;
        std::optional<CGFloat>& held = first ? rec->baselineFirstOffset : rec->baselineSecondOffset;
        if (held == now) continue;
        // A missing baseline puts the height variable into the expression, a present one only a
        // number, and setConstant cannot swap one for the other.
        if (held.has_value() != now.has_value() || !rec->solved) {
            // The baseline moved between the bottom edge and an offset: built again at the
            // next sync.
            uninstall(*rec);
            structureChanged();
            continue;
        }
        held = now;
        const double m = rec->constraint->multiplier();
        rec->offset = rec->baselineFirstOffset.value_or(0) - m * rec->baselineSecondOffset.value_or(0);
        setConstant(*rec->solved, rec->offset - rec->constraint->constant());
    }
}

// ---- Constraints

void Engine::install(const NSLayoutConstraintRef& c) {
    // A constraint belongs to one tree engine at a time, so the former one drops its record before
    // this one takes over. Fitting engines do not touch the ownership.
    if (mode_ == Mode::Tree && c->engine_ && c->engine_ != this) c->engine_->forget(*c);
    records_.push_back(std::make_unique<ConstraintRecord>());
    ConstraintRecord& rec = *records_.back();
    rec.constraint = c;
    rec.stamp = stamp_;
    rec.priority = c->priority();
    if (mode_ == Mode::Tree) {
        c->engine_ = this;
        c->record_ = &rec;
    }

    // These references keep the items alive while the raw pointers below are in use.
    const id first = c->firstItem();
    const id second = c->secondItem();
    NSObject* a = first.get();
    NSObject* b = second.get();
    const AttributeInfo ia = infoOf(c->firstAttribute());
    const AttributeInfo ib = infoOf(c->secondAttribute());
    const bool hasSecond = c->secondAttribute() != NSLayoutAttributeNotAnAttribute;
    const NSLayoutRelation relation = c->relation();
    const char* problem = nullptr;
    bool outside = false;
    // The checks run from the basic to the specific, and the first that applies names the reason.
    // The code after them relies on items that exist, attributes that fit together, finite numbers
    // and a shared root.
    if (!a) {
        problem = "its first item is gone";
    } else if (!anchorViewOf(a) || (b && !anchorViewOf(b))) {
        problem = "an item is neither a view nor a guide of a view";
    } else if (!ia.valid || (hasSecond && !ib.valid)) {
        problem = "an attribute is not a layout attribute";
    } else if (hasSecond && !b) {
        problem = "its second item is gone";
    } else if (!hasSecond && b) {
        problem = "its second item has no attribute";
    } else if (!hasSecond && !ia.size) {
        problem = "a position cannot equal a plain number";
    } else if (hasSecond && ia.size != ib.size) {
        problem = "a position cannot relate to a size";
    } else if (hasSecond && !ia.size && ia.axis != ib.axis) {
        problem = "positions along different axes cannot relate";
    } else if (!std::isfinite(c->multiplier()) || !std::isfinite(c->constant())) {
        problem = "a number is not finite";
    } else if (relation != NSLayoutRelationEqual && relation != NSLayoutRelationLessThanOrEqual &&
               relation != NSLayoutRelationGreaterThanOrEqual) {
        problem = "its relation is unknown";
    } else if (!inTree(a) || (b && !inTree(b))) {
        problem = "its items are not in the tree being laid out";
        outside = true;
    }
    if (problem) {
        // The record is kept although nothing reaches the solver, because each sync tries it again
        // in case its items have joined the tree.
        rec.invalid = true;
        // A fitting pass sees only part of a tree; the tree's own engine reports.
        if (mode_ == Mode::Tree && !c->invalidReported_) {
            // The mark sits on the constraint and outlives the record, so a constraint retried at
            // each sync is counted and logged once.
            c->invalidReported_ = true;
            ++diagnostics().invalid;
            report(std::string("layout: constraint ignored, ") + problem + ": " + c->description());
        }
        (void)outside;
        return;
    }

    // Chains up to the root; the nearest common ancestor is where they meet.
    std::vector<NSObject*> chainA;
    std::vector<NSObject*> chainB;
    for (NSObject* n = a; n; n = parentOf(n)) chainA.push_back(n);
    for (NSObject* n = b; n; n = parentOf(n)) chainB.push_back(n);
    std::size_t pathA = 0;
    std::size_t pathB = 0;
    if (b) {
        pathA = chainA.size();
        pathB = chainB.size();
        // Both chains end at the root, so the shared tail is cut from the back. For a label in a
        // cell and an icon beside that cell the chains are [label, cell, root] and [icon, root],
        // leaving paths of 2 and 1. When one item contains the other, its own path is 0.
        while (pathA > 0 && pathB > 0 && chainA[pathA - 1] == chainB[pathB - 1]) {
            --pathA;
            --pathB;
        }
    }

    struct Side {
        sv::Expression expression;
        double constant = 0;
        ItemRecord* baseline = nullptr;
        std::optional<CGFloat> baselineOffset;
    };
    const auto use = [&](NSObject* n) {
        ItemRecord* r = acquire(n);
        // Each acquire is noted in the record, so uninstall gives back exactly as many references
        // as were taken, even when an item occurs twice.
        rec.uses.push_back(r);
        return r;
    };
    // The attribute in the common ancestor's coordinates: the item's place plus those of its
    // ancestors below the common one.
    const auto side = [&](NSObject* item, NSLayoutAttribute attribute, const std::vector<NSObject*>& chain,
                          std::size_t path) {
        Side s;
        const AttributeInfo info = infoOf(attribute);
        // A width or height is the same number in any ancestor's coordinates, so no path is added.
        if (info.size) {
            ItemRecord* r = use(item);
            s.expression = info.axis == Axis::X ? sv::Expression(r->w) : sv::Expression(r->h);
            return s;
        }
        // Sums the places up to the common ancestor: the left of the label in the example is
        // label.x + cell.x. With a path of 0 the sum is empty, so a superview's left is 0 as seen
        // by its subviews.
        for (std::size_t k = 0; k < path; ++k) {
            ItemRecord* r = use(chain[k]);
            s.expression += info.axis == Axis::X ? r->x : r->y;
        }
        // Seen from inside, a view that measures its content area ends where its content does.
        const auto* view = dynamic_cast<UIView*>(item);
        const bool content = path == 0 && view && view->layoutMeasuresContentArea();
        const auto far = [&](Axis axis) -> sv::Expression {
            ItemRecord* r = use(item);
            if (!content) return axis == Axis::X ? r->w : r->h;
            std::optional<sv::Variable>& v = axis == Axis::X ? r->contentWidth : r->contentHeight;
            // The variable is made on first use and shared by later constraints; its presence is
            // what makes applyFrames report a content size to the view.
            if (!v) v.emplace();
            return *v;
        };
        switch (attribute) {
            case NSLayoutAttributeRight:
            // Right is the summed place plus the width. For a containing view the place is 0, so
            // its right edge is just its width.
            case NSLayoutAttributeTrailing: s.expression += far(Axis::X); break;
            case NSLayoutAttributeBottom: s.expression += far(Axis::Y); break;
            case NSLayoutAttributeCenterX: s.expression += 0.5 * far(Axis::X); break;
            case NSLayoutAttributeCenterY: s.expression += 0.5 * far(Axis::Y); break;
            case NSLayoutAttributeLastBaseline:
            case NSLayoutAttributeFirstBaseline: {
                ItemRecord* r = use(item);
                s.baseline = r;
                // Counted here and given back in uninstall; refreshBaselines depends on the count
                // to know whether to look at all.
                ++r->baselineUses;
                s.baselineOffset = r->view ? r->view->firstBaselineOffsetFromTop() : std::nullopt;
                if (s.baselineOffset) {
                    s.constant = *s.baselineOffset;
                } else {
                    s.expression += r->h;
                }
                break;
            }
            // Left, leading and top are already complete: the summed path is the whole answer.
            default: break;
        }
        return s;
    };

    const Side lhs = side(a, c->firstAttribute(), chainA, pathA);
    Side rhs;
    if (b) rhs = side(b, c->secondAttribute(), chainB, pathB);
    rec.baselineFirst = lhs.baseline;
    rec.baselineFirstOffset = lhs.baselineOffset;
    rec.baselineSecond = rhs.baseline;
    rec.baselineSecondOffset = rhs.baselineOffset;
    const double m = c->multiplier();
    // Keeps the part of the constant that comes from baselines apart, so that a new constant needs
    // no rebuild. With offsets 11 and 28, multiplier 1 and constant 0 it is -17, which places the
    // first item's top 17 below the second's; changing the constant to 5 sends -22 to the solver.
    rec.offset = lhs.constant - m * rhs.constant;
    const sv::Relation r = relation == NSLayoutRelationEqual          ? sv::Relation::Equal
                           : relation == NSLayoutRelationLessThanOrEqual ? sv::Relation::LessOrEqual
                                                                         : sv::Relation::GreaterOrEqual;
    rec.solved = sv::Constraint(lhs.expression + lhs.constant, r, m * (rhs.expression + rhs.constant) + c->constant(),
                                c->priority());
    // The record stays as broken, with its items still acquired, so sync can try it again when
    // something else gives way.
    if (!add(*rec.solved)) {
        rec.solved.reset();
        rec.broken = true;
    }
}

// Takes the constraint out of the solver, returns its baseline counts and item references, and
// clears the back pointers, so that the next collect sees it as new if it is still in the tree.
// The record itself waits for sweep.
void Engine::uninstall(ConstraintRecord& rec) {
    if (rec.dead) return;
    if (rec.solved) remove(*rec.solved);
    rec.solved.reset();
    if (rec.baselineFirst) --rec.baselineFirst->baselineUses;
    if (rec.baselineSecond) --rec.baselineSecond->baselineUses;
    rec.baselineFirst = rec.baselineSecond = nullptr;
    auto uses = std::move(rec.uses);
    for (ItemRecord* u : uses) release(u);
    if (rec.constraint && rec.constraint->engine_ == this && rec.constraint->record_ == &rec) {
        rec.constraint->engine_ = nullptr;
        rec.constraint->record_ = nullptr;
    }
    rec.dead = true;
}

void Engine::forget(NSLayoutConstraint& constraint) {
    if (constraint.engine_ == this && constraint.record_) uninstall(*constraint.record_);
}

// The one place where records are freed. It must not run while a loop holds records, so sync skips
// it during an update, and update calls it when its rounds are over.
void Engine::sweep() {
    std::erase_if(records_, [](const auto& r) { return r->dead; });
    const std::size_t before = items_.size();
    std::erase_if(items_, [](const auto& r) { return r->dead; });
    if (items_.size() != before) orderDirty_ = true;
}

void Engine::collect(UIView& view, std::vector<NSLayoutConstraintRef>& fresh) {
    if (ViewLayoutState* state = view.layoutStateIfAny()) {
        for (const auto& c : state->constraints) {
            // A constraint without a record in this engine counts as fresh, including one that
            // another engine still holds; install takes it over from there.
            if (c->engine_ == this && c->record_) {
                c->record_->stamp = stamp_;
            } else {
                fresh.push_back(c);
            }
        }
    }
    for (const auto& sub : view.subviews()) collect(*sub, fresh);
}

void Engine::sync() {
    if (!updating_) sweep();
    // Noted before the work below, so that a structural change made while constraints go in leaves
    // the numbers different and causes another sync.
    syncedGeneration_ = generation();
    ++stamp_;
    std::vector<NSLayoutConstraintRef> fresh;
    collect(*root_, fresh);
    // Constraints tried again go in before the new ones: they are older.
    std::vector<NSLayoutConstraintRef> again;
    bool removed = false;
    // The loops cover only the records that existed at the start; reinstalled constraints are
    // appended behind them.
    const std::size_t count = records_.size();
    for (std::size_t i = 0; i < count; ++i) {
        ConstraintRecord& r = *records_[i];
        if (r.dead) continue;
        // Not seen by collect, so the constraint or the view holding it has left the tree.
        if (r.stamp != stamp_) {
            uninstall(r);
            removed = true;
        } else if (r.invalid || r.priority != r.constraint->priority()) {
            // The items may have joined the tree; a priority is rebuilt.
            removed = removed || !r.invalid;
            again.push_back(r.constraint);
            uninstall(r);
        }
    }
    if (refreshSettings()) removed = true;
    // Broken constraints are retried only when something has gone. Trying them at each sync would
    // fail the same way and report the same conflict again.
    if (removed) {
        // What gave way to a constraint that is gone may fit now.
        for (std::size_t i = 0; i < count; ++i) {
            ConstraintRecord& r = *records_[i];
            if (r.dead || !r.broken) continue;
            again.push_back(r.constraint);
            uninstall(r);
        }
    }
    for (const auto& c : again) install(c);
    for (const auto& c : fresh) install(c);
    orderDirty_ = true;
}

// Items whose translation flag or anchoring changed get their own constraints again.
bool Engine::refreshSettings() {
    bool changed = false;
    // Goes by index because buildOwn may acquire a guide's owner and so lengthen the list.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        ItemRecord& r = *items_[i];
        if (r.dead) continue;
        auto alive = r.lock();
        if (!alive) continue;
        bool rebuild = false;
        // The root is left out: its own constraints follow the engine's mode and not its
        // translation flag.
        if (r.view && !r.root) {
            ViewLayoutState* state = r.view->layoutStateIfAny();
            rebuild = (!state || state->translatesAutoresizingMask) != r.translates;
        } else if (r.guide) {
            UIRectEdge edge = r.guide->anchoredEdge();
            rebuild = edge != r.edge;
        }
        if (!rebuild) continue;
        clearOwn(r);
        buildOwn(r);
        changed = true;
    }
    return changed;
}

// Frames held by translating views and the root's size follow what the views say now;
// content sizes marked as changed are asked again.
bool Engine::refresh() {
    bool changed = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        ItemRecord& r = *items_[i];
        if (r.dead || !r.translates || !r.view) continue;
        auto alive = r.lock();
        if (!alive) continue;
        const CGRect now = r.root ? CGRect{{0, 0}, r.view->bounds().size} : layoutRectOf(*r.view);
        if (now == r.frame) continue;
        const double values[4] = {now.origin.x, now.origin.y, now.size.width, now.size.height};
        const double held[4] = {r.frame.origin.x, r.frame.origin.y, r.frame.size.width, r.frame.size.height};
        r.frame = now;
        for (int k = FrameLeft; k <= FrameHeight; ++k) {
            // Only the parts that changed are sent, as each one costs the solver work. The root
            // has no slots for left and top, so the check for a filled slot matters.
            if (values[k] != held[k] && r.own[k]) setConstant(*r.own[k], -values[k]);
        }
        changed = true;
    }
    // The queue is moved out and each flag cleared before measuring, so a view that reports
    // another change while being measured is queued again for the next round and not lost.
    auto dirty = std::move(intrinsicDirty_);
    intrinsicDirty_.clear();
    for (ItemRecord* r : dirty) {
        if (r->dead) continue;
        r->intrinsicDirty = false;
        updateIntrinsic(*r);
        // New text or a new font can move the baseline as well as the size, so constraints resting
        // on it are corrected in the same step.
        refreshBaselines(*r);
        changed = true;
    }
    return changed;
}

void Engine::orderItems() {
    order_.clear();
    std::vector<std::pair<int, ItemRecord*>> byDepth;
    for (auto& r : items_) {
        if (r->dead) continue;
        auto alive = r->lock();
        if (!alive) continue;
        int depth = 0;
        for (NSObject* n = alive.get(); n && n != root_; n = parentOf(n)) ++depth;
        r->depth = depth;
        byDepth.emplace_back(depth, r.get());
    }
    // Parents come before their children, so a superview has its new frame before its subviews get
    // theirs. The stable sort keeps items of equal depth in the order they joined.
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const auto& p, const auto& q) { return p.first < q.first; });
    order_.reserve(byDepth.size());
    for (const auto& [depth, r] : byDepth) order_.push_back(r);
    orderDirty_ = false;
}

void Engine::applyFrames() {
    const CGFloat scale = pixelScale();
    const auto snap = [scale](double v) { return std::round(v * scale) / scale; };
    for (std::size_t i = 0; i < order_.size(); ++i) {
        ItemRecord* r = order_[i];
        if (r->dead) continue;
        auto alive = r->lock();
        if (!alive) continue;
        // Comes before the skip below, since a scroll view placed by its own frame still has a
        // content size to report.
        if (r->view && (r->contentWidth || r->contentHeight)) applyContentSize(*r);
        if (r->root || r->translates) continue;
        // Edges are rounded, not sizes, so neighbours keep a common edge. At a scale of 2, x =
        // 10.3 and width 20.3 give the edges 10.5 and 30.5, and a view starting at 30.6 starts at
        // 30.5 too.
        const double left = snap(r->x.value());
        const double top = snap(r->y.value());
        const double right = snap(r->x.value() + r->w.value());
        const double bottom = snap(r->y.value() + r->h.value());
        // Adding 0.0 turns a negative zero into a plain one, and the maximum keeps a size from
        // going below zero.
        const CGRect rect = CGRectMake(left + 0.0, top + 0.0, std::max(right - left, 0.0), std::max(bottom - top, 0.0));
        if (r->guide) {
            r->guide->layoutFrame_ = rect;
            continue;
        }
        UIView& view = *r->view;
        UIViewRef superview = view.superview();
        // Skips a view that already got this frame unless its superview is waiting for layout. A
        // frame changed by hand in between is therefore put back only when the superview is laid
        // out again or the solution changes.
        if (r->applied && rect == r->lastApplied && !(superview && superview->needsLayout())) continue;
        r->applied = true;
        r->lastApplied = rect;
        bool moved = false;
        if (CGAffineTransformIsIdentity(view.transform())) {
            if (view.frame() != rect) {
                view.setFrame(rect);
                moved = true;
            }
        } else {
            // A transformed view keeps its transform: its untransformed box goes where the
            // solution says.
            const CGRect bounds = view.bounds();
            const CGPoint anchor = view.layer()->anchorPoint();
            // For the rectangle (10, 10, 40, 20) and a middle anchor this is (30, 20). The bounds
            // keep their origin, so a scrolled position survives.
            const CGPoint center{rect.origin.x + anchor.x * rect.size.width, rect.origin.y + anchor.y * rect.size.height};
            if (bounds.size != rect.size) {
                view.setBounds({bounds.origin, rect.size});
                moved = true;
            }
            if (view.center() != center) {
                view.setCenter(center);
                moved = true;
            }
        }
        if (moved && superview) superview->setNeedsLayout();
    }
}

void Engine::applyContentSize(ItemRecord& r) {
    const CGFloat scale = pixelScale();
    const auto snap = [scale](const std::optional<sv::Variable>& v) -> std::optional<CGFloat> {
        if (!v) return std::nullopt;
        return std::max(std::round(v->value() * scale) / scale, 0.0) + 0.0;
    };
    const std::optional<CGFloat> width = snap(r.contentWidth);
    const std::optional<CGFloat> height = snap(r.contentHeight);
    // Reporting an unchanged size again could set off another round of layout, so only a real
    // change reaches the view.
    if (width == r.lastContentWidth && height == r.lastContentHeight) return;
    r.lastContentWidth = width;
    r.lastContentHeight = height;
    r.view->contentSizeFromLayout(width, height);
}

void Engine::update() {
    // Setting frames runs view code that can ask for layout again. The nested call returns, and
    // the rounds below see what it changed.
    if (updating_) return;
    updating_ = true;
    bool settled = false;
    // Frames can change what they were solved from. For a wrapping label, a first round may set
    // its width, a second solves the height measured at that width, and a third finds nothing
    // changed and ends the loop. The limit stops views that keep altering their own input.
    for (int round = 0; round < 10; ++round) {
        bool changed = false;
        if (syncedGeneration_ != generation()) {
            sync();
            changed = true;
        }
        if (refresh()) changed = true;
        if (round > 0 && !changed && !pendingApply_) {
            settled = true;
            break;
        }
        if (orderDirty_) orderItems();
        solver_.updateVariables();
        // Cleared before the frames go out, so a constant changed by a view while they are applied
        // asks for another round.
        pendingApply_ = false;
        applyFrames();
    }
    // The tenth round may have brought everything to rest without a further one to confirm it, so
    // the report also asks whether anything is still waiting.
    if (!settled && isDirty()) report("layout: the layout did not settle after 10 rounds (a view changes what it is laid out by)");
    updating_ = false;
    sweep();
}

CGSize Engine::fit(CGSize target, UILayoutPriority horizontal, UILayoutPriority vertical) {
    const auto finiteOr0 = [](double v) { return std::isfinite(v) ? v : 0.0; };
    // Target and priorities must be set before the root is acquired, because buildOwn reads them.
    // An infinite or NaN target counts as 0.
    fitTarget_ = CGSize{finiteOr0(target.width), finiteOr0(target.height)};
    fitPriority_[0] = horizontal;
    fitPriority_[1] = vertical;
    // Acquired explicitly, so the root has a size in the solver even if no constraint mentions it.
    ItemRecord* r = acquire(root_);
    sync();
    solver_.updateVariables();
    const CGFloat scale = pixelScale();
    const auto snap = [scale](double v) { return std::max(std::round(v * scale) / scale, 0.0) + 0.0; };
    return CGSize{snap(r->w.value()), snap(r->h.value())};
}

void Engine::constantChanged(ConstraintRecord& rec) {
    if (rec.dead) return;
    if (rec.solved) {
        // Edited in place, so no sync is needed: the flag alone makes the next update apply
        // frames.
        setConstant(*rec.solved, rec.offset - rec.constraint->constant());
        pendingApply_ = true;
    } else if (rec.broken) {
        // Tried again with the new constant at the next update.
        uninstall(rec);
        structureChanged();
    }
}

void Engine::intrinsicChanged(ItemRecord& r) {
    if (r.dead || r.intrinsicDirty) return;
    r.intrinsicDirty = true;
    intrinsicDirty_.push_back(&r);
}

void Engine::guideLengthChanged(ItemRecord& r) {
    if (r.dead || !r.guide || !r.own[GuideHeight]) return;
    auto alive = r.lock();
    if (!alive) return;
    // A bottom guide's top needs no change of its own here: its equality covers top plus height,
    // so the top follows.
    setConstant(*r.own[GuideHeight], -std::max<CGFloat>(r.guide->length(), 0));
    pendingApply_ = true;
}

// ---- Solver with conflicts

bool Engine::add(const sv::Constraint& c) {
    const sv::Status status = solver_.addConstraint(c);
    if (status == sv::Status::Ok) return true;
    if (status == sv::Status::Unsatisfiable) {
        // The newcomer loses and the constraints already in place stay. Other refusals are only
        // logged and do not count as conflicts.
        breakConstraint(c, solver_.conflict());
    } else {
        report(std::string("layout: constraint refused (") + sv::toString(status) + "): " + describe(c));
    }
    return false;
}

void Engine::remove(const sv::Constraint& c) { (void)solver_.removeConstraint(c); }

void Engine::setConstant(const sv::Constraint& c, double constant) {
    // Each failed attempt takes one constraint out of the solver, and the changed one may be left
    // alone at last. The limit only bounds the work.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const sv::Status status = solver_.setConstant(c, constant);
        if (status == sv::Status::Ok) return;
        if (status != sv::Status::Unsatisfiable) {
            report(std::string("layout: constant refused (") + sv::toString(status) + "): " + describe(c));
            return;
        }
        // The latest added of the set gives way; if that is not the changed one, the change
        // is tried again without it.
        const std::vector<sv::Constraint> set = solver_.conflict();
        // With no set to choose from, the changed constraint itself gives way.
        const sv::Constraint latest = set.empty() ? c : set.back();
        // Reported before it is detached, because describe finds the name through the record or
        // slot that detach clears.
        breakConstraint(latest, set);
        remove(latest);
        detach(latest);
        if (latest == c) return;
    }
}

// Forgets a constraint that was broken after it had been added.
void Engine::detach(const sv::Constraint& c) {
    for (auto& rec : records_) {
        if (!rec->dead && rec->solved && *rec->solved == c) {
            rec->solved.reset();
            // Marked as broken, so a later sync can bring the constraint back once something has
            // been removed.
            rec->broken = true;
            return;
        }
    }
    for (auto& item : items_) {
        for (auto& own : item->own) {
            if (own && *own == c) {
                own.reset();
                return;
            }
        }
    }
}

void Engine::breakConstraint(const sv::Constraint& broken, const std::vector<sv::Constraint>& set) {
    LayoutConflict conflict;
    conflict.broken = describe(broken);
    for (const auto& c : set) conflict.conflicting.push_back(describe(c));
    for (auto& rec : records_) {
        // Stays empty when the broken one is an item's own constraint, such as a frame or a
        // content size; only the text describes it then.
        if (!rec->dead && rec->solved && *rec->solved == broken) conflict.brokenConstraint = rec->constraint;
    }
    std::string text = "layout: unable to satisfy the constraints; breaking " + conflict.broken + " among:";
    for (const auto& line : conflict.conflicting) text += "\n    " + line;
    ++diagnostics().conflicts;
    report(text);
    // Works on a copy, so a handler may replace or clear itself while it runs.
    if (auto handler = diagnostics().handler) handler(conflict);
}

std::string Engine::describe(const sv::Constraint& c) const {
    for (const auto& rec : records_) {
        if (!rec->dead && rec->solved && *rec->solved == c) return rec->constraint->description();
    }
    for (const auto& item : items_) {
        for (int kind = 0; kind < OwnCount; ++kind) {
            // Slots are matched by the solver constraint they hold, and the slot's index tells
            // which wording fits.
            if (!item->own[kind] || !(*item->own[kind] == c)) continue;
            auto alive = item->lock();
            const std::string name = NSLayoutConstraint::nameOfItem(alive.get());
            std::string owner;
            if (item->owner) {
                auto ownerAlive = item->owner->lock();
                owner = NSLayoutConstraint::nameOfItem(ownerAlive.get());
            }
            // The value was moved to the left side when the constraint was made, so `width - 80`
            // has the constant -80 and is printed as 80.
            const double value = -c.expression().constant();
            const std::string number = sv::formatNumber(value);
            // A missing priority in the text means the constraint is required.
            const std::string at = c.isRequired() ? "" : " @" + sv::formatNumber(c.priority());
            switch (kind) {
                case FrameLeft: return name + ".left == " + number + " (frame)";
                case FrameTop: return name + ".top == " + number + " (frame)";
                case FrameWidth:
                    return name + ".width == " + number + at + (item->root && mode_ == Mode::Fitting ? " (fitting size)" : " (frame)");
                case FrameHeight:
                    return name + ".height == " + number + at + (item->root && mode_ == Mode::Fitting ? " (fitting size)" : " (frame)");
                case HugWidth: return name + ".width <= " + number + at + " (" + ownNote(kind) + ")";
                case ResistWidth: return name + ".width >= " + number + at + " (" + ownNote(kind) + ")";
                case HugHeight: return name + ".height <= " + number + at + " (" + ownNote(kind) + ")";
                case ResistHeight: return name + ".height >= " + number + at + " (" + ownNote(kind) + ")";
                case GuideLeft: return name + ".left == 0 (guide)";
                case GuideWidth: return name + ".width == " + owner + ".width (guide)";
                case GuideHeight: return name + ".height == " + number + " (guide length)";
                case GuideTop:
                    return item->edge == UIRectEdgeTop ? name + ".top == 0 (guide)"
                                                       : name + ".bottom == " + owner + ".bottom (guide)";
                default: break;
            }
        }
    }
    return c.toString();
}

}  // namespace platform::layout
