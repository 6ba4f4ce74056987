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
        if (hook) hook();
    }
    void updateWith(Value argument) {
        log_->push_back(name_ + (argument.isNil() ? ":nil" : ":value"));
    }

    std::function<void()> hook;

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

const SEL kUpdate("update", &Listener::update);
const SEL kUpdateWith("updateWith:", &Listener::updateWith);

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
    emitter->unload("update", a);
    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"b"}));
    // The list stays, possibly empty, once it exists.
    emitter->unload("update", b);
    ASSERT_EQ(emitter->eventHandlers().count("update"), 1u);
    EXPECT_TRUE(emitter->eventHandlers().at("update").empty());
}

// Screens register on an event per ride: the lists of rides gone by keep nothing of their
// handlers, through unload and unloadHandler alike.
TEST_F(EventEmitterTest, ListLeftEmptyKeepsNoStorage) {
    auto a = listener("a");
    for (int ride = 1; ride <= 3; ++ride) {
        const std::string event = std::to_string(ride);
        emitter->on(event, a, kUpdate);
        emitter->on(event, a, kUpdateWith);
        if (ride == 3) {
            emitter->unloadHandler(a);
        } else {
            emitter->unload(event, a);
        }
    }
    ASSERT_EQ(emitter->eventHandlers().size(), 3u);
    for (const auto& [event, handlers] : emitter->eventHandlers()) EXPECT_EQ(handlers.capacity(), 0u) << event;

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
    a.reset();
    ASSERT_FALSE(weak.expired());
    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a"}));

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
    b.reset();

    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a", "b", "c"}));
    // The walk kept b alive while it ran; now nothing holds it.
    EXPECT_TRUE(weakB.expired());

    log->clear();
    emitter->emit("update");
    EXPECT_EQ(*log, (Log{"a", "c"}));
}

TEST_F(EventEmitterTest, HandlerUnloadedByAnEarlierOneIsStillCalledInThatWalk) {
    auto a = listener("a");
    auto b = listener("b");
    emitter->on("update", a, kUpdate);
    emitter->on("update", b, kUpdate);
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
        if (depth++ == 0) {
            emitter->emit("inner");
            emitter->emit("outer");  // the same event, once
        }
    };

    emitter->emit("outer");
    EXPECT_EQ(*log, (Log{"a", "inner", "a", "b", "b"}));
}

}  // namespace
