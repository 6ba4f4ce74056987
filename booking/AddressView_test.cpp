// The start and end pair: set and unset places, the checks, picker results, swapping, the
// labels, the city names and the operation button.

#include "booking/BookingTest_test.h"
#include "booking/KLAddressView.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"

// The older home and company page as the pair reads it: eight texts by property name.
class BookingOlderAddressPage : public NSObject {
public:
    // Coordinates are texts here too, so the pair has to turn them into numbers when it reads the
    // page.
    std::string start_address = "家", start_long_address = "北京市海淀区中关村广场", start_latitude = "39.94394", start_longitude = "116.37472";
    std::string end_address = "公司", end_long_address = "北京市朝阳区国贸大厦", end_latitude = "39.917261", end_longitude = "116.440307";
};

KELO_CLASS(BookingOlderAddressPage) {
    // Each name is paired with a pointer to its member and registered in one loop. The strings are
    // the lookup keys, so a renamed field must keep its key or change it together with the reader.
    for (auto [name, member] : std::initializer_list<std::pair<const char*, std::string Self::*>>{
             {"start_address", &Self::start_address}, {"start_long_address", &Self::start_long_address},
             {"start_latitude", &Self::start_latitude}, {"start_longitude", &Self::start_longitude},
             {"end_address", &Self::end_address}, {"end_long_address", &Self::end_long_address},
             {"end_latitude", &Self::end_latitude}, {"end_longitude", &Self::end_longitude}}) {
        cls.property(name, member);
    }
}

namespace bookingtest {
namespace {

class AddressViewTest : public BookingTest {
protected:
    // Puts a fresh pair in the window with both callbacks recording into the fixture, then lets
    // the layout settle so that taps can find its buttons.
    KLAddressViewRef pair() {
        auto view = alloc<KLAddressView>();
        view->initWithFrame(CGRectMake(0, 100, 375, 90));
        window->addSubview(view);
        view->setBlockLocationChanged([this] { ++changes; });
        // The view holds this block, so a strong capture would keep the view alive through itself.
        // The type is read during the callback: 1 for the start line, 2 for the end line.
        view->setBlockAddressTouched([this, weak = std::weak_ptr<KLAddressView>(view)] { touched.push_back(weak.lock()->selectedAddressType()); });
        ui.settle();
        return view;
    }
    static KLLocationRef place(const std::string& name, const std::string& city = "北京") {
        auto location = KLLocation::initWithCoordinate({39.9, 116.4});
        location->setShort_address(name);
        location->setKeloCityName(city);
        return location;
    }
    int changes = 0;
    std::vector<long> touched;
};

TEST_F(AddressViewTest, APlaceWithoutItsNameIsUnsetAndEveryChangeIsTold) {
    auto view = pair();
    EXPECT_EQ(view->startAddressTf->placeholder(), "从哪儿出发?");
    EXPECT_EQ(view->endAddressTf->placeholder(), "将要去哪儿?");
    auto nameless = KLLocation::initWithCoordinate({39.9, 116.4});
    // The place is refused, yet the setter still reports a change, which the count below includes.
    view->setStartLocation(nameless);
    EXPECT_EQ(view->startLocation(), nullptr) << "coordinates alone are no place";
    EXPECT_FALSE(view->isAllAddressSetted());
    view->setStartLocation(place("天安门广场"));
    view->setEndLocation(place("国贸大厦"));
    EXPECT_TRUE(view->isAllAddressSetted());
    EXPECT_EQ(view->startAddressTf->text(), "天安门广场");
    view->setStartLocation(nullptr);
    EXPECT_EQ(view->startAddressTf->text(), "");
    // Four calls make four changes: the nameless place, the start, the end and the nil.
    EXPECT_EQ(changes, 4) << "nil tells too";
    // Both at once tell nothing.
    view->setStartLocationEndLocation(place("家"), place("公司"));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(view->endAddressTf->text(), "公司");
}

TEST_F(AddressViewTest, TheCheckTapsTheFirstUnsetLineAndPickerResultsLandOnTheTappedOne) {
    // The start is checked first, so with both lines unset only 1 is recorded and the end is not
    // asked for in the same call.
    struct Case {
        bool start, end;
        bool result;
        std::vector<long> touched;
    } cases[] = {{false, false, false, {1}}, {true, false, false, {2}}, {false, true, false, {1}}, {true, true, true, {}}};
    for (const auto& c : cases) {
        auto view = pair();
        if (c.start) view->setStartLocation(place("A"));
        if (c.end) view->setEndLocation(place("B"));
        touched.clear();
        EXPECT_EQ(view->checkAndSetAddress(), c.result);
        EXPECT_EQ(touched, c.touched);
        // Every pair has the same frame, so one left in the window would overlap the next and
        // could receive its taps.
        view->removeFromSuperview();
    }
    auto view = pair();
    changes = 0;
    // No line has been tapped on this new pair, so the result has nowhere to go and is dropped.
    view->searchDidFinished(nullptr, place("无主之地"));
    EXPECT_EQ(changes, 0) << "nothing remembered, nothing taken";
    check(ui.tap(UIViewRef(view->endChooseBtn)));
    EXPECT_EQ(view->selectedAddressType(), KLAddressView::AddressEnd);
    view->searchDidFinished(nullptr, place("国贸大厦"));
    EXPECT_EQ(view->endLocation()->short_address(), "国贸大厦");
    // Taking a result also forgets the tapped line, so a second result without a new tap would be
    // ignored like the first one above.
    EXPECT_EQ(view->selectedAddressType(), KLAddressView::AddressNone);
    // Calling the action directly selects the start line as a tap would. The other picker callback
    // then fills the remembered line in the same way.
    view->startAction();
    view->detailAddressDidSelectInAddress(nullptr, place("天津站", "天津"));
    EXPECT_EQ(view->startLocation()->short_address(), "天津站");
    // One change for the end and one for the start; the dropped result added none.
    EXPECT_EQ(changes, 2);

    // The older page's texts: start, then end, each told.
    changes = 0;
    view->adressSetingDataBack(alloc<BookingOlderAddressPage>());
    EXPECT_EQ(changes, 2);
    // The long address becomes the location's address, and the latitude text arrives as a number.
    EXPECT_EQ(view->startLocation()->address(), "北京市海淀区中关村广场");
    EXPECT_DOUBLE_EQ(view->endLocation()->coordinate().latitude, 39.917261);
}

TEST_F(AddressViewTest, TwoSwapsComeBackEachTellingOnceAndTheButtonRestsMeanwhile) {
    auto view = pair();
    view->setOperType(KLAddressView::OperSwap);
    // Only the start is filled, so the swap also has to carry an empty side across.
    view->setStartLocation(place("天安门广场"));
    changes = 0;
    UsageAnalytics::primary()->clearReports();
    check(ui.tap(UIViewRef(view->swapAddressBtn)));
    EXPECT_FALSE(view->swapAddressBtn->isEnabled());
    // The two steps bracket the half second a swap takes: at 0.49 s nothing has been told, at 0.51
    // s the places have moved and the button works again.
    advance(0.49);
    EXPECT_EQ(changes, 0);
    advance(0.02);
    EXPECT_TRUE(view->swapAddressBtn->isEnabled());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view->startLocation(), nullptr) << "the empty side moved to the start";
    EXPECT_EQ(view->endLocation()->short_address(), "天安门广场");
    EXPECT_EQ(view->endAddressTf->text(), "天安门广场");
    // The second swap must undo the first, the nil start included. It is called directly, and 0.6
    // s is enough for it to finish.
    view->swapAction();
    advance(0.6);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view->startLocation()->short_address(), "天安门广场");
    // One usage event per swap, whether it came from the tap or the direct call. Reports were
    // cleared beforehand so that earlier ones don't count.
    EXPECT_EQ(events(), (std::vector<std::string>{"taxi_p_other_switch_adress", "taxi_p_other_switch_adress"}));
}

TEST_F(AddressViewTest, LabelsCitiesAndTheOperationButton) {
    auto view = pair();
    struct Op {
        // Type 0 shows neither button, 1 the swap button and 2 the edit button. The 7 shows that a
        // value outside these falls to the edit button.
        long type;
        bool edit, swap;
    } ops[] = {{0, false, false}, {1, false, true}, {2, true, false}, {7, true, false}};
    for (const auto& o : ops) {
        view->setOperType(o.type);
        EXPECT_EQ(!view->adressSetBtn->isHidden(), o.edit) << o.type;
        EXPECT_EQ(!view->swapAddressBtn->isHidden(), o.swap) << o.type;
    }
    EXPECT_TRUE(view->startLabel->isHidden());
    // A hidden label must also give up its width, or the address text would stay indented.
    EXPECT_EQ(view->startLabelWidthConstraint->constant(), 0);
    view->setNeedShowLabel(true);
    view->setStartLabelText("家");
    view->setEndLabelText("公司");
    EXPECT_FALSE(view->startLabel->isHidden());
    EXPECT_GT(view->startLabelWidthConstraint->constant(), 0);
    EXPECT_GT(view->inputLabelBetweenEndLabelHSpaceConstraint->constant(), 0);
    EXPECT_EQ(view->endLabel->text(), "公司");
    // The label texts are still set here, so the flag alone has to close the gap.
    view->setNeedShowLabel(false);
    EXPECT_EQ(view->inputLabelBetweenStartLabelHSpaceConstraint->constant(), 0);

    view->setStartLocation(place("天安门广场"));
    // The place was set before the flag, so turning the flag on must rebuild the text already
    // shown: city, a space, then the name.
    view->setNeedShowCity(true);
    EXPECT_EQ(view->startAddressTf->text(), "北京 天安门广场");
    int edits = 0;
    view->setBlockEditTouched([&] { ++edits; });
    view->editAction();
    EXPECT_EQ(edits, 1);
}

}  // namespace
}  // namespace bookingtest
