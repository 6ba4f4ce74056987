// The city list: the stored file's age, the server's reply replacing it, failures that do not
// turn into a request storm, name lookups, and the intercity picker's filter.

#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "map/KLInterCityAdressController.h"
#include "map/MapPartsTest_test.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "tests/support/NotificationRecorder.h"

namespace {

// Works on the real stored file: the tests write it with a chosen age, let a manager load it, and
// read it back to see whether a reply replaced it.
class CityListTest : public maptest::MapPartsTest {
protected:
    // The stored list, last modified `age` seconds ago on the app's clock.
    static void storeList(const std::string& list, double age) {
        const std::string path = KLCityManagner::cityFilePath();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        { std::ofstream(path) << list; }
        // The stream is closed by now. Writing to the file after the time is set would make it new
        // again.
        const double when = NSDate::date().timeIntervalSince1970() - age;
        timeval times[2];
        // The time is split into whole seconds and microseconds: 1000.25 becomes 1000 and 250000.
        // Without the fraction the file would look up to a second older, which would push the
        // 86399 case to the edge of a day.
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(when));
        times[0].tv_usec = times[1].tv_usec = static_cast<suseconds_t>((when - std::floor(when)) * 1e6);
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }
    static std::string storedList() {
        std::ifstream in(KLCityManagner::cityFilePath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::vector<std::string> names(const std::vector<Json>& cities) {
        std::vector<std::string> out;
        for (const auto& c : cities) out.push_back(KLCityManagner::recordText(c, "city_name"));
        return out;
    }
};

TEST_F(CityListTest, AStoredListYoungerThanADayIsUsedAnOlderOneIsAskedForAgain) {
    struct Case {
        double age;
        bool asks;
    };
    // The two middle cases sit on either side of the limit: one second short of a day still counts
    // as young, exactly 86400 seconds is already old.
    for (const Case& c : {Case{60, false}, Case{86399, false}, Case{86400, true}, Case{86400 * 3, true}}) {
        SCOPED_TRACE(c.age);
        // Each round needs its own manager, which reads the file written for that round, and the
        // request counts expected below are per round.
        platform::resetAllSingletons();
        resetCityAnswers(maptest::resourceCityList());
        storeList(maptest::kSmallCityList, c.age);
        auto manager = KLCityManagner::sharedManager();
        ASSERT_TRUE(runUntil([&] { return manager->originCityList() != nullptr; }));
        // The stored list serves at once; a reply replaces it.
        if (c.asks) {
            EXPECT_TRUE(runUntil([&] { return manager->originCityList()->size() == 149; }));
        }
        // Gives an unwanted request time to appear before the requests are counted.
        advance(1);
        runUntilIdle();
        EXPECT_EQ(cityListRequests(), c.asks ? 1u : 0u);
        // The size tells the lists apart: 4 cities in the stored one, 149 in the server's.
        EXPECT_EQ(manager->originCityList()->size(), c.asks ? 149u : 4u);
    }
}

TEST_F(CityListTest, TheReplyReplacesTheFileAnnouncesAndDropsWhatWasMadeFromTheOldList) {
    storeList(maptest::kSmallCityList, 60);
    // Listens before the manager exists, so that an announcement made while it loads is counted
    // too.
    kelotest::NotificationRecorder announced(kProvinceCityListSuccessNotification);
    auto manager = KLCityManagner::sharedManager();
    ASSERT_TRUE(runUntil([&] { return manager->originCityList() != nullptr; }));
    // The old list's hot cities.
    auto oldHot = manager->hotCities();
    // Asking for the hot cities now makes the manager derive them from the old list. Without this
    // there would be nothing outdated to drop after the reply.
    ASSERT_TRUE(oldHot.has_value());
    EXPECT_EQ(names(*oldHot), (std::vector<std::string>{"北京", "深圳"}));
    EXPECT_EQ(announced.count(), 0u);
    // A day later the list is loaded again: the server's list replaces it.
    storeList(maptest::kSmallCityList, 86400);
    // The answer must be ready before loadCities(), which finds the file a full day old and asks.
    // The same manager is kept on purpose, as a new one would hold nothing made from the old list.
    answerCityList(maptest::resourceCityList(), 1);
    manager->loadCities();
    ASSERT_TRUE(runUntil([&] { return manager->originCityList()->size() == 149; }));
    runUntilIdle();
    EXPECT_EQ(announced.count(), 1u);
    auto hot = manager->hotCities();
    ASSERT_TRUE(hot.has_value());
    EXPECT_GT(hot->size(), 2u);
    // The reply has to reach the file as well as the memory.
    EXPECT_EQ(platform::parseJson(storedList())->size(), 149u);

    // The stored file reused by the next manager announces nothing.
    platform::resetAllSingletons();
    // A new recorder starts at zero and is in place before the next manager loads the file.
    kelotest::NotificationRecorder again(kProvinceCityListSuccessNotification);
    auto next = KLCityManagner::sharedManager();
    ASSERT_TRUE(runUntil([&] { return next->originCityList() != nullptr; }));
    runUntilIdle();
    EXPECT_EQ(again.count(), 0u);
}

TEST_F(CityListTest, AFailedRequestIsNotRepeatedForAMinuteHoweverOftenTheManagerIsAsked) {
    failCityList();
    auto first = KLCityManagner::sharedManager();
    ASSERT_TRUE(runUntil([&] { return first->failedAt().has_value(); }));
    EXPECT_EQ(cityListRequests(), 1u);
    EXPECT_EQ(first->originCityList(), nullptr);
    // 59 steps of a second stay within the minute. Each call must give the same manager back,
    // since a new one would ask the server again.
    for (int i = 0; i < 59; ++i) {
        advance(1);
        EXPECT_EQ(KLCityManagner::sharedManager(), first);
    }
    runUntilIdle();
    EXPECT_EQ(cityListRequests(), 1u);
    // Together with the 59 seconds above this makes 60.5, just past the minute.
    advance(1.5);
    // Set before the manager is asked for, because the new manager sends its request on its own.
    resetCityAnswers(maptest::kSmallCityList);
    auto second = KLCityManagner::sharedManager();
    EXPECT_NE(second, first);
    ASSERT_TRUE(runUntil([&] { return second->originCityList() != nullptr; }));
    EXPECT_EQ(second->originCityList()->size(), 4u);
}

TEST_F(CityListTest, ACodeZeroReplyWithoutAListIsAFailureAndLeavesTheFileAlone) {
    // 90000 seconds is more than a day (86400), so the manager does ask the server.
    storeList(maptest::kSmallCityList, 90000);
    const std::string before = storedList();
    net().on("POST", std::string("*") + kProvinceCityListPath + "*")
        .reply(200, R"({"code":0,"message":"ok"})")
        .header("Content-Type", "text/html");
    auto manager = KLCityManagner::sharedManager();
    ASSERT_TRUE(runUntil([&] { return manager->failedAt().has_value(); }));
    EXPECT_EQ(storedList(), before);
    // A failure and a usable list go together: failedAt() is set while the stored cities go on
    // serving.
    ASSERT_NE(manager->originCityList(), nullptr);
    EXPECT_EQ(manager->originCityList()->size(), 4u);
}

TEST_F(CityListTest, NameLookupsSkipRecordsWithoutAName) {
    // The nameless record first: an empty name would begin every name.
    const std::string list = R"([
      {"id": 23, "city_name": "", "city_ename": "", "province_name": "广东", "province_ename": "guangdong", "hot": 0, "baidu_city_id": 9},
      {"id": 21, "city_name": "珠海湾", "city_ename": "zhuhaiwan", "province_name": "广东", "province_ename": "guangdong", "hot": 0, "baidu_city_id": 2777}
    ])";
    // The nameless record has the id 9, so a lookup that wrongly matched it would give 9 where
    // 2777 or 0 is expected.
    auto manager = loadCities(list);
    struct Case {
        const char* name;
        int id;
    };
    // Names the offline index does not know go through the list.
    for (const Case& c : {Case{"珠海湾市", 2777}, Case{"珠海湾", 2777}, Case{"无名市", 0}, Case{"", 0}}) {
        // A record matches when the name asked for begins with its own: 珠海湾市 begins with 珠海湾 and
        // gives 2777, its baidu_city_id and not its id 21. A name without a match gives 0.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager->findBaiduCityIdByCity(c.name), c.id);
    }
    EXPECT_EQ(manager->findKeloCityNameByBaiduCity("珠海湾市"), "珠海湾");
    // A name that is not in the list comes back unchanged.
    EXPECT_EQ(manager->findKeloCityNameByBaiduCity("无名市"), "无名市");
    EXPECT_EQ(manager->findKeloCityNameByBaiduCityId(2777), "珠海湾");
}

TEST_F(CityListTest, TheIntercityFilterFindsBeijingByPinyinInitialsAndName) {
    auto manager = loadCities();
    std::vector<Json> all;
    const auto byLetter = manager->citiesSortedByLetter();
    ASSERT_TRUE(byLetter.has_value());
    // Joins the letter groups into one flat list, the input the filter takes. Its order matters,
    // since the order of the name matches is checked below.
    for (const auto& [letter, cities] : *byLetter) all.insert(all.end(), cities.begin(), cities.end());
    struct Case {
        const char* text;
        std::vector<std::string> front;  // the result begins with these
        std::vector<std::string> also;   // and holds these
        std::vector<std::string> never;
    };
    const Case cases[] = {
        {"bj", {}, {"北京", "宝鸡"}, {"南京", "上海"}},
        {"BJ", {}, {"北京", "宝鸡"}, {"南京"}},
        {"b j", {}, {"北京", "宝鸡"}, {"南京"}},
        // Name matches first (the latest found first), then JING by pinyin.
        {"京", {"南京", "北京"}, {"镇江", "景德镇"}, {"上海"}},
        {"北京", {"北京"}, {}, {"南京", "宝鸡"}},
        {"xyzq", {}, {}, {"北京"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = names(KLInterCityAdressController::filterCities(all, c.text));
        // Must stop the test here, because std::equal below reads as many results as the expected
        // front has.
        ASSERT_GE(found.size(), c.front.size());
        EXPECT_TRUE(std::equal(c.front.begin(), c.front.end(), found.begin()));
        for (const auto& n : c.also) EXPECT_NE(std::find(found.begin(), found.end(), n), found.end()) << n;
        for (const auto& n : c.never) EXPECT_EQ(std::find(found.begin(), found.end(), n), found.end()) << n;
        // Every city once.
        auto sorted = found;
        // Sorting brings equal names next to each other, where adjacent_find sees them. It is done
        // on a copy, so the filter's own order is left as it was.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    }
    // Compares the order as well as the cities, so case and spaces may not change the ranking
    // either.
    EXPECT_EQ(names(KLInterCityAdressController::filterCities(all, "bj")),
              names(KLInterCityAdressController::filterCities(all, "B J")));
}

}  // namespace
