// The view animation API: blocks, springs, transitions and the begin/commit form.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/runloop/Dispatch.h"
#include "platform/uikit/view/AnimationEngine.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/ViewCommit.h"

using platform::ActionSettings;
using platform::AnimationCompletionGroup;
using platform::AnimationEngine;

namespace {

// The begin/commit form keeps its identity and delegate beside the engine's context.
struct LegacyBlock {
    std::string animationID;
    Value context;
    // Weak, so an open block does not keep its delegate alive.
    std::weak_ptr<NSObject> delegate;
    SEL willStart;
    SEL didStop;
    std::shared_ptr<AnimationCompletionGroup> group;
    // What the group's completion calls; set at commit, when the delegate is known.
    std::shared_ptr<std::function<void(bool)>> finish;
};

// The open begin/commit blocks, innermost last. The first call also registers a clearing of the
// list on reset, so that a block left open does not carry over.
std::vector<LegacyBlock>& legacyBlocks() {
    static std::vector<LegacyBlock> blocks;
    static const bool registered = [] {
        platform::onEveryUIKitReset([] { legacyBlocks().clear(); });
        return true;
    }();
    (void)registered;
    return blocks;
}

// The hold taken here is given back by the release() that ends runBlock(), runTransition() and
// commitAnimations(). A new caller must do the same, or the completion would never be due.
std::shared_ptr<AnimationCompletionGroup> makeGroup(const std::function<void(bool)>& completion) {
    auto group = std::make_shared<AnimationCompletionGroup>([completion](bool finished) {
        if (completion) completion(finished);
    });
    group->retain();  // held by the opener until the block has run
    return group;
}

// Turns the arguments of a block into engine settings. A 1 s block opened inside a 0.3 s block
// gets 0.3 s, unless its options override the inherited duration.
ActionSettings settingsFor(double duration, double delay, UIViewAnimationOptions options,
                           CAMediaTimingFunctionRef timing) {
    ActionSettings s;
    // Negative and non-finite times (from bad arithmetic) count as none.
    s.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    // Unlike duration and pacing, the delay is not taken from the outer block.
    s.delay = std::isfinite(delay) && delay > 0 ? delay : 0;
    s.timing = std::move(timing);
    // Nested blocks take the outer block's duration and pacing unless told otherwise.
    if (const ActionSettings* outer = AnimationEngine::currentViewContext()) {
        if (!(options & UIViewAnimationOptionOverrideInheritedDuration)) s.duration = outer->duration;
        if (!(options & UIViewAnimationOptionOverrideInheritedCurve)) s.timing = outer->timing;
    }
    s.beginFromCurrentState = options & UIViewAnimationOptionBeginFromCurrentState;
    s.blocksInteraction = !(options & UIViewAnimationOptionAllowUserInteraction);
    // HUGE_VALF is infinity, a repeat without end; 0 means a single run.
    s.repeatCount = (options & UIViewAnimationOptionRepeat) ? HUGE_VALF : 0;
    s.layoutSubviews = options & UIViewAnimationOptionLayoutSubviews;
    if (s.layoutSubviews) {
        // A list of its own, held by shared pointer: marks made through a copy of these settings
        // are seen by layOutMarkedViews() as well.
        s.markedForLayout = std::make_shared<std::vector<std::weak_ptr<UIView>>>();
    } else if (const ActionSettings* outer = AnimationEngine::currentViewContext()) {
        // Marks made in a nested block are laid out when the outer block with the option closes.
        s.markedForLayout = outer->markedForLayout;
    }
    s.autoreverse = options & UIViewAnimationOptionAutoreverse;
    return s;
}

// The LayoutSubviews option: what the block marked is laid out before it closes.
void layOutMarkedViews(const ActionSettings& settings) {
    if (!settings.layoutSubviews || !settings.markedForLayout) return;
    // Layout may mark more views; they join the list while it is walked.
    for (std::size_t i = 0; i < settings.markedForLayout->size(); ++i) {
        // Walked by index with the size read again each time, because a growing vector may move
        // its elements and break an iterator. Views that are gone by now are skipped.
        if (auto view = (*settings.markedForLayout)[i].lock()) view->layoutIfNeeded();
    }
}

void runBlock(ActionSettings settings, const std::function<void()>& animations,
              const std::function<void(bool)>& completion) {
    auto group = makeGroup(completion);
    // The group has to be in the settings before they are pushed, so that animations made in the
    // block can join it.
    settings.group = group;
    AnimationEngine::pushViewContext(settings);
    if (animations) animations();
    // Runs while the context is still pushed, so frame changes made by the layout fall under this
    // block's settings.
    layOutMarkedViews(settings);
    AnimationEngine::popViewContext();
    // Comes last, when the block's animations have had their chance to join; a null or empty block
    // reaches it too.
    group->release(true, false);
}

// The transition a set of options names, or nullptr for none.
std::shared_ptr<CATransition> transitionFor(UIViewAnimationOptions options, double duration) {
    auto t = CATransition::animation();
    // The transition is a number in bits 20 to 23 of the options: 5 << 20 gives 5, a fade. Zero
    // and unlisted numbers give no transition.
    switch ((options >> 20) & 0xF) {
        case 1: t->setType("flip"); t->setSubtype(kCATransitionFromLeft); break;
        case 2: t->setType("flip"); t->setSubtype(kCATransitionFromRight); break;
        case 3: t->setType("pageCurl"); break;
        case 4: t->setType("pageUnCurl"); break;
        case 5: t->setType(kCATransitionFade); break;
        case 6: t->setType("flip"); t->setSubtype(kCATransitionFromTop); break;
        case 7: t->setType("flip"); t->setSubtype(kCATransitionFromBottom); break;
        default: return nullptr;
    }
    t->setDuration(duration);
    t->setTimingFunction(UIView::timingFunctionForOptions(options));
    return t;
}

// Makes the changes in a view context of their own, then adds one transition to the layer as a
// whole. Both share a group, so the completion waits for the two together.
void runTransition(CALayer* layer, double duration, UIViewAnimationOptions options, const std::function<void()>& changes,
                   const std::function<void(bool)>& completion) {
    auto group = makeGroup(completion);
    // The duration override lets a transition inside another block keep its own length.
    ActionSettings s = settingsFor(duration, 0, options | UIViewAnimationOptionOverrideInheritedDuration,
                                   UIView::timingFunctionForOptions(options));
    // Only with AllowAnimatedContent do the changes animate on their own.
    if (!(options & UIViewAnimationOptionAllowAnimatedContent)) s.duration = 0;
    s.group = group;
    AnimationEngine::pushViewContext(s);
    if (changes) changes();
    AnimationEngine::popViewContext();
    // With no layer, no duration or animations switched off, the changes above have still been
    // made and the group is still released, so the completion is not lost.
    if (layer && duration > 0 && AnimationEngine::animationsEnabled()) {
        if (auto t = transitionFor(options, duration)) {
            // The view context is already popped, so the group is handed over directly. This must
            // come before the release() below, or the group could finish without the transition.
            AnimationEngine::add(*layer, t, "transition", group, !(options & UIViewAnimationOptionAllowUserInteraction));
        }
    }
    group->release(true, false);
}

}  // namespace

CAMediaTimingFunctionRef UIView::timingFunctionForOptions(UIViewAnimationOptions options) {
    // The curve sits in bits 16 to 19: 2 << 16 gives ease-out, and 0 falls to ease-in-ease-out.
    switch ((options >> 16) & 0xF) {
        case 1: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
        case 2: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
        case 3: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear);
        default: return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    }
}

void UIView::animateWithDuration(double duration, const std::function<void()>& animations) {
    // Options of 0 mean ease-in-ease-out pacing, one run and blocked interaction, while duration
    // and curve are still inherited from an outer block.
    animateWithDuration(duration, 0, 0, animations, nullptr);
}

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 const std::function<void(bool)>& completion) {
    animateWithDuration(duration, 0, 0, animations, completion);
}

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                 const std::function<void()>& animations,
                                 const std::function<void(bool)>& completion) {
    runBlock(settingsFor(duration, delay, options, timingFunctionForOptions(options)), animations, completion);
}

void UIView::animateWithDuration(double duration, double delay, CGFloat dampingRatio, CGFloat velocity,
                                 UIViewAnimationOptions options, const std::function<void()>& animations,
                                 const std::function<void(bool)>& completion) {
    auto spring = CAMediaTimingFunction::springFunction(dampingRatio, velocity, duration);
    // The curve override is added so that an outer block's pacing does not replace the spring.
    runBlock(settingsFor(duration, delay, options | UIViewAnimationOptionOverrideInheritedCurve, spring), animations,
             completion);
}

void UIView::transitionWithView(const UIViewRef& view, double duration, UIViewAnimationOptions options,
                                const std::function<void()>& animations, const std::function<void(bool)>& completion) {
    runTransition(view ? view->layer().get() : nullptr, duration, options, animations, completion);
}

void UIView::transitionFromView(const UIViewRef& fromView, const UIViewRef& toView, double duration,
                                UIViewAnimationOptions options, const std::function<void(bool)>& completion) {
    // Read before the changes run, since they may take fromView out of its superview. The local
    // reference also keeps the container alive while runTransition() uses its bare layer pointer.
    UIViewRef container = fromView ? fromView->superview() : nullptr;
    runTransition(container ? container->layer().get() : nullptr, duration, options,
                  [&] {
                      // With this option both views stay in the hierarchy and just swap
                      // visibility; without it toView goes in and fromView comes out.
                      if (options & UIViewAnimationOptionShowHideTransitionViews) {
                          if (fromView) fromView->setHidden(true);
                          if (toView) toView->setHidden(false);
                          return;
                      }
                      // The insertion comes first because it places toView relative to fromView,
                      // which must still be a subview then.
                      if (container && toView) container->insertSubviewAboveSubview(toView, fromView);
                      if (fromView) fromView->removeFromSuperview();
                  },
                  completion);
}

// ---- Begin/commit ------------------------------------------------------------------------------

void UIView::beginAnimations(const std::string& animationID, const Value& context) {
    LegacyBlock block;
    block.animationID = animationID;
    block.context = context;
    // Starts as an empty function shared with the group. The delegate and selector are set after
    // this call, so commitAnimations() fills it in; left empty, it does nothing.
    block.finish = std::make_shared<std::function<void(bool)>>();
    block.group = makeGroup([finish = block.finish](bool finished) {
        if (*finish) (*finish)(finished);
    });
    // Starts at 0.2 s with ease-in-ease-out. Both overrides are given so that an enclosing block
    // changes neither.
    ActionSettings s = settingsFor(0.2, 0, UIViewAnimationOptionOverrideInheritedDuration |
                                               UIViewAnimationOptionOverrideInheritedCurve,
                                   timingFunctionForOptions(0));
    s.group = block.group;
    // The block and the context are pushed as a pair, and commitAnimations() pops both; the
    // setters in between act on the innermost one.
    legacyBlocks().push_back(std::move(block));
    AnimationEngine::pushViewContext(s);
}

void UIView::commitAnimations() {
    auto& blocks = legacyBlocks();
    // A commit without a begin stops here, so it does not pop a context that another block pushed.
    if (blocks.empty()) return;
    LegacyBlock block = std::move(blocks.back());
    blocks.pop_back();
    const ActionSettings* settings = AnimationEngine::currentViewContext();
    // Copied out before the pop, since the pointer belongs to the context about to go.
    const double delay = settings ? settings->delay : 0;
    AnimationEngine::popViewContext();
    auto delegate = block.delegate.lock();
    const std::string id = block.animationID;
    if (delegate && block.willStart) {
        // Told when the changes start to move, after the delay.
        SEL willStart = block.willStart;
        // The callback holds the delegate strongly, so it lives at least until it is told. With a
        // delay of 0.5 the selector is due half a second from now.
        platform::scheduleAtMediaTime(CACurrentMediaTime() + std::max(delay, 0.0),
                                      [delegate, willStart, id] { willStart.invoke(*delegate, Value(id)); });
    }
    if (delegate && block.didStop) {
        SEL didStop = block.didStop;
        // Weak here, as the animations may run for long: a delegate that goes away first is not
        // kept, and is not told.
        std::weak_ptr<NSObject> weak = delegate;
        *block.finish = [weak, didStop, id](bool) {
            if (auto d = weak.lock()) didStop.invoke(*d, Value(id));
        };
    }
    // The handler has to be in place before this, because the group may complete as soon as its
    // opener lets go.
    block.group->release(true, false);
}

namespace {

// Null when no begin/commit block is open, which makes the setters below do nothing outside one.
ActionSettings* legacyContext() {
    if (legacyBlocks().empty()) return nullptr;
    return AnimationEngine::editableViewContext();
}

}  // namespace

void UIView::setAnimationDuration(double duration) {
    // Applies the same rule as settingsFor(): negative, infinite and NaN times become 0.
    if (auto* s = legacyContext()) s->duration = std::isfinite(duration) && duration > 0 ? duration : 0;
}

void UIView::setAnimationDelay(double delay) {
    if (auto* s = legacyContext()) s->delay = std::isfinite(delay) && delay > 0 ? delay : 0;
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
    // Moves the curve into the bits timingFunctionForOptions() reads, so curve 3 becomes 3 << 16
    // and gives linear pacing.
    if (auto* s = legacyContext()) s->timing = timingFunctionForOptions(static_cast<UIViewAnimationOptions>(curve) << 16);
}

void UIView::setAnimationRepeatCount(float count) {
    // Counts of 0 and 1 both run once.
    if (auto* s = legacyContext()) s->repeatCount = count > 0 ? count : 0;
}

void UIView::setAnimationRepeatAutoreverses(bool on) {
    if (auto* s = legacyContext()) s->autoreverse = on;
}

void UIView::setAnimationBeginsFromCurrentState(bool on) {
    if (auto* s = legacyContext()) s->beginFromCurrentState = on;
}

void UIView::setAnimationDelegate(const std::shared_ptr<NSObject>& delegate) {
    // Kept in the block and read at commit, so the delegate and the two selectors may be set in
    // any order before it.
    if (!legacyBlocks().empty()) legacyBlocks().back().delegate = delegate;
}

void UIView::setAnimationWillStartSelector(const SEL& selector) {
    if (!legacyBlocks().empty()) legacyBlocks().back().willStart = selector;
}

void UIView::setAnimationDidStopSelector(const SEL& selector) {
    if (!legacyBlocks().empty()) legacyBlocks().back().didStop = selector;
}

void UIView::setAnimationsEnabled(bool enabled) { AnimationEngine::setAnimationsEnabled(enabled); }
bool UIView::areAnimationsEnabled() { return AnimationEngine::animationsEnabled(); }

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    // The former state is put back, not simply switched on: a nested call restores off, and the
    // outermost restores what was there before.
    const bool was = AnimationEngine::animationsEnabled();
    AnimationEngine::setAnimationsEnabled(false);
    if (actions) actions();
    AnimationEngine::setAnimationsEnabled(was);
}
