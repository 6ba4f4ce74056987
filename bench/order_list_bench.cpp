// Mapping a 50-row order list reply from JSON text to entities, against parsing the same text
// with nlohmann alone. Counters: us_per_reply, and for the mapping ratio_to_parse.

#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/model/BookingRideList.h"
#include "core/model/RideItemInfoEntity.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// Builds one synthetic order list reply as text and times three ways of reading it: plain parsing,
// mapping from the text, and mapping from a value parsed beforehand. makeReply assembles the rows
// from makePoint and makeUser, and reply keeps the text so that all three work on the same bytes.
// parseMicros measures parsing once, apart from the library's own timing, and the mapping time is
// divided by its figure. Field values are constants or come from the row number, so each run of
// the program gets the same text.
Json makeUser(int i, bool driver) {
    Json user = {{"cid", "u" + std::to_string(100000 + i)},
                 {"name", driver ? "王师傅" : "乘客" + std::to_string(i)},
                 {"gender", i % 2 ? "1" : "2"},
                 {"phone", "1380000" + std::to_string(1000 + i)},
                 {"role", driver ? 2 : 1},
                 {"currentrole", driver ? 2 : 1},
                 {"logourl", "https://img.example.com/avatar/" + std::to_string(i) + ".jpg"},
                 {"lastactivedate", 1470013200 + i},
                 {"email", ""},
                 {"haveemail", 0},
                 {"voice_msg", {{"url", "https://v.example.com/" + std::to_string(i) + ".amr"}, {"duration_seconds", 6}}}};
    // Only drivers carry this nested object, so the two users of a row differ in shape. It repeats
    // the cid already set above.
    if (driver)
        user["driverinfo"] = {{"cid", user["cid"]},      {"cartypename", "大众 朗逸"}, {"carcolor", "3"},
                              {"carplate", "苏B1234" + std::to_string(i % 10)}, {"allVerified", 3},
                              {"havecarphoto", "3"},     {"carphotourl", "https://img.example.com/car.jpg"}};
    return user;
}

Json makePoint(int i, const char* name) {
    // Coordinates go in as JSON strings, not numbers. std::to_string writes six decimals, so row 3
    // gets "120.303000" and "31.493000".
    return {{"longitude", std::to_string(120.30 + i * 1e-3)},
            {"latitude", std::to_string(31.49 + i * 1e-3)},
            {"short_address", std::string(name) + std::to_string(i)},
            {"long_address", "江苏省无锡市滨湖区" + std::string(name) + std::to_string(i) + "号"},
            {"city", {{"id", 5}, {"baidu_city_id", 317}, {"city_name", "无锡"}, {"province_name", "江苏"}}},
            {"business", "万达"}};
}

std::string makeReply() {
    Json list = Json::array();
    for (int i = 0; i < 50; ++i) {
        // The ids lie above 2,147,483,647, the largest signed 32-bit integer, hence the LL. The
        // remainders vary the rows: row 4 has type 2, status "new", no unread driver messages and
        // two persons. Prices are mixed on purpose of shape, some as numbers and suggest_price as
        // a string.
        Json item = {{"id", 4000000000LL + i},
                     {"trip_id", "t" + std::to_string(i)},
                     {"from_poi", makePoint(i, "起点")},
                     {"to_poi", makePoint(i, "终点")},
                     {"type", i % 3 + 1},
                     {"distance", 12000 + i},
                     {"price", 35.5},
                     {"suggest_price", "30"},
                     {"thanks_price", 5.5},
                     {"driver_received_price", 33.2},
                     {"plan_start_time", "20160801083000"},
                     {"create_time", "20160731220000"},
                     {"ride_on_time", ""},
                     {"cancel_time", ""},
                     {"reply_time", "20160731221500"},
                     {"order_remaining_seconds", 600},
                     {"as_driver_review_score", 5},
                     {"as_passenger_review_score", 0},
                     {"status", i % 2 ? "paid" : "new"},
                     {"order_status", "paid"},
                     {"passenger_be_reviewed", 0},
                     {"driver_be_reviewed", 0},
                     {"driver_user_info", makeUser(i, true)},
                     {"passenger_user_info", makeUser(i, false)},
                     {"reviewClosed", 0},
                     {"passenger_unReadMsgCount", 0},
                     {"driver_unReadMsgCount", i % 4},
                     {"person_num", 1 + i % 3},
                     {"time_type", i % 3},
                     {"priceText", "35.5元"},
                     {"black_state", 0},
                     {"invite_time", ""},
                     {"pkg_ride", 0},
                     {"multi_ride_count", 0},
                     {"multi_ride_join", 1},
                     {"match_level", i % 3}};
        // Rows 0, 10, 20, 30 and 40 get this extra object, so five of the 50 have it; ride_id
        // repeats the row's own id.
        if (i % 10 == 0) item["tourism_info"] = {{"ride_id", 4000000000LL + i}, {"plan_return_time", "20160801180000"}};
        list.push_back(std::move(item));
    }
    // total_count is larger than the 50 rows in list, as for one page of a longer list.
    return platform::jsonString(Json{{"code", 0}, {"message", "ok"}, {"total_count", 128}, {"list", list}});
}

const std::string& reply() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string text = makeReply();
    return text;
}

// Returns the mean time of one run, and runs must be above zero because it is the divisor.
double microsPerRun(const std::function<void()>& run, int runs) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) run();
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / runs;
}

double parseMicros() {
    // Measured on the first call only; later calls return the same figure, so each ratio has the
    // same base.
    static const double micros = [] {
        // Fifty parses whose time is thrown away, to warm caches and the allocator before the 500
        // that count.
        microsPerRun([] { benchmark::DoNotOptimize(Json::parse(reply())); }, 50);
        return microsPerRun([] { benchmark::DoNotOptimize(Json::parse(reply())); }, 500);
    }();
    return micros;
}

void BM_NlohmannParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(reply()));
    // Taken from parseMicros, not from the loop above, so it is the same figure that
    // ratio_to_parse divides by. The call comes after the loop to stay out of the timed part.
    state.counters["us_per_reply"] = parseMicros();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply().size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMicrosecond);

void BM_MapOrderListFromText(benchmark::State& state) {
    // A clock of its own, because the ratio has to be worked out in here, before the library
    // reports its time.
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto page = BookingRideList::fromJSONString(reply());
        // A null page or a lost row marks the run as failed, so a mapping that gives up early is
        // not reported as a fast one.
        if (!page || page->list.size() != 50) state.SkipWithError("the reply did not map");
        benchmark::DoNotOptimize(page);
    }
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    double micros = spent.count() / static_cast<double>(state.iterations());
    state.counters["us_per_reply"] = micros;
    // The mapping starts from text, so its time includes reading that text: 900 us against a 300
    // us parse would give 3.
    state.counters["ratio_to_parse"] = micros / parseMicros();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply().size()));
}
BENCHMARK(BM_MapOrderListFromText)->Unit(benchmark::kMicrosecond);

// The mapping alone, from a parsed reply.
void BM_MapOrderListFromDictionary(benchmark::State& state) {
    // Parsed once before the timed loop; each iteration then maps this same constant value.
    const Json parsed = Json::parse(reply());
    for (auto _ : state) benchmark::DoNotOptimize(BookingRideList::fromDictionary(parsed));
}
BENCHMARK(BM_MapOrderListFromDictionary)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
