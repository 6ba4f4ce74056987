/*
 * Runs the three searches against a virtual clock and checks when answers arrive, who receives
 * them and what they contain. A fixture sends requests through small helpers, and one recording
 * delegate collects what comes back. Scripts set through the map test support make chosen requests
 * fail, wait or return fixed places. Time moves only through advance and runUntilIdle, so the
 * checks before and after a delay are exact.
 */
#include "platform/services/map/BMKSearch.h"

#include <gtest/gtest.h>

#include "platform/services/map/MapStandIn.h"
#include "tests/support/MapTest.h"
#include "tests/support/VirtualClockTest.h"

namespace {

namespace km = kelotest::map;

// Stores each result by kind, but all error codes in one list in order of arrival. An index into
// errors therefore matches an index into pois or routes only while no other kind of answer has
// come in.
class RecordingSearchDelegate : public BMKGeoCodeSearchDelegate, public BMKPoiSearchDelegate, public BMKRouteSearchDelegate {
public:
    void onGetReverseGeoCodeResult(const std::shared_ptr<BMKGeoCodeSearch>&, const std::shared_ptr<BMKReverseGeoCodeResult>& r,
                                   BMKSearchErrorCode e) override {
        geocodes.push_back(r);
        errors.push_back(e);
    }
    void onGetPoiResult(const std::shared_ptr<BMKPoiSearch>&, const std::shared_ptr<BMKPoiResult>& r,
                        BMKSearchErrorCode e) override {
        pois.push_back(r);
        errors.push_back(e);
    }
    void onGetDrivingRouteResult(const std::shared_ptr<BMKRouteSearch>&, const std::shared_ptr<BMKDrivingRouteResult>& r,
                                 BMKSearchErrorCode e) override {
        routes.push_back(r);
        errors.push_back(e);
    }
    std::vector<std::shared_ptr<BMKReverseGeoCodeResult>> geocodes;
    std::vector<std::shared_ptr<BMKPoiResult>> pois;
    std::vector<std::shared_ptr<BMKDrivingRouteResult>> routes;
    std::vector<BMKSearchErrorCode> errors;
};

class MapSearchTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        delegate = std::make_shared<RecordingSearchDelegate>();
    }
    // The caller has to hold on to the returned searcher: the pending request refers to it weakly,
    // and dropping it cancels the callback.
    std::shared_ptr<BMKGeoCodeSearch> geocode(km::GeoPoint at) {
        auto s = alloc<BMKGeoCodeSearch>();
        s->setDelegate(delegate);
        auto option = alloc<BMKReverseGeoCodeOption>();
        option->reverseGeoPoint = {at.lat, at.lon};
        EXPECT_TRUE(s->reverseGeoCode(option));
        return s;
    }
    // Leaves pageCapacity at its default of 10, which the page checks below rely on.
    std::shared_ptr<BMKPoiSearch> poi(const std::string& keyword, const std::string& city = "北京", int page = 0) {
        auto s = alloc<BMKPoiSearch>();
        s->setDelegate(delegate);
        auto option = alloc<BMKCitySearchOption>();
        option->keyword = keyword;
        option->city = city;
        option->pageIndex = page;
        EXPECT_TRUE(s->poiSearchInCity(option));
        return s;
    }
    // The fixture's strong reference keeps the recorder alive, since searchers hold it only
    // weakly.
    std::shared_ptr<RecordingSearchDelegate> delegate;
};

TEST_F(MapSearchTest, AnswersComeOnTheRunLoopAfterTheLatency) {
    auto station = km::placeAt("北京西站");
    auto s = geocode(station);
    runUntilIdle();
    // Nothing has come after 0.1 seconds but the answer is there after 0.16, so the default
    // latency lies between the two.
    advance(0.1);
    EXPECT_TRUE(delegate->geocodes.empty());
    advance(0.06);
    ASSERT_EQ(delegate->geocodes.size(), 1u);
    const auto& r = delegate->geocodes[0];
    EXPECT_EQ(delegate->errors[0], BMK_SEARCH_NO_ERROR);
    EXPECT_EQ(r->addressDetail.city, "北京市");
    ASSERT_FALSE(r->poiList.empty());
    EXPECT_EQ(r->poiList[0]->name, "北京西站");
    EXPECT_EQ(r->poiList[0]->city, "北京市");
    // A settable latency.
    platform::map::setSearchLatency(2);
    auto p = poi("医院");
    advance(1.9);
    EXPECT_TRUE(delegate->pois.empty());
    advance(0.2);
    ASSERT_EQ(delegate->pois.size(), 1u);
    // More than 10 matches with exactly 10 delivered shows that the total covers all pages, not
    // just this one.
    EXPECT_GT(delegate->pois[0]->totalPoiNum, 10);
    EXPECT_EQ(delegate->pois[0]->currPoiNum, 10);
    EXPECT_EQ(km::searches().size(), 2u);
}

TEST_F(MapSearchTest, AReleasedSearcherOrAClearedDelegateGetsNothing) {
    auto at = km::placeAt("天安门广场");
    {
        // The only strong reference ends with this block, before the clock moves.
        auto released = geocode(at);
    }
    auto cleared = geocode(at);
    // Cleared after the request was sent, which works because the delegate is looked up when the
    // answer arrives.
    cleared->setDelegate(nullptr);
    // The control case: its answer is the single one counted below, so the other two were really
    // dropped.
    auto kept = geocode(at);
    advance(1);
    EXPECT_EQ(delegate->geocodes.size(), 1u);
}

TEST_F(MapSearchTest, ScriptedAnswersPerRequest) {
    const auto here = km::placeAt("天安门广场");
    // One script for each outcome: a fixed place, an empty answer, an error, a normal answer
    // delayed by 3 seconds, and a geocode that is never answered.
    km::answerKeyword("医院", km::listAnswer({km::place("甲医院", here, "某路1号")}));
    km::answerKeyword("学校", km::answer(km::AnswerMode::Empty));
    km::answerKeyword("银行", km::answer(km::AnswerMode::Error));
    km::answerKeyword("超市", km::answer(km::AnswerMode::Normal, 3.0));
    km::answerNear(km::SearchKind::ReverseGeocode, here, km::answer(km::AnswerMode::Never));
    auto a = poi("医院"), b = poi("学校"), c = poi("银行"), d = poi("超市");
    auto e = geocode(here);
    advance(1);
    // Three of the four place searches have answered after 1 second; the delayed one is still
    // waiting.
    ASSERT_EQ(delegate->pois.size(), 3u);
    EXPECT_EQ(delegate->pois[0]->poiInfoList.at(0)->name, "甲医院");
    // Indexes line up with pois here because the geocode never adds an error of its own.
    EXPECT_EQ(delegate->errors[0], BMK_SEARCH_NO_ERROR);
    EXPECT_TRUE(delegate->pois[1]->poiInfoList.empty());
    EXPECT_EQ(delegate->errors[1], BMK_SEARCH_RESULT_NOT_FOUND);
    EXPECT_EQ(delegate->errors[2], BMK_SEARCH_NETWOKR_ERROR);
    // Brings the clock to 3.5 seconds, past the scripted 3.
    advance(2.5);
    EXPECT_EQ(delegate->pois.size(), 4u);
    EXPECT_TRUE(delegate->geocodes.empty()) << "never answered";
}

TEST_F(MapSearchTest, HeldRequestsAreReleasedInAnyOrder) {
    km::answerAll(km::answer(km::AnswerMode::Hold));
    auto first = poi("医院"), second = poi("学校"), third = poi("银行");
    // Far beyond the latency, to show that time alone does not release a held request.
    advance(5);
    EXPECT_TRUE(delegate->pois.empty());
    const auto held = platform::map::heldSearches();
    ASSERT_EQ(held.size(), 3u);
    // Releases the middle request first, so the answer cannot simply follow the order of sending.
    EXPECT_TRUE(platform::map::releaseHeld(held[1].id));
    runUntilIdle();
    ASSERT_EQ(delegate->pois.size(), 1u);
    // The match may be in the name or in the address; either shows that the answer belongs to the
    // second request.
    EXPECT_EQ(delegate->pois[0]->poiInfoList.front()->name.find("学校") != std::string::npos ||
                  delegate->pois[0]->poiInfoList.front()->address.find("学校") != std::string::npos,
              true);
    // An id can be released once; the second try reports false.
    EXPECT_FALSE(platform::map::releaseHeld(held[1].id));
    // Without an id the remaining two are released, which makes three answers in all.
    EXPECT_TRUE(platform::map::releaseHeld());
    runUntilIdle();
    EXPECT_EQ(delegate->pois.size(), 3u);
}

TEST_F(MapSearchTest, RoutesStepByStepAndNotFound) {
    auto s = alloc<BMKRouteSearch>();
    s->setDelegate(delegate);
    auto option = alloc<BMKDrivingRoutePlanOption>();
    option->from = alloc<BMKPlanNode>();
    option->to = alloc<BMKPlanNode>();
    const auto a = km::placeAt("北京西站"), b = km::placeAt("国贸大厦");
    option->from->pt = {a.lat, a.lon};
    option->to->pt = {b.lat, b.lon};
    EXPECT_TRUE(s->drivingSearch(option));
    // A fresh option for the same searcher, so two requests are in flight at once.
    option = alloc<BMKDrivingRoutePlanOption>();
    option->from = alloc<BMKPlanNode>();
    option->to = alloc<BMKPlanNode>();
    option->from->pt = {a.lat, a.lon};
    option->to->pt = {31.0, 124.0};  // the sea
    EXPECT_TRUE(s->drivingSearch(option));
    // Refused at once, so only two answers are expected below.
    EXPECT_FALSE(s->drivingSearch(nullptr));
    advance(1);
    ASSERT_EQ(delegate->routes.size(), 2u);
    ASSERT_EQ(delegate->routes[0]->routes.size(), 1u);
    const auto& line = delegate->routes[0]->routes[0];
    ASSERT_GT(line->steps.size(), 1u);
    // The stored count has to follow the points of every step.
    for (const auto& step : line->steps) EXPECT_EQ(step->pointsCount, static_cast<int>(step->points.size()));
    EXPECT_GT(line->distance, 5000);
    EXPECT_TRUE(delegate->routes[1]->routes.empty());
    EXPECT_EQ(delegate->errors[1], BMK_SEARCH_RESULT_NOT_FOUND);
}

}  // namespace
