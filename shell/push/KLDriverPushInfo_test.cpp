// The driver push counters: counts and their events, followed orders, the route table across
// synchronisations, and what a change of session resets.

#include "shell/push/KLDriverPushInfo.h"

#include <gtest/gtest.h>

#include "core/session/KLAuth.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "shell/push/PushTest_test.h"

namespace {

// Records the four events in one shared list, so a test can check their order across names as well
// as their number.
class DriverPushEvents : public NSObject {
public:
    void home() { events.push_back("home"); }
    void work() { events.push_back("work"); }
    void follow() { events.push_back("follow"); }
    void update() { events.push_back("update"); }
    std::vector<std::string> events;
};

class DriverPushInfoTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        // The object is the shared one, and the tests compare absolute counts, so they rely on it
        // starting with zero counts, no routes and no followed orders.
        info = KLDriverPushInfo::sharedInfo();
        listener = alloc<DriverPushEvents>();
        info->on("home", listener, SEL("home", &DriverPushEvents::home));
        info->on("work", listener, SEL("work", &DriverPushEvents::work));
        info->on("follow", listener, SEL("follow", &DriverPushEvents::follow));
        info->on("update", listener, SEL("update", &DriverPushEvents::update));
    }
    // Returns the recorded events and empties the log, so each check sees only what was emitted
    // since the last take.
    std::vector<std::string> take() { return std::exchange(listener->events, {}); }
    // Builds a list in the shape syncRouteSearchByRoutes reads. An empty Value gives a route whose
    // "id" holds nothing.
    static ValueArray routes(std::initializer_list<Value> ids) {
        ValueArray list;
        for (const Value& id : ids) {
            ValueDictionary route;
            route.set("id", id);
            list.push_back(Value(route));
        }
        return list;
    }
    std::shared_ptr<KLDriverPushInfo> info;
    std::shared_ptr<DriverPushEvents> listener;
};

TEST_F(DriverPushInfoTest, CountsAndTheirEvents) {
    // Two steps from 0 to 2 are two real changes, hence two pairs of events, the specific name
    // before "update".
    info->setWorkCount(info->workCount() + 1);
    info->setWorkCount(info->workCount() + 1);
    EXPECT_EQ(info->workCount(), 2);
    EXPECT_EQ(take(), (std::vector<std::string>{"work", "update", "work", "update"}));
    info->setWorkCount(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"work", "update"}));
    // The count is already 0, so the setter returns before emitting.
    info->setWorkCount(0);
    EXPECT_TRUE(take().empty());
    info->setHomeCount(3);
    EXPECT_EQ(info->homeCount(), 3);
    EXPECT_EQ(take(), (std::vector<std::string>{"home", "update"}));

    ValueDictionary first, second;
    first.set("pushId", Value("1"));
    second.set("pushId", Value("2"));
    info->pushFollow(first);
    info->pushFollow(second);
    ASSERT_EQ(info->follows().size(), 2u);
    EXPECT_EQ(info->follows()[0]["pushId"], Value("2"));  // newest first
    EXPECT_EQ(take(), (std::vector<std::string>{"follow", "update", "follow", "update"}));
    info->cleanFollows();
    // The second call finds the list empty and stays silent, which is why a single pair is
    // expected below.
    info->cleanFollows();
    EXPECT_TRUE(info->follows().empty());
    EXPECT_EQ(take(), (std::vector<std::string>{"follow", "update"}));
}

TEST_F(DriverPushInfoTest, RoutesAcrossSynchronisations) {
    info->increaseRouteSearchCountByRouteId("57");
    info->increaseRouteSearchCountByRouteId("");  // no route: ignored
    EXPECT_EQ(info->route(), (std::map<std::string, std::int64_t>{{"57", 1}}));
    EXPECT_EQ(take(), std::vector<std::string>{"update"});
    EXPECT_TRUE(info->hasOrdersUnderRouteId("57"));
    // Asking about an unknown id must answer false without adding it to the table.
    EXPECT_FALSE(info->hasOrdersUnderRouteId("60"));

    // Ids as numbers or texts; a route without a count gets no entry; nothing is emitted.
    info->syncRouteSearchByRoutes(routes({Value(57), Value("60"), Value()}));
    EXPECT_EQ(info->route(), (std::map<std::string, std::int64_t>{{"57", 1}}));
    EXPECT_TRUE(take().empty());
    // 57 is missing from this list and loses its count; 60 never had one, so nothing is left.
    info->syncRouteSearchByRoutes(routes({Value("60")}));
    EXPECT_TRUE(info->route().empty());

    info->increaseRouteSearchCountByRouteId("60");
    info->clearRouteSearchCountByRouteId("60");
    EXPECT_FALSE(info->hasOrdersUnderRouteId("60"));
    // Gives the table an entry again, since 60 was just erased and clearing an empty table would
    // prove nothing.
    info->increaseRouteSearchCountByRouteId("61");
    info->clearAllRoutesSearch();
    EXPECT_TRUE(info->route().empty());
}

TEST_F(DriverPushInfoTest, ASessionChangeResetsAllButTheFollowedOrders) {
    info->setWorkCount(2);
    info->setHomeCount(1);
    info->increaseRouteSearchCountByRouteId("57");
    ValueDictionary entry;
    entry.set("pushId", Value("9"));
    info->pushFollow(entry);
    // Drops the events of the set-up, so the last check sees only those of the reset.
    take();
    // Posting the notification, instead of calling reset, also proves that sharedInfo installed
    // the observer.
    NSNotificationCenter::defaultCenter()->postNotificationName(kAuthStateChangedNotification, nullptr);
    EXPECT_EQ(info->workCount(), 0);
    EXPECT_EQ(info->homeCount(), 0);
    EXPECT_TRUE(info->route().empty());
    EXPECT_EQ(info->follows().size(), 1u);
    EXPECT_EQ(take(), std::vector<std::string>{"update"});  // no "home" or "work"
}

}  // namespace
