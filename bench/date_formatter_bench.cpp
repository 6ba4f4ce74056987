// What a date text costs: through a kept formatter, through the shared table, and with a
// formatter made for each call (what the shared table is there to avoid).

#include <benchmark/benchmark.h>

#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/time/NSDateFormatter.h"

namespace {

// One fixed instant for the formatting and calendar cases, so that their times differ by the path
// taken and not by the input. 1457310605 is 2016-03-07 00:30:05 UTC, which is 08:30:05 at UTC+8.
const NSDate kDate = NSDate::dateWithTimeIntervalSince1970(1457310605);

void KeptFormatter(benchmark::State& state) {
    // Made and given its pattern before the loop, so only stringFromDate is timed.
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyyMMddHHmmss");
    for (auto _ : state) benchmark::DoNotOptimize(formatter.stringFromDate(kDate));
}
BENCHMARK(KeptFormatter);

void SharedFormatter(benchmark::State& state) {
    // The pattern goes in with each call, so finding the formatter for it is part of the time.
    for (auto _ : state) benchmark::DoNotOptimize(platform::stringFromDate(kDate, "yyyyMMddHHmmss"));
}
BENCHMARK(SharedFormatter);

void FormatterPerCall(benchmark::State& state) {
    for (auto _ : state) {
        // Construction, setDateFormat and destruction repeat inside the timed loop; the excess
        // over KeptFormatter is their cost.
        NSDateFormatter formatter;
        formatter.setDateFormat("yyyyMMddHHmmss");
        benchmark::DoNotOptimize(formatter.stringFromDate(kDate));
    }
}
BENCHMARK(FormatterPerCall);

void SharedParse(benchmark::State& state) {
    // The opposite direction, text to date; read at UTC+8, this text is the same instant as kDate.
    for (auto _ : state) benchmark::DoNotOptimize(platform::dateFromString("20160307083005", "yyyyMMddHHmmss"));
}
BENCHMARK(SharedParse);

void CalendarFields(benchmark::State& state) {
    // Fetched once outside the loop, which leaves only the split into fields to be timed.
    auto calendar = NSCalendar::currentCalendar();
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar->components(NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay |
                                                          NSCalendarUnitWeekday,
                                                      kDate));
    }
}
BENCHMARK(CalendarFields);

}  // namespace

BENCHMARK_MAIN();
