/*
 * Checks registration, emission and unloading through a log: listeners append their names to one
 * vector shared with the fixture, so its contents show both who was called and in what order.
 * Hooks that run inside a listener's action let a test change the table or emit again while a walk
 * is in progress. Weak pointers and a flag set by a destructor show when a target has been let go.
 */
#include "core/store/EventEmitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/PlatformTest.h"

namespace {

// A listener that writes its name into a shared log and may run a hook when called.
class Listener : public NSObject {
public:
    Listener(std::string name, std::shared_ptr<std::vector<std::string>> log) : name_(std::move(name)), log_(log) {}

    void update() {
        log_->push_back(name_);
        // The name is logged before the hook runs, so whatever a nested emit logs comes after it.
        if (hook) hook();
    }
    void updateWith(Value argument) {
        log_->push_back(name_ + (argument.isNil() ? ":nil" : ":value"));
    }

    // Empty unless a test sets it. A hook that captured its own listener's shared pointer would
    // form a cycle and keep that listener alive, so such a hook captures the raw pointer.
    std::function<void()> hook;

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

const SEL kUpdate("update", &Listener::update);
// emit sends no argument, so this action is expected to see nil and log "a:nil" for a listener
// named a.
const SEL kUpdateWith("updateWith:", &Listener::updateWith);

// googletest builds a new fixture for each test, so every test starts with an empty table and an
// empty log.
class EventEmitterTest : public kelotest::PlatformTest {
protected:
    std::shared_ptr<Listener> listener(const std::string& name) { return alloc<Listener>(name, log); }

    std::shared_ptr<EventEmitter> emitter = alloc<EventEmitter>();
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
};

using Log = std::vector<std::string>;

TEST_F(EventEmitterTest, EmitsInRegistrationOrderOnlyToThatEvent) {
    auto a = listener("a");
    auto b = listener("b");
    auto c = listener("c");
    emitter->on("update", a, kUpdate);
    // Registered between a and b, so the check also shows that another event's entry neither joins
    // nor splits their order.
    emitter->on("failed", c, kUpdate);
    emitter->on("update", b, kUpdate);

    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a", "b"}));
    log->clear();
    emitter->emit("failed");
    EXPECT_EQ(*log, (Log{"c"}));
}

TEST_F(EventEmitterTest, UnknownEventDoesNothingAndRegistersNothing) {
    emitter->emit("nobody");
    // The lookup uses find, not operator[], so asking for an unknown name must not create an empty
    // list.
    emitter->unload("nobody", listener("a"));
    EXPECT_TRUE(emitter->eventHandlers().empty());
    EXPECT_TRUE(log->empty());
}

TEST_F(EventEmitterTest, OneArgumentActionReceivesNil) {
    auto a = listener("a");
    emitter->on("update", a, kUpdateWith);
    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a:nil"}));
}

TEST_F(EventEmitterTest, DuplicatesAndSeveralActionsAllCalledAndAllUnloadedAtOnce) {
    auto a = listener("a");
    auto b = listener("b");
    emitter->on("update", a, kUpdate);
    emitter->on("update", b, kUpdate);
    emitter->on("update", a, kUpdate);
    emitter->on("update", a, kUpdateWith);

    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a", "b", "a", "a:nil"}));

    log->clear();
    // Matching goes by target and ignores the action, so one call drops all three of a's entries
    // and leaves b's.
    emitter->unload("update", a);
    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"b"}));
    // The list goes with its last handler.
    emitter->unload("update", b);
    EXPECT_EQ(emitter->eventHandlers().count("update"), 0u);
    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"b"}));
}

// Screens register on an event per ride: the rides gone by leave nothing in the table, through
// unload and unloadHandler alike, however many orders a run sees.
TEST_F(EventEmitterTest, RidesGoneByLeaveNothingInTheTable) {
    auto a = listener("a");
    auto stays = listener("stays");
    emitter->on("update", stays, kUpdate);
    for (int ride = 1; ride <= 1001; ++ride) {
        const std::string event = std::to_string(100000 + ride);
        emitter->on(event, a, kUpdate);
        emitter->on(event, a, kUpdateWith);
        // Odd rides leave through unloadHandler and even ones through unload: ride 1 uses event
        // "100001" and the first path, ride 2 uses "100002" and the second. Both must remove the
        // two entries and the emptied list.
        if (ride % 2) {
            emitter->unloadHandler(a);
        } else {
            emitter->unload(event, a);
        }
    }
    ASSERT_EQ(emitter->eventHandlers().size(), 1u);
    EXPECT_EQ(emitter->eventHandlers().count("update"), 1u);

    // A list that still holds a handler keeps it.
    auto b = listener("b");
    emitter->on("4", a, kUpdate);
    emitter->on("4", b, kUpdate);
    emitter->unload("4", a);
    emitter->emit("4");
    EXPECT_EQ(*log, (Log{"b"}));
}

TEST_F(EventEmitterTest, UnloadHandlerRemovesTargetFromEveryEventKeepingOthersInOrder) {
    auto a = listener("a");
    auto b = listener("b");
    auto c = listener("c");
    for (const char* event : {"update", "failed"}) {
        emitter->on(event, b, kUpdate);
        // Placed between b and c, so removing a has to close the gap without reordering its
        // neighbours.
        emitter->on(event, a, kUpdate);
        emitter->on(event, c, kUpdate);
    }
    emitter->unloadHandler(a);
    emitter->emit("update");
    emitter->emit("failed");
    EXPECT_EQ(*log, (Log{"b", "c", "b", "c"}));
}

TEST_F(EventEmitterTest, RegistrationKeepsTargetAliveUntilUnloaded) {
    auto a = listener("a");
    std::weak_ptr<Listener> weak = a;
    emitter->on("update", a, kUpdate);
    // From here the entry is the only owner, so the weak pointer tells whether the table really
    // holds its target.
    a.reset();
    ASSERT_FALSE(weak.expired());
    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a"}));

    // The temporary from lock() lives until the end of this statement, which keeps the raw pointer
    // valid for the whole call.
    emitter->unload("update", weak.lock().get());
    EXPECT_TRUE(weak.expired());
}

TEST_F(EventEmitterTest, HandlerUnloadingItselfDuringEmitDoesNotStopLaterHandlers) {
    auto a = listener("a");
    auto b = listener("b");
    auto c = listener("c");
    emitter->on("update", a, kUpdate);
    emitter->on("update", b, kUpdate);
    emitter->on("update", c, kUpdate);
    b->hook = [this, b = b.get()] { emitter->unload("update", b); };
    std::weak_ptr<Listener> weakB = b;
    // Leaves b owned by its entry alone. When its hook removes that entry, only the copy made by
    // emit keeps b, and the hook still running inside it, alive.
    b.reset();

    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a", "b", "c"}));
    // The walk kept b alive while it ran; now nothing holds it.
    EXPECT_TRUE(weakB.expired());

    log->clear();
    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a", "c"}));
}

// A target whose last reference is its entry goes as it is unloaded; its destructor may unload
// itself from other events (or the same) without disturbing the table.
class UnloadingListener : public NSObject {
public:
    UnloadingListener(std::shared_ptr<EventEmitter> emitter, std::shared_ptr<bool> gone)
        : emitter_(std::move(emitter)), gone_(std::move(gone)) {}
    ~UnloadingListener() override {
        // The raw-pointer overload is needed here, because a shared pointer to an object can no
        // longer be obtained once its destructor runs. Unloading a name with no matching entry
        // does nothing.
        emitter_->unload("ride-2", this);
        emitter_->unload("ride-1", this);
        *gone_ = true;
    }
    void update() {}

private:
    std::shared_ptr<EventEmitter> emitter_;
    std::shared_ptr<bool> gone_;
};

TEST_F(EventEmitterTest, ATargetGoingWithItsEntryMayUnloadInItsDestructor) {
    for (const bool byHandler : {false, true}) {
        SCOPED_TRACE(byHandler ? "unloadHandler" : "unload");
        auto gone = std::make_shared<bool>(false);
        auto b = listener("b");
        {
            // This local reference ends with the inner block, so the destructor has run by the
            // time the flag is checked.
            auto target = alloc<UnloadingListener>(emitter, gone);
            emitter->on("ride-1", target, SEL("update", &UnloadingListener::update));
            emitter->on("ride-2", target, SEL("update", &UnloadingListener::update));
            emitter->on("ride-2", b, kUpdate);
            if (byHandler) {
                emitter->unloadHandler(target);
            } else {
                emitter->unload("ride-1", target);
                ASSERT_FALSE(*gone);  // still held by its entry of ride-2
                emitter->unload("ride-2", target);
            }
        }
        EXPECT_TRUE(*gone);
        EXPECT_EQ(emitter->eventHandlers().count("ride-1"), 0u);
        ASSERT_EQ(emitter->eventHandlers().count("ride-2"), 1u);
        log->clear();
        emitter->emit("ride-2");
        EXPECT_EQ(*log, (Log{"b"}));
        // Both rounds use the same emitter. If this b stayed registered, the second round would
        // log "b" twice.
        emitter->unload("ride-2", b);
    }
}

TEST_F(EventEmitterTest, HandlerUnloadedByAnEarlierOneIsStillCalledInThatWalk) {
    auto a = listener("a");
    auto b = listener("b");
    emitter->on("update", a, kUpdate);
    emitter->on("update", b, kUpdate);
    // The first walk still reaches b through its copy of the list; the second starts from the
    // table, where only a is left.
    a->hook = [this, b = b.get()] { emitter->unload("update", b); };

    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a", "b"}));
    log->clear();
    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a"}));
}

TEST_F(EventEmitterTest, HandlerRegisteredDuringEmitWaitsForTheNextEmit) {
    auto a = listener("a");
    auto late = listener("late");
    emitter->on("update", a, kUpdate);
    a->hook = [this, late] {
        emitter->on("update", late, kUpdate);
        emitter->on("other", late, kUpdate);  // a new list while the walk goes on
    };

    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a"}));
    // With the hook still set, the second emit would register late again on both events, and
    // "other" would then call it twice.
    a->hook = nullptr;
    log->clear();
    emitter->emit("update");
    emitter->emit("other");
    EXPECT_EQ(*log, (Log{"a", "late", "late"}));
}

TEST_F(EventEmitterTest, NestedEmitRunsToItsEndBeforeTheOuterWalkGoesOn) {
    auto a = listener("a");
    auto b = listener("b");
    auto inner = listener("inner");
    emitter->on("outer", a, kUpdate);
    emitter->on("outer", b, kUpdate);
    emitter->on("inner", inner, kUpdate);
    int depth = 0;
    a->hook = [this, &depth] {
        // Only the first call of a emits again; without this limit the nested "outer" would
        // recurse without end. The log grows as a, inner, then a and b from the nested walk, and
        // last the b of the outer walk.
        if (depth++ == 0) {
            emitter->emit("inner");
            emitter->emit("outer");  // the same event, once
        }
    };

    emitter->emit("outer");
    EXPECT_EQ(*log, (Log{"a", "inner", "a", "b", "b"}));
}

}  // namespace
