// The date and time texts of server times, and distances.

#include <cmath>
#include <numbers>

#include "core/api/RequestUtils.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/time/NSDateFormatter.h"
#include "platform/foundation/time/NSLocale.h"

namespace {

constexpr const char* kServerTimeFormat = "yyyyMMddHHmmss";
constexpr NSTimeInterval kDay = 86400;

// Shared entry for the server's 14-digit times, such as 20240131094500; text that can't be read
// gives nullopt, which the callers turn into their own empty result.
std::optional<NSDate> serverTime(std::string_view time) {
    return platform::dateFromString(time, kServerTimeFormat);
}

// Formats that read and print with the neutral system locale.
std::shared_ptr<const NSDateFormatter> systemLocaleFormatter(std::string_view format) {
    return platform::cachedDateFormatter(format, NSLocale::systemLocale());
}

// The first eight characters, yyyyMMdd, identify the day.
std::string todayKey() {
    return NSString::substringToIndex(RequestUtils::getTimeString(), 8);
}

// "今天", "明天", "后天", or the month and day; nullopt for a text that is no time.
std::optional<std::string> dayWord(std::string_view time, bool* namedDay) {
    // Relies on the caller for at least eight characters; staticDateFormat checks this first.
    const std::string key = NSString::substringToIndex(time, 8);
    const NSDate now = NSDate::date();
    *namedDay = true;
    if (key == todayKey()) return "今天";
    // Days are compared by calendar key, not by elapsed hours: at 23:50 on the 30th, a time at
    // 00:10 on the 31st is already "明天".
    if (key == platform::stringFromDate(now.dateByAddingTimeInterval(kDay), "yyyyMMdd")) return "明天";
    if (key == platform::stringFromDate(now.dateByAddingTimeInterval(2 * kDay), "yyyyMMdd")) return "后天";
    *namedDay = false;
    std::string monthDay = ApplicationUtils::formatBasicTime(time, "MM月dd日");
    if (monthDay.empty()) return std::nullopt;
    return monthDay;
}

// SmartWeekday adds the weekday only to a named day: "明天(周三)09:30", but "1月5日09:30" for a later
// date. WithWeekday adds it to both, WithoutWeekday to neither.
enum class StaticForm { WithWeekday, SmartWeekday, WithoutWeekday };

std::string staticDateFormat(std::string_view time, StaticForm form) {
    // The length test comes first because dayWord cuts the text at eight characters.
    if (NSString::length(time) < 8 || !serverTime(time)) return {};
    bool namedDay = false;
    auto day = dayWord(time, &namedDay);
    if (!day) return {};
    const std::string clock = ApplicationUtils::formatBasicTime(time, "HH:mm");
    if (form == StaticForm::WithoutWeekday || (form == StaticForm::SmartWeekday && !namedDay)) {
        return NSString::stringWithFormat("%@%@", *day, clock);
    }
    const std::string weekday = ApplicationUtils::formatWeekDayWithDate(time, 1).value_or("");
    return NSString::stringWithFormat("%@(%@)%@", *day, weekday, clock);
}

// Length of an arc on a circle with a radius of 6378.138 km; one degree is about 111.32 km.
double arcKilometres(double degrees) {
    return degrees * std::numbers::pi / 180 * 6378.138;
}

// Vincenty's inverse solution on the WGS-84 ellipsoid; nullopt when it does not converge
// (nearly antipodal points).
std::optional<double> vincentyMetres(double lat1, double lon1, double lat2, double lon2) {
    constexpr double a = 6378137.0;
    constexpr double f = 1 / 298.257223563;
    constexpr double b = a * (1 - f);
    constexpr double rad = std::numbers::pi / 180;
    const double L = (lon2 - lon1) * rad;
    // Reduced latitudes: the flattening is worked into the angles here, so the loop can use
    // spherical trigonometry.
    const double U1 = std::atan((1 - f) * std::tan(lat1 * rad));
    const double U2 = std::atan((1 - f) * std::tan(lat2 * rad));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L;
    double sinSigma = 0, cosSigma = 0, sigma = 0, cosSqAlpha = 0, cos2SigmaM = 0;
    for (int iteration = 0;; ++iteration) {
        // Bounds the loop for points where lambda keeps moving; distanceBetween then falls back to
        // the sphere.
        if (iteration == 200) return std::nullopt;
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double p = cosU2 * sinLambda;
        const double q = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(p * p + q * q);
        // Must come before the division by sinSigma further down.
        if (sinSigma == 0) return 0.0;  // the same point
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cosSqAlpha = 1 - sinAlpha * sinAlpha;
        // Along the equator both the sine product and cosSqAlpha are 0, and 0 / 0 would make
        // lambda NaN.
        cos2SigmaM = cosSqAlpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha : 0;  // 0 on the equator
        const double C = f / 16 * cosSqAlpha * (4 + f * (4 - 3 * cosSqAlpha));
        const double previous = lambda;
        lambda = L + (1 - C) * f * sinAlpha *
                         (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        // A NaN never passes the comparison below, so without this test the loop would run on to
        // its limit before giving up.
        if (!std::isfinite(lambda)) return std::nullopt;
        // The limit is in radians; 1e-12 is roughly 0.006 mm on the ground.
        if (std::fabs(lambda - previous) <= 1e-12) break;
    }
    // From here on a series corrects the angle sigma for the ellipsoid and turns it into metres
    // along the surface.
    const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
    const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
    const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
    const double deltaSigma =
        B * sinSigma *
        (cos2SigmaM + B / 4 *
                          (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                           B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
    return b * A * (sigma - deltaSigma);
}

// The great-circle distance on the mean sphere, for the points Vincenty's iteration misses.
double haversineMetres(double lat1, double lon1, double lat2, double lon2) {
    constexpr double rad = std::numbers::pi / 180;
    const double dLat = (lat2 - lat1) * rad;
    const double dLon = (lon2 - lon1) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // For nearly opposite points rounding can lift the root slightly above 1, where asin would
    // return NaN.
    return 2 * 6371008.8 * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace

// Adds the north-south arc and the east-west arc, both on the full-radius circle: one degree each
// way gives about 222.6 km. It isn't interchangeable with distanceBetween, which measures along
// the surface and answers in metres.
double ApplicationUtils::distanceByKmBetweenA(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    const double dlat = std::fabs(a.latitude - b.latitude);
    const double dlon = std::fabs(a.longitude - b.longitude);
    return arcKilometres(dlat) + arcKilometres(dlon);
}

double ApplicationUtils::distanceBetween(double latitude1, double longitude1, double latitude2, double longitude2) {
    if (auto metres = vincentyMetres(latitude1, longitude1, latitude2, longitude2)) return *metres;
    return haversineMetres(latitude1, longitude1, latitude2, longitude2);
}

// The bounds are exclusive, so a value right on one keeps the finer form: 1000 gives "1000m", 1500
// "1.5km", 10000 "10.0km" and 12345 "12km". Zero gives an empty text.
std::string ApplicationUtils::distanceFormat(double metres) {
    if (metres == 0) return {};
    if (metres > 100000) return ">100km";
    if (metres > 10000) return NSString::stringWithFormat("%.0fkm", metres / 1000);
    if (metres > 1000) return NSString::stringWithFormat("%.1fkm", metres / 1000);
    return NSString::stringWithFormat("%.0fm", metres);
}

std::string ApplicationUtils::formatBasicTime(std::string_view time, std::string_view format) {
    auto date = serverTime(time);
    if (!date) return {};
    // Month and day lose their leading zero, so "MM月dd日" prints 5 January as "1月5日". The
    // replacement is case-sensitive: "mm" stays, and minutes keep two digits.
    std::string derived = NSString::stringByReplacingOccurrencesOfString(format, "MM", "M");
    derived = NSString::stringByReplacingOccurrencesOfString(derived, "dd", "d");
    return NSString::stringByReplacingOccurrencesOfString(platform::stringFromDate(*date, derived), "*", "");
}

std::optional<std::string> ApplicationUtils::formatWeekDayWithDate(std::string_view time, int type) {
    static const char* const kLong[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    static const char* const kShort[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    auto date = serverTime(time);
    if (!date) return std::nullopt;
    auto calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    // Counts from 1 for Sunday, which is why both tables start with Sunday and the index is one
    // less. Type 0 picks the long names, any other value the short ones.
    const NSInteger weekday = calendar->component(NSCalendarUnitWeekday, *date);
    if (weekday < 1 || weekday > 7) return std::nullopt;
    return (type == 0 ? kLong : kShort)[weekday - 1];
}

std::string ApplicationUtils::staticDateFormatWithTimeString(std::string_view time) {
    return staticDateFormat(time, StaticForm::WithWeekday);
}

std::string ApplicationUtils::staticDateFormatSmartWeekdayWithTimeString(std::string_view time) {
    return staticDateFormat(time, StaticForm::SmartWeekday);
}

std::string ApplicationUtils::staticDateFormatWithoutWeekdayWithTimeString(std::string_view time) {
    return staticDateFormat(time, StaticForm::WithoutWeekday);
}

// Looks at the first eight characters only and doesn't check that the text is a readable time.
bool ApplicationUtils::isTodayFromStaticDateFormatWithTimeString(std::string_view time) {
    if (NSString::length(time) < 8) return false;
    return NSString::substringToIndex(time, 8) == todayKey();
}

std::string ApplicationUtils::getTimeIntervalWithBeforeTimeString(std::string_view time) {
    if (NSString::length(time) < 8) return {};
    auto date = serverTime(time);
    if (!date) return {};
    const double elapsed = NSDate::date().timeIntervalSinceDate(*date);
    // Written as a negation so that NaN is turned away too, along with future times and those less
    // than a second old.
    if (!(elapsed >= 1)) return {};
    // The cap keeps the cast in range, as converting a double too large for long long is
    // undefined. The largest unit that fits wins and is rounded down: 7300 s gives "2小时前".
    const long long s = static_cast<long long>(std::min(elapsed, 9.0e15));
    if (s >= 86400) return NSString::stringWithFormat("%d天前", s / 86400);
    if (s >= 3600) return NSString::stringWithFormat("%d小时前", s / 3600);
    if (s >= 60) return NSString::stringWithFormat("%d分钟前", s / 60);
    return "刚刚";
}

std::optional<std::string> ApplicationUtils::getTimeFreestyleWithString(std::string_view time) {
    if (NSString::length(time) <= 11) return std::nullopt;
    auto date = serverTime(time);
    if (!date) return std::nullopt;
    // Both times are compared as plain numbers: 20240131094500 / 10000000000 leaves the year 2024,
    // and / 1000000 leaves the day 20240131. The same day shows the clock, the same year month and
    // day, and another year the full date.
    const long long then = NSString::longLongValue(time);
    const long long now = NSString::longLongValue(RequestUtils::getTimeString());
    const char* format = "M月d日";
    if (then / 10000000000LL != now / 10000000000LL) {
        format = "yyyy年M月d日";
    } else if (then / 1000000 == now / 1000000) {
        format = "HH:mm";
    }
    return systemLocaleFormatter(format)->stringFromDate(*date);
}

// Takes ISO-like text and drops the zone without applying it: "2024-01-31T09:45:00.123+08:00" is
// read as "2024-01-31 09:45:00".
std::string ApplicationUtils::formatTimeWithFormat(std::string_view time, std::string_view format) {
    std::string text = NSString::stringByReplacingOccurrencesOfString(time, "T", " ");
    for (const char* cut : {"+", "."}) {
        NSRange at = NSString::rangeOfString(text, cut);
        if (at.found()) text = NSString::substringToIndex(text, at.location);
    }
    // A zone west of Greenwich ("-05:00") or UTC ("Z") right after the seconds goes as "+" does.
    constexpr std::size_t kDateAndTime = 19;  // "yyyy-MM-dd HH:mm:ss"
    // Only the position right after the seconds is tested, since a search for "-" would find the
    // dashes of the date itself.
    if (text.size() > kDateAndTime && (text[kDateAndTime] == '-' || text[kDateAndTime] == 'Z')) {
        text.resize(kDateAndTime);
    }
    auto date = systemLocaleFormatter("yyyy-MM-dd HH:mm:ss")->dateFromString(text);
    if (!date) return {};
    return systemLocaleFormatter(format)->stringFromDate(*date);
}

std::string ApplicationUtils::getDriverYearsWithDate(std::string_view time) {
    auto date = serverTime(time);
    if (!date) return {};
    // A year counts as 365 days, leap days ignored, and the result is cut toward zero: 730 days
    // give "2", 729 give "1", and a date less than a year ahead gives "0".
    const double years = NSDate::date().timeIntervalSinceDate(*date) / (365 * kDay);
    return NSString::stringWithFormat("%d", static_cast<long long>(std::trunc(years)));
}

// Whole seconds from the first time to the second, negative when they are swapped. 0 stands for
// equal times and for unreadable ones alike.
std::int64_t ApplicationUtils::timetriverWithEarlyTime(std::string_view earlier, std::string_view later) {
    auto from = serverTime(earlier);
    auto to = serverTime(later);
    if (!from || !to) return 0;
    return static_cast<std::int64_t>(to->timeIntervalSinceDate(*from));
}

// "1|3|7" becomes "周一、三、日". Here 1 is Monday and 7 Sunday, unlike the calendar's count in
// formatWeekDayWithDate. Parts outside 1..7 are skipped, and if none is left the result is "周"
// alone.
std::string ApplicationUtils::arabicToChineseNumber(std::string_view numbers) {
    static const char* const kNames[] = {"一", "二", "三", "四", "五", "六", "日"};
    std::string names;
    for (const auto& part : NSString::componentsSeparatedByString(numbers, "|")) {
        const int n = NSString::intValue(part);
        if (n < 1 || n > 7) continue;
        if (!names.empty()) names += "、";
        names += kNames[n - 1];
    }
    return NSString::stringWithFormat("周%@", names);
}
