/*
 * Feeds touch events to gesture recognisers and then to views, and decides which recogniser may
 * recognise when several compete. An event comes in through dispatch, goes to the application
 * sender or to the touched windows, and deliver handles one window's share: it assigns new
 * touches, calls the recognisers, then queues each phase for the views. Recognisers ask for a new
 * state through requestState, which grants it, parks it or fails them, and each outcome can
 * release or cancel phases held back from views. Everything shares one DeliveryState, and loops
 * that call out work on copies of its lists because callbacks can change them.
 */
#include "platform/uikit/events/TouchDelivery.h"

#include <algorithm>

#include "platform/uikit/view/UIView.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace platform {

namespace {

using RecognizerRef = std::shared_ptr<UIGestureRecognizer>;

struct DeliveryState {
    // Recognisers taking part in the current gestures (they received touches since their
    // last reset).
    std::vector<RecognizerRef> active;
    // Touches whose view has not heard their end yet.
    std::vector<std::shared_ptr<UITouch>> pending;
    // The event handed to views when held phases are released later, outside the delivery that
    // queued them. It is a strong reference, so cleanup drops it once nothing is in flight.
    UIEventRef lastEvent;
    std::function<void(const UIEventRef&)> applicationSender;
    // Above zero while recognisers are being called from deliver. request then leaves cleanup to
    // deliver, so no recogniser is reset in the middle of its loops.
    int depth = 0;
    // Set while reevaluate is looping, so that a nested call returns instead of starting a second
    // pass.
    bool reevaluating = false;
};

DeliveryState& deliveryState() {
    static DeliveryState s;
    // The hook is registered once, on first use. It assigns a fresh state into the same object, so
    // references to it stay valid, but the application sender is cleared along with the rest.
    static const bool registered = [] {
        onEveryUIKitReset([] { deliveryState() = DeliveryState(); });
        return true;
    }();
    (void)registered;
    return s;
}

// A finished recogniser gets no more touches until resetRecognizer puts it back to Possible.
bool isFinished(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerStateEnded || s == UIGestureRecognizerStateCancelled ||
           s == UIGestureRecognizerStateFailed;
}

bool isRunning(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerStateBegan || s == UIGestureRecognizerStateChanged;
}

bool touchSetContains(const UITouchSet& set, const std::shared_ptr<UITouch>& t) {
    return std::find(set.begin(), set.end(), t) != set.end();
}

}  // namespace

class TouchDeliveryImpl {
public:
    static RecognizerRef ref(UIGestureRecognizer& g) { return g.self<UIGestureRecognizer>(); }

    // Compares gestureTouches_, which keeps lifted touches until the reset, unlike touches_. Two
    // recognisers therefore still compete after the shared finger has gone up.
    static bool sharesTouches(const UIGestureRecognizer& a, const UIGestureRecognizer& b) {
        for (const auto& t : a.gestureTouches_) {
            if (touchSetContains(b.gestureTouches_, t)) return true;
        }
        return false;
    }

    // A yes from either delegate is enough, and no delegate or no answer counts as no. The second
    // delegate is asked only if the first did not agree.
    static bool simultaneous(UIGestureRecognizer& a, UIGestureRecognizer& b) {
        auto ra = ref(a), rb = ref(b);
        if (auto d = a.delegate()) {
            if (d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(ra, rb).value_or(false)) {
                return true;
            }
        }
        if (auto d = b.delegate()) {
            if (d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(rb, ra).value_or(false)) {
                return true;
            }
        }
        return false;
    }

    static bool isActive(const UIGestureRecognizer& g) {
        for (const auto& a : deliveryState().active) {
            if (a.get() == &g) return true;
        }
        return false;
    }

    // Whether `g` must wait for `other` to fail.
    static bool mustWaitFor(UIGestureRecognizer& g, UIGestureRecognizer& other) {
        // The requirement can come from three places: the explicit list, the overridable hooks of
        // either recogniser, or either delegate. The list holds weak pointers, so an entry whose
        // recogniser is gone matches nothing.
        for (const auto& w : g.failureRequirements_) {
            if (w.lock().get() == &other) return true;
        }
        if (g.shouldRequireFailureOfGestureRecognizer(other) || other.shouldBeRequiredToFailByGestureRecognizer(g)) {
            return true;
        }
        auto rg = ref(g), ro = ref(other);
        if (auto d = g.delegate()) {
            if (d->gestureRecognizerShouldRequireFailureOfGestureRecognizer(rg, ro).value_or(false)) return true;
        }
        if (auto d = other.delegate()) {
            if (d->gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(ro, rg).value_or(false)) return true;
        }
        return false;
    }

    // Clear lets the recogniser go ahead now, Waiting means a required one is still undecided, and
    // Blocked means a required one has already begun or ended.
    enum class Verdict { Clear, Waiting, Blocked };

    // Failure requirements only count for recognisers taking part in the gesture.
    static Verdict failureVerdict(UIGestureRecognizer& g) {
        // Blocked outranks Waiting whatever the order. If g requires A (Possible) and B (Ended), A
        // only sets the flag and B then returns Blocked; with A and B both Failed the result is
        // Clear.
        bool waiting = false;
        auto active = deliveryState().active;
        for (const auto& o : active) {
            if (o.get() == &g || !mustWaitFor(g, *o)) continue;
            // A recogniser with a parked request is still Possible, so it keeps g waiting too.
            if (o->state_ == UIGestureRecognizerStatePossible) {
                waiting = true;
            } else if (o->state_ != UIGestureRecognizerStateFailed && o->state_ != UIGestureRecognizerStateCancelled) {
                return Verdict::Blocked;
            }
        }
        return waiting ? Verdict::Waiting : Verdict::Clear;
    }

    // The delegate, the recogniser's own view and each other view that was hit can veto. This is
    // asked when the request is made and not again when a parked request is granted later.
    static bool mayBegin(UIGestureRecognizer& g) {
        auto rg = ref(g);
        if (auto d = g.delegate()) {
            if (!d->gestureRecognizerShouldBegin(rg).value_or(true)) return false;
        }
        auto view = g.view();
        if (view && !view->gestureRecognizerShouldBegin(rg)) return false;
        for (const auto& t : g.gestureTouches_) {
            const auto& hit = t->view();
            if (hit && hit != view && hit->preventsGestureRecognizer(g)) return false;
        }
        return true;
    }

    static bool preventedByActive(UIGestureRecognizer& g) {
        auto active = deliveryState().active;
        for (const auto& o : active) {
            // Only Began and Changed count. A recogniser that has already Ended does not hold g
            // back here; it failed its rivals when it was granted.
            if (o.get() == &g || !isRunning(o->state_)) continue;
            if (!sharesTouches(*o, g) || simultaneous(*o, g)) continue;
            if (o->canPreventGestureRecognizer(g) && g.canBePreventedByGestureRecognizer(*o)) return true;
        }
        return false;
    }

    static void sendActions(UIGestureRecognizer& g) {
        // An action may release the recogniser or edit its targets, so a strong reference and a
        // copy of the list are held for the whole loop.
        auto rg = ref(g);
        auto targets = g.targets_;
        for (const auto& t : targets) {
            if (t.block) {
                t.block(rg);
            } else {
                t.targetAction.send(Value(rg));
            }
        }
    }

    // ---- Views ----

    static void deliverToViews(const std::vector<std::pair<std::shared_ptr<UITouch>, UITouchPhase>>& batch,
                               const UIEventRef& event) {
        // One call per view and phase, in the order the phases came.
        std::vector<bool> done(batch.size(), false);
        // Each unhandled entry gathers the later ones with the same view and phase. For one view,
        // (t1 Began), (t2 Began), (t1 Moved) becomes touchesBegan with t1 and t2, then
        // touchesMoved with t1.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (done[i]) continue;
            const auto view = batch[i].first->view();
            const UITouchPhase phase = batch[i].second;
            UITouchSet set;
            for (std::size_t j = i; j < batch.size(); ++j) {
                if (!done[j] && batch[j].first->view() == view && batch[j].second == phase) {
                    set.push_back(batch[j].first);
                    done[j] = true;
                }
            }
            // The flags are set before the view is called, so if its callback leads to
            // cancelViewTouches, the touch already counts as begun or done. They are also set when
            // there is no view, which lets such touches leave the pending list.
            for (const auto& t : set) {
                if (phase == UITouchPhaseBegan) t->viewBegan_ = true;
                if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled) t->viewDone_ = true;
            }
            if (!view) continue;
            switch (phase) {
                case UITouchPhaseBegan: view->touchesBegan(set, event); break;
                case UITouchPhaseMoved:
                case UITouchPhaseStationary: view->touchesMoved(set, event); break;
                case UITouchPhaseEnded: view->touchesEnded(set, event); break;
                case UITouchPhaseCancelled: view->touchesCancelled(set, event); break;
            }
        }
        std::erase_if(deliveryState().pending, [](const auto& t) { return t->viewDone_ && t->held_.empty(); });
    }

    // Only Began and Ended can be held in their own right; a Moved waits just because flush stops
    // at a held phase in front of it. Once the recogniser is decided, disabled or no longer
    // active, it holds nothing.
    static bool isHeld(const UITouch& t, UITouchPhase phase) {
        if (phase != UITouchPhaseBegan && phase != UITouchPhaseEnded) return false;
        for (const auto& w : t.recognizers_) {
            auto g = w.lock();
            if (!g || !g->enabled_ || g->state_ != UIGestureRecognizerStatePossible || !isActive(*g)) continue;
            if (phase == UITouchPhaseBegan && g->delaysTouchesBegan_) return true;
            if (phase == UITouchPhaseEnded && g->delaysTouchesEnded_) return true;
        }
        return false;
    }

    static void flush(const UITouchSet& touches, const UIEventRef& event) {
        std::vector<std::pair<std::shared_ptr<UITouch>, UITouchPhase>> batch;
        for (const auto& t : touches) {
            // Phases leave strictly in order, up to the first one that is held. With Began, Moved,
            // Ended queued and a recogniser delaying only the end, the first two go out and Ended
            // stays. Each phase is taken off the queue before any view is called, so a nested
            // flush cannot send it twice.
            while (!t->held_.empty()) {
                if (t->viewCancelled_) {
                    t->held_.clear();
                    break;
                }
                const UITouchPhase phase = t->held_.front();
                if (isHeld(*t, phase)) break;
                t->held_.erase(t->held_.begin());
                batch.emplace_back(t, phase);
            }
        }
        if (!batch.empty()) deliverToViews(batch, event);
    }

    static void flushAll() {
        // Copied because deliverToViews erases from the pending list while flush is still using
        // it.
        auto pending = deliveryState().pending;
        flush(pending, deliveryState().lastEvent);
    }

    static void cancelViewTouches(UIGestureRecognizer& g) {
        std::vector<std::pair<std::shared_ptr<UITouch>, UITouchPhase>> batch;
        auto touches = g.gestureTouches_;
        for (const auto& t : touches) {
            if (t->viewCancelled_ || t->viewDone_) continue;
            t->viewCancelled_ = true;
            t->held_.clear();
            // A view that heard the beginning must be told of the cancellation. One whose Began
            // was still held back knows nothing of the touch, so it is closed silently.
            if (t->viewBegan_) {
                batch.emplace_back(t, UITouchPhaseCancelled);
            } else {
                t->viewDone_ = true;
            }
        }
        if (!batch.empty()) deliverToViews(batch, deliveryState().lastEvent);
        // Touches closed silently are not in the batch, and deliverToViews may not have run at
        // all, so they are removed here.
        std::erase_if(deliveryState().pending, [](const auto& t) { return t->viewDone_ && t->held_.empty(); });
    }

    // ---- Recognisers ----

    static void fail(UIGestureRecognizer& g) {
        // Only an undecided recogniser can fail, which also makes repeated calls harmless. A
        // failure can free recognisers that were waiting for this one and release phases it was
        // delaying, hence the two calls at the end.
        if (g.state_ != UIGestureRecognizerStatePossible) return;
        g.state_ = UIGestureRecognizerStateFailed;
        g.pending_.reset();
        reevaluate();
        // reevaluate flushes too, but returns early when a pass is already running, so the flush
        // is repeated here.
        flushAll();
    }

    // From Possible to Began or Recognized.
    static void begin(UIGestureRecognizer& g, UIGestureRecognizerState s) {
        // Keeps the recogniser alive through the callbacks below, any of which might drop the last
        // other reference.
        auto keep = ref(g);
        if (preventedByActive(g)) {
            fail(g);
            return;
        }
        // Must be set before rivals are failed: each failure runs reevaluate, and recognisers
        // waiting for this one have to see it as recognised, not as still Possible.
        g.state_ = s;
        g.pending_.reset();
        // The views lose the touches first, so that nothing held back reaches them.
        if (g.cancelsTouchesInView_) cancelViewTouches(g);
        // A rival fails only if it is undecided, shares a touch, is not allowed to run
        // simultaneously, and the hooks on both sides agree.
        auto active = deliveryState().active;
        for (const auto& o : active) {
            if (o.get() == &g || o->state_ != UIGestureRecognizerStatePossible) continue;
            if (!sharesTouches(*o, g) || simultaneous(g, *o)) continue;
            if (g.canPreventGestureRecognizer(*o) && o->canBePreventedByGestureRecognizer(g)) fail(*o);
        }
        // Those waiting for this one to fail now cannot recognise.
        active = deliveryState().active;
        // Only recognisers with a parked request are failed at once. Others that depend on this
        // one are judged by failureVerdict when they make a request.
        for (const auto& o : active) {
            if (o.get() != &g && o->pending_ && mustWaitFor(*o, g)) fail(*o);
        }
        // Actions go out after the rivals have been settled, so a target that looks at another
        // recogniser sees its outcome.
        sendActions(g);
        reevaluate();
    }

    static void reevaluate() {
        // Settles parked requests whose requirements have been decided. If a single tap has Ended
        // parked behind a double tap and the double tap fails, the verdict turns Clear and begin
        // runs with Ended.
        if (deliveryState().reevaluating) return;
        deliveryState().reevaluating = true;
        for (bool changed = true; changed;) {
            changed = false;
            auto active = deliveryState().active;
            for (const auto& o : active) {
                if (!o->pending_ || o->state_ != UIGestureRecognizerStatePossible) continue;
                const Verdict v = failureVerdict(*o);
                if (v == Verdict::Waiting) continue;
                // One change can alter every other verdict, so the inner loop stops and starts
                // again on a fresh copy of the list. Each round uses up one parked request.
                changed = true;
                if (v == Verdict::Blocked) {
                    // The state is set directly instead of through fail, because this loop already
                    // looks again at the dependants and flushes at the end.
                    o->state_ = UIGestureRecognizerStateFailed;
                    o->pending_.reset();
                } else {
                    const auto s = *o->pending_;
                    o->pending_.reset();
                    // Lowered so that the passes started inside begin do their work instead of
                    // returning at once, then raised again for the rest of this loop.
                    deliveryState().reevaluating = false;
                    begin(*o, s);
                    deliveryState().reevaluating = true;
                }
                break;
            }
        }
        deliveryState().reevaluating = false;
        flushAll();
    }

    // The reference must not point into the live active list, since the erase below would shift
    // what it refers to; callers pass an element of a copy or their own pointer. The reset hook
    // runs last, when the recogniser is already out of the list and back to Possible.
    static void resetRecognizer(const RecognizerRef& g) {
        g->state_ = UIGestureRecognizerStatePossible;
        g->pending_.reset();
        g->touches_.clear();
        g->gestureTouches_.clear();
        std::erase(deliveryState().active, g);
        g->reset();
    }

    // First fails undecided recognisers that have no finger left, unless they have a parked
    // request or await more touches, as between the taps of a double tap. It then resets finished
    // ones, but only once their fingers are up, so a finger still down cannot start the same
    // gesture again.
    static void cleanup() {
        auto active = deliveryState().active;
        for (const auto& g : active) {
            if (g->state_ == UIGestureRecognizerStatePossible && g->touches_.empty() && !g->pending_ &&
                !g->isAwaitingMoreTouches()) {
                fail(*g);
            }
        }
        // Read again because a failure above can change the list and finish further recognisers.
        active = deliveryState().active;
        for (const auto& g : active) {
            if (isFinished(g->state_) && g->touches_.empty()) resetRecognizer(g);
        }
        flushAll();
        // Nothing in flight: let go of the last event (its touches hold their views).
        if (deliveryState().pending.empty() && deliveryState().active.empty()) deliveryState().lastEvent.reset();
    }

    static void request(UIGestureRecognizer& g, UIGestureRecognizerState s) {
        auto keep = ref(g);
        // The current state decides what a request means. From Possible, Began and Ended go
        // through arbitration; Changed needs a running recogniser; Cancelled on an undecided one
        // counts as failure. Requests that do not fit the current state change nothing.
        const auto current = g.state_;
        switch (s) {
            case UIGestureRecognizerStatePossible:
                return;
            case UIGestureRecognizerStateBegan:
            case UIGestureRecognizerStateEnded:
                if (current == UIGestureRecognizerStatePossible) {
                    if (g.pending_) {
                        // If Began was parked and Ended comes before the decision, the recogniser
                        // is later granted Ended directly and its targets get a single action.
                        g.pending_ = s;  // still waiting; remember the latest wish
                        return;
                    }
                    if (!mayBegin(g)) {
                        fail(g);
                        break;
                    }
                    switch (failureVerdict(g)) {
                        // The state stays Possible. reevaluate takes the request up again after
                        // another recogniser fails, begins or is stopped.
                        case Verdict::Waiting: g.pending_ = s; return;
                        case Verdict::Blocked: fail(g); break;
                        case Verdict::Clear: begin(g, s); break;
                    }
                } else if (s == UIGestureRecognizerStateEnded && isRunning(current)) {
                    // Arbitration was done when the recogniser began, so ending needs no further
                    // permission.
                    g.state_ = s;
                    sendActions(g);
                }
                break;
            case UIGestureRecognizerStateChanged:
                if (isRunning(current)) {
                    g.state_ = s;
                    sendActions(g);
                }
                break;
            case UIGestureRecognizerStateCancelled:
                if (isRunning(current)) {
                    g.state_ = s;
                    sendActions(g);
                } else if (current == UIGestureRecognizerStatePossible) {
                    fail(g);
                }
                break;
            case UIGestureRecognizerStateFailed:
                if (current == UIGestureRecognizerStatePossible) {
                    g.pending_.reset();
                    fail(g);
                }
                break;
        }
        // A request made outside a delivery, for example from a timer, has no deliver call to
        // clean up after it.
        if (deliveryState().depth == 0) cleanup();
    }

    static void deliver(const std::shared_ptr<UIWindow>& window, const UIEventRef& event) {
        auto& st = deliveryState();
        // Stored before any callback, since a state change during this delivery may flush phases
        // to views.
        st.lastEvent = event;
        ++st.depth;
        UITouchSet touches;
        for (const auto& t : event->allTouches()) {
            // Touches of other windows are left to those windows' own delivery, and stationary
            // ones have nothing to report.
            if (t->window() == window && t->phase() != UITouchPhaseStationary) touches.push_back(t);
        }
        // New touches find their recognisers: the hit view's first, then up to the window.
        for (const auto& t : touches) {
            if (t->phase() != UITouchPhaseBegan) continue;
            t->recognizers_.clear();
            // Asked before the touch joins the pending list. A refused touch is marked done, so no
            // phase is ever queued for its view.
            if (!viewTakesTouch(*t)) {
                // The view never hears of this touch; recognisers still do.
                t->viewDone_ = true;
            }
            assign(t);
            if (!t->viewDone_ && !touchSetContains(st.pending, t)) st.pending.push_back(t);
        }
        // Recognisers first.
        std::vector<RecognizerRef> recognizers;
        // Collected up front without duplicates, so a recogniser with two moving fingers gets one
        // touchesMoved holding both. The strong references keep it alive during the calls.
        for (const auto& t : touches) {
            for (const auto& w : t->recognizers_) {
                auto g = w.lock();
                if (g && std::find(recognizers.begin(), recognizers.end(), g) == recognizers.end()) {
                    recognizers.push_back(g);
                }
            }
        }
        for (const auto& g : recognizers) {
            UITouchSet began, moved, ended, cancelled;
            for (const auto& t : touches) {
                // A callback of an earlier recogniser may have stopped or reset this one, which
                // empties its touch list.
                if (!touchSetContains(g->touches_, t)) continue;
                switch (t->phase()) {
                    case UITouchPhaseBegan: began.push_back(t); break;
                    case UITouchPhaseMoved: moved.push_back(t); break;
                    case UITouchPhaseEnded: ended.push_back(t); break;
                    case UITouchPhaseCancelled: cancelled.push_back(t); break;
                    case UITouchPhaseStationary: break;
                }
            }
            // Recorded before lifted fingers are removed below, so the location is still known
            // after the last one has gone up.
            if (!g->touches_.empty()) {
                g->lastLocation_ = UIGestureRecognizer::centroid(g->touches_);
                g->lastWindow_ = g->touches_.front()->window();
            }
            // Worked out once, but the finished check is repeated before each later call because
            // the previous callback may have decided the gesture.
            const bool listening = g->enabled_ && !isFinished(g->state_) && isActive(*g);
            if (listening && !began.empty()) g->touchesBegan(began, event);
            if (listening && !moved.empty() && !isFinished(g->state_)) g->touchesMoved(moved, event);
            if (listening && !ended.empty() && !isFinished(g->state_)) g->touchesEnded(ended, event);
            if (listening && !cancelled.empty() && !isFinished(g->state_)) g->touchesCancelled(cancelled, event);
            // Done even for recognisers that are not listening; otherwise a finished one would
            // never run out of touches and cleanup could not reset it. The lifted touches stay in
            // gestureTouches_.
            std::erase_if(g->touches_, [&](const auto& t) { return touchSetContains(ended, t) || touchSetContains(cancelled, t); });
        }
        // Then the views.
        for (const auto& t : touches) {
            // Recognisers have already had their say, so a touch they just took from its view is
            // not queued. The rest always go through the queue, and flush decides what may leave
            // now.
            if (t->viewCancelled_ || t->viewDone_) continue;
            t->held_.push_back(t->phase());
        }
        flush(touches, event);
        --st.depth;
        if (st.depth == 0) {
            // Must come before the new assignment, because assign skips recognisers that are still
            // finished.
            cleanup();
            // Recognisers that finished their gesture because of a new touch (a double tap
            // given up for a tap elsewhere) start again with that touch.
            for (const auto& t : touches) {
                if (t->phase() != UITouchPhaseBegan) continue;
                // assign returns only those that did not have the touch yet. Say a single tap is
                // parked behind a double tap: the new touch skips it, the double tap fails on that
                // touch, the single tap ends and is reset by cleanup, and it now receives the
                // touch as a fresh start.
                for (const auto& g : assign(t)) {
                    if (g->enabled_ && g->state_ == UIGestureRecognizerStatePossible) {
                        // Raised so that a state request made in this callback does not run
                        // cleanup while the loop is going; the call after the loop does it.
                        ++st.depth;
                        g->touchesBegan(UITouchSet{t}, event);
                        --st.depth;
                    }
                }
            }
            cleanup();
        }
    }

    // A view without multiple touch hears only its first finger; a view with exclusive touch
    // keeps other views from hearing fingers while it has one, and hears none while others do.
    static bool viewTakesTouch(const UITouch& t) {
        const auto& view = t.view();
        if (!view) return true;
        // New touches join this list one by one, so the rule also holds within one event: of two
        // fingers landing together on a view without multiple touch, the second is refused.
        for (const auto& other : deliveryState().pending) {
            if (other.get() == &t || other->viewDone_ || !other->view()) continue;
            // Only fingers still down count (a lifted one may wait for its end to be told).
            if (other->phase() == UITouchPhaseEnded || other->phase() == UITouchPhaseCancelled) continue;
            if (other->view() == view && !view->isMultipleTouchEnabled()) return false;
            if (other->view() != view && (other->view()->isExclusiveTouch() || view->isExclusiveTouch())) return false;
        }
        return true;
    }

    // Gives the touch to the recognisers of its view and the view's ancestors that take part
    // in no decided gesture and accept it; returns those that took it now.
    static std::vector<RecognizerRef> assign(const std::shared_ptr<UITouch>& t) {
        // Walks from the hit view upwards, so recognisers nearest to the touch come first in its
        // list and are later called first.
        std::vector<RecognizerRef> added;
        for (auto v = t->view(); v; v = v->superview()) {
            auto list = v->gestureRecognizers();
            for (const auto& g : list) {
                // A recogniser that is already running may still take further fingers; a finished
                // one or one with a parked request may not.
                if (!g->enabled_ || isFinished(g->state_) || g->pending_) continue;
                if (touchSetContains(g->touches_, t)) continue;
                if (auto d = g->delegate()) {
                    if (!d->gestureRecognizerShouldReceiveTouch(g, t).value_or(true)) continue;
                }
                t->recognizers_.push_back(g);
                // touches_ holds the fingers still down, while gestureTouches_ collects every
                // touch of the gesture until the reset.
                g->touches_.push_back(t);
                g->gestureTouches_.push_back(t);
                if (!isActive(*g)) deliveryState().active.push_back(g);
                added.push_back(g);
            }
        }
        return added;
    }

    static void stop(UIGestureRecognizer& g) {
        auto keep = ref(g);
        if (!isActive(g)) return;
        // Targets hear of a cancellation only if the gesture had begun. An undecided recogniser
        // fails without an action, and those waiting for it are judged again.
        if (isRunning(g.state_)) {
            g.state_ = UIGestureRecognizerStateCancelled;
            sendActions(g);
        } else if (g.state_ == UIGestureRecognizerStatePossible) {
            g.state_ = UIGestureRecognizerStateFailed;
            g.pending_.reset();
            reevaluate();
        }
        // Has to precede the reset, which empties this list. Once detached, the recogniser can no
        // longer hold phases back, and the final flush releases what it was delaying.
        for (const auto& t : g.gestureTouches_) {
            std::erase_if(t->recognizers_, [&](const auto& w) { return w.lock().get() == &g; });
        }
        resetRecognizer(keep);
        flushAll();
    }
};

void TouchDelivery::deliver(const std::shared_ptr<UIWindow>& window, const UIEventRef& event) {
    if (!window || !event) return;
    TouchDeliveryImpl::deliver(window, event);
}

// The sender is copied out before the call, so replacing it from inside does not destroy the
// function being run. While one is set, nothing goes to the windows from here; that is left to the
// sender.
void TouchDelivery::dispatch(const UIEventRef& event) {
    if (!event) return;
    if (auto sender = deliveryState().applicationSender) {
        sender(event);
        return;
    }
    sendToWindows(event);
}

// An empty function brings back the direct route to the windows.
void TouchDelivery::setApplicationSender(std::function<void(const UIEventRef&)> sender) {
    deliveryState().applicationSender = std::move(sender);
}

void TouchDelivery::sendToWindows(const UIEventRef& event) {
    if (!event) return;
    // Windows are gathered before any is called and each gets the event once, in the order of its
    // first touch: touches in A, B, A give A, then B.
    std::vector<std::shared_ptr<UIWindow>> windows;
    for (const auto& t : event->allTouches()) {
        if (t->phase() == UITouchPhaseStationary || !t->window()) continue;
        if (std::find(windows.begin(), windows.end(), t->window()) == windows.end()) windows.push_back(t->window());
    }
    for (const auto& w : windows) w->sendEvent(event);
}

// The caller cannot assume the requested state afterwards: the recogniser may still be Possible
// with the request parked, may have failed, or may already have been reset.
void TouchDelivery::requestState(UIGestureRecognizer& recognizer, UIGestureRecognizerState s) {
    TouchDeliveryImpl::request(recognizer, s);
}

void TouchDelivery::stopRecognizer(UIGestureRecognizer& recognizer) { TouchDeliveryImpl::stop(recognizer); }

bool TouchDelivery::isActive(const UIGestureRecognizer& recognizer) { return TouchDeliveryImpl::isActive(recognizer); }

}  // namespace platform
