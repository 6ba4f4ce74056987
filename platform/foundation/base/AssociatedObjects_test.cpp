/*
 * Checks who keeps a value alive when it hangs off another object, and when it is let go. Probe
 * reports its own destruction through a callback, while weak pointers watch from outside without
 * adding an owner. Tests that measure a release drop their local references first, so that the
 * table's hold is what counts. Later cases let a dying value write back into the table that is
 * releasing it.
 */
#include "platform/foundation/base/AssociatedObjects.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs a callback when it dies, to watch releases happen.
class Probe : public NSObject {
public:
    std::function<void()> onRelease;
    ~Probe() override {
        if (onRelease) onRelease();
    }
};

TEST(AssociatedObjects, StrongValuesAreReleasedWithTheOwner) {
    auto owner = alloc<NSObject>();
    auto value = alloc<Probe>();
    std::weak_ptr<Probe> watch = value;
    platform::associated(owner).set("UIVIEW_REDDOT_VIEW", value);
    platform::associated(owner).set("REDDOT_OFFSETX", Value(4.5));
    // The table is now the value's last strong owner, so the checks below depend on it alone.
    value.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(platform::associated(owner).get("UIVIEW_REDDOT_VIEW").object<Probe>(), watch.lock());
    EXPECT_EQ(platform::associated(owner).get("REDDOT_OFFSETX"), Value(4.5));
    EXPECT_EQ(platform::associated(owner).keys(), (std::vector<std::string>{"REDDOT_OFFSETX", "UIVIEW_REDDOT_VIEW"}));
    owner.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(AssociatedObjects, WeakValuesReadNilOnceGone) {
    auto owner = alloc<NSObject>();
    auto delegate = alloc<Probe>();
    platform::associated(owner).set("__TextField_Max_DELEGATE", delegate, platform::AssociationPolicy::Weak);
    // A number cannot be held weakly, so the same policy stores it in the strong slot.
    platform::associated(owner).set("__TextField_Max_Length", Value(11), platform::AssociationPolicy::Weak);
    EXPECT_EQ(platform::associated(owner).get("__TextField_Max_DELEGATE").object(), delegate);
    std::weak_ptr<Probe> watch = delegate;
    delegate.reset();
    EXPECT_TRUE(watch.expired());  // the owner did not keep it
    EXPECT_TRUE(platform::associated(owner).get("__TextField_Max_DELEGATE").isNil());
    EXPECT_EQ(platform::associated(owner).get("__TextField_Max_Length"), Value(11));  // not an object: kept
}

TEST(AssociatedObjects, ACycleLastsUntilAKeyIsCleared) {
    auto overlay = alloc<Probe>();
    auto presenter = alloc<Probe>();
    bool overlayReleased = false;
    overlay->onRelease = [&] { overlayReleased = true; };
    platform::associated(presenter).set("Modal_Present_Controller", overlay);
    platform::associated(overlay).set("Modal_Present_Parent_Controller", presenter);
    std::weak_ptr<Probe> watchOverlay = overlay;
    overlay.reset();
    EXPECT_FALSE(watchOverlay.expired());
    EXPECT_EQ(presenter.use_count(), 2);  // the overlay holds its presenter
    // Clearing one key unwinds the whole cycle: the overlay dies, its own associations go with it,
    // and the presenter's count falls from 2 to 1.
    platform::associated(presenter).remove("Modal_Present_Controller");
    EXPECT_TRUE(overlayReleased);
    EXPECT_EQ(presenter.use_count(), 1);
    EXPECT_TRUE(platform::associated(presenter).get("Modal_Present_Controller").isNil());
}

TEST(AssociatedObjects, ReleasingAReplacedValueMayUseTheTableAgain) {
    auto owner = alloc<NSObject>();
    auto first = alloc<Probe>();
    NSObject* raw = owner.get();
    // A raw pointer, because a shared one would close a cycle: owner, table, probe, callback,
    // owner.
    first->onRelease = [raw] { platform::associated(raw).set("__BUTTON_LOADING_CACHE", Value("restored")); };
    platform::associated(owner).set("__BUTTON_LOADING_VIEW", first);
    first.reset();
    platform::associated(owner).set("__BUTTON_LOADING_VIEW", Value(1));  // releases `first`
    EXPECT_EQ(platform::associated(owner).get("__BUTTON_LOADING_CACHE"), Value("restored"));
    EXPECT_EQ(platform::associated(owner).get("__BUTTON_LOADING_VIEW"), Value(1));
}

TEST(AssociatedObjects, ValuesReleasedWithTheOwnerMayUseItsTable) {
    auto owner = alloc<NSObject>();
    auto inner = alloc<Probe>();
    std::weak_ptr<Probe> watchInner = inner;
    auto outer = alloc<Probe>();
    NSObject* raw = owner.get();
    // While the owner is being destroyed, a released value stores another; that one must be
    // released too rather than leak.
    outer->onRelease = [raw, inner] { platform::associated(raw).set("late", inner); };
    platform::associated(owner).set("outer", outer);
    outer.reset();
    // The callback of `outer` still holds a copy of `inner`, so it survives until the owner goes.
    inner.reset();
    owner.reset();
    EXPECT_TRUE(watchInner.expired());
}

// A null pointer reaches the one ownerless table of the process, so a set that took effect would
// show up for other null owners too.
TEST(AssociatedObjects, NoOwnerStoresNothing) {
    std::shared_ptr<NSObject> none;
    platform::associated(none).set("key", Value(1));
    EXPECT_TRUE(platform::associated(none).get("key").isNil());
    EXPECT_TRUE(platform::associated(none).keys().empty());
}

}  // namespace
