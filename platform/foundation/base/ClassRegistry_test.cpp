/*
 * Exercises a registry that maps class names to run-time class handles. A small hierarchy serves
 * as fixture: an abstract base, a concrete class with its own factory, a subclass registered with
 * an empty body, an unrelated class, and one that is left unregistered. The tests fetch handles by
 * name, create objects through them, and compare objects and handles by kind, membership and
 * lineage. The last test registers one more class while the program runs, after an object of it
 * already exists.
 */
#include "platform/foundation/base/ClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RegBaseController : public NSObject {
public:
    virtual std::string title() const = 0;
};

class RegTripController : public RegBaseController {
public:
    std::string title() const override { return "trip"; }
    bool initialised = false;
};

class RegTripDetailController : public RegTripController {};

class RegOther : public NSObject {};

// Not registered: known only through the classes it derives from.
class RegUnlistedController : public RegTripController {};

// The pure virtual title() means there is nothing to construct, so this class can be looked up by
// name but create() gives nullptr.
KELO_CLASS(RegBaseController) {}
KELO_CLASS(RegTripController) {
    // The flag is set only here, which lets a test tell an object made by the factory from one
    // that was merely constructed.
    cls.factory([] {
        auto c = alloc<RegTripController>();
        c->initialised = true;
        return c;
    });
}
KELO_CLASS(RegTripDetailController) {}
KELO_CLASS(RegOther) {}

TEST(ClassRegistry, CreatesObjectsOfClassesNamedAtRunTime) {
    // As a router builds a controller's class name from a route's name.
    for (std::string route : {"Trip", "TripDetail"}) {
        // "Trip" becomes "RegTripController" and "TripDetail" becomes "RegTripDetailController".
        Class cls = NSClassFromString("Reg" + route + "Controller");
        ASSERT_NE(cls, nullptr) << route;
        // The cast accepts both routes because the detail controller derives from
        // RegTripController.
        auto controller = objc_cast<RegTripController>(cls->create());
        ASSERT_NE(controller, nullptr) << route;
        EXPECT_EQ(controller->className(), "Reg" + route + "Controller");
        EXPECT_TRUE(controller->isMemberOfClass(cls));
    }
    // The registered factory runs, not a bare constructor.
    EXPECT_TRUE(objc_cast<RegTripController>(NSClassFromString("RegTripController")->create())->initialised);
    // A factory is not inherited: the detail class registered none, so its object keeps the
    // default false.
    EXPECT_FALSE(objc_cast<RegTripController>(NSClassFromString("RegTripDetailController")->create())->initialised);
}

TEST(ClassRegistry, UnknownNamesAndAbstractClassesGiveNothing) {
    EXPECT_EQ(NSClassFromString("RegMissingController"), nullptr);
    EXPECT_EQ(NSClassFromString(""), nullptr);
    EXPECT_EQ(NSStringFromClass(nullptr), "");
    Class base = NSClassFromString("RegBaseController");
    ASSERT_NE(base, nullptr);
    EXPECT_FALSE(base->canCreate());
    EXPECT_EQ(base->create(), nullptr);
}

TEST(ClassRegistry, AnswersKindAndMembershipByName) {
    auto detail = alloc<RegTripDetailController>();
    Class base = NSClassFromString("RegBaseController");
    Class trip = NSClassFromString("RegTripController");
    Class other = NSClassFromString("RegOther");
    EXPECT_TRUE(detail->isKindOfClass(base));
    EXPECT_TRUE(detail->isKindOfClass(trip));
    EXPECT_FALSE(detail->isKindOfClass(other));
    EXPECT_FALSE(detail->isKindOfClass(Class{nullptr}));
    // Membership means the exact class, so an ancestor that passes isKindOfClass fails here.
    EXPECT_FALSE(detail->isMemberOfClass(trip));

    EXPECT_TRUE(platform::classOf<RegTripDetailController>()->isSubclassOfClass(base));
    // A class counts as a subclass of itself.
    EXPECT_TRUE(trip->isSubclassOfClass(trip));
    EXPECT_FALSE(base->isSubclassOfClass(trip));
    EXPECT_FALSE(other->isSubclassOfClass(base));
}

TEST(ClassRegistry, NamesClassesAndObjects) {
    EXPECT_EQ(NSStringFromClass(platform::classOf<RegTripController>()), "RegTripController");
    auto unlisted = alloc<RegUnlistedController>();
    // An unregistered type gets no handle at all, not that of its nearest registered ancestor.
    EXPECT_EQ(platform::classOf(*unlisted), nullptr);
    EXPECT_EQ(unlisted->className(), "RegUnlistedController");  // the C++ name
    // Its registered ancestors, nearest first.
    std::vector<Class> lineage = platform::ClassRegistry::lineage(*unlisted);
    // NSObject is an ancestor too but does not appear in the lineage, hence two entries and not
    // three.
    ASSERT_EQ(lineage.size(), 2u);
    EXPECT_EQ(lineage[0]->name(), "RegTripController");
    EXPECT_EQ(lineage[1]->name(), "RegBaseController");
    auto names = platform::ClassRegistry::classNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "RegOther"), names.end());
}

TEST(ClassRegistry, ARegistrationAtRunTimeTakesEffectAtOnce) {
    class RegLateController : public RegTripController {};
    ASSERT_EQ(NSClassFromString("RegLateController"), nullptr);
    auto early = alloc<RegLateController>();
    EXPECT_EQ(platform::ClassRegistry::lineage(*early).size(), 2u);  // cached before it is known
    // Registration has to reach objects that already exist: if the lineage worked out above were
    // kept, it would still begin with RegTripController and the last check would fail.
    platform::ClassRegistry::add<RegLateController>("RegLateController", [](auto&) {});
    Class late = NSClassFromString("RegLateController");
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(early->isMemberOfClass(late));
    EXPECT_EQ(early->className(), "RegLateController");
    EXPECT_EQ(platform::ClassRegistry::lineage(*early).front(), late);
}

}  // namespace
