/*
 * Answers the passenger's booking calls: price estimates, bookings, a ride's voice note, preset
 * phrases and the list of scenic spots. Estimates and bookings share one path: readRequest turns
 * the parameters into a BookingRequest, servedRefusal checks the two cities, and quotePrice
 * computes the price. A booking goes on through the open-order and phone checks, fills a
 * RideDraft, stores it with booking::bookRide and announces the ride. The checking helpers return
 * an empty optional to let a request go on and a Reply to refuse it, so the first refusal ends the
 * call. registerBookingRoutes ties the handlers to their paths.
 */
#include "tools/simserver/booking/BookingModule.h"

#include <httplib.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "tools/simserver/booking/BookingPrices.h"
#include "tools/simserver/booking/BookingWorld.h"
#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/matching/MatchingRules.h"
#include "tools/simserver/media/MediaModule.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

constexpr double kOpenOrderWindowSeconds = 3600;  // 1523: an open order this close in time
constexpr double kReturnAfterSeconds = 3600;      // a tourism return at least this after the start
// The refusal text in readRequest spells out 1 to 4, so the two must change together.
constexpr int kMaxPersons = 4;
// Counted in UTF-16 units, not bytes. The long address may take twice as many, 200.
constexpr std::size_t kMaxAddressUnits = 100;

// ---- Values ---------------------------------------------------------------------------------

std::shared_ptr<const BookingMap> bookingMapFor(ServerContext& ctx) { return bookingMapOf(ctx.resourcesFolder); }

// Takes the text only as a whole: strtod must stop at the end, so "12a" is refused. The isfinite
// test turns away "nan", "inf" and values too large for a double, such as "1e999", which would
// otherwise slip through range checks or prices.
std::optional<double> decimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A China Standard Time "yyyyMMddHHmmss" as seconds since 1970.
std::optional<double> chinaSeconds(const std::string& text) {
    // The exact length and the digits-only loop come first, so that the fixed offsets below stay
    // inside the text and atoi sees nothing but digits.
    if (text.size() != 14) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    auto field = [&](std::size_t at, std::size_t length) { return std::atoi(text.substr(at, length).c_str()); };
    const int y = field(0, 4), m = field(4, 2), d = field(6, 2), h = field(8, 2), mi = field(10, 2), s = field(12, 2);
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is tested before it indexes kMonthDays, so m - 1 stays within 0 to 11. 29 February
    // passes in a leap year only: 2024 takes it, 2023 does not. A leap second (60) is refused.
    if (m < 1 || m > 12 || d < 1 || d > kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0) || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    // Days from the civil date (proleptic Gregorian).
    const int yy = y - (m <= 2 ? 1 : 0);
    // The year is counted from March, so January and February belong to the year before and the
    // leap day falls at its end. For 1 January 1970: yy 1969, era 4, yoe 369, doy 306, doe 135080,
    // and 4 * 146097 + 135080 - 719468 gives day 0.
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const double days = static_cast<double>(era) * 146097 + doe - 719468;
    // China Standard Time is eight hours ahead of UTC, with no summer time, so the fixed shift is
    // enough: "19700101080000" gives 0.
    return days * 86400 + h * 3600 + mi * 60 + s - 8 * 3600;
}

// The number of the calendar day in China, counted from 1 January 1970. The shift moves the day's
// edge to midnight in China: second 57600 is 00:00 on 2 January there and gives 1, the second
// before it gives 0. Day limits compare these numbers, so the hour of the request does not matter.
std::int64_t chinaDay(double seconds) { return static_cast<std::int64_t>(std::floor((seconds + 8 * 3600) / 86400)); }

Reply refuse(const std::string& message) { return Reply::fail(kCodeBadValue, message); }

// Reads a number of days from the world's "common_configs" setting at each call, so a changed
// setting works at once. A missing key, a value that is no integer, and zero or less all give the
// fallback.
std::int64_t configDays(ServerContext& ctx, const char* key, std::int64_t fallback) {
    const Json configs = ctx.world.setting("common_configs").value_or(Json::object());
    const auto value = configs.value(key, Json());
    const std::int64_t days = value.is_number_integer() ? value.get<std::int64_t>() : 0;
    return days > 0 ? days : fallback;
}

enum class BookingPathKind { SameCity, InterCity, Tourism };

// Keeps a ride type on its own form's path, so that the later checks by kind and by type cannot
// disagree: type 7 sent to the same-city path is refused before anything else is read.
bool typeFitsPath(BookingPathKind kind, std::int64_t type) {
    switch (kind) {
        case BookingPathKind::SameCity: return (type >= 1 && type <= 3) || type == 22;
        case BookingPathKind::InterCity: return type == 7;
        case BookingPathKind::Tourism: return type == 21;
    }
    return false;
}

// One end of a trip as the request gives it.
struct TripEnd {
    double lat = 0;
    double lon = 0;
    // The coordinates are kept as sent, beside the parsed numbers: the numbers serve the city
    // search and the price, the texts go into the ride record unchanged.
    std::string latText;
    std::string lonText;
    std::string shortAddress;
    std::string longAddress;
    // Points into the BookingMap and is null when the point lies in no known city. The map must
    // outlive this struct.
    const MapCity* city = nullptr;
};

// The checked request, price and booking alike.
struct BookingRequest {
    std::int64_t rideType = 0;
    std::int64_t rideCategory = 0;
    std::int64_t persons = 1;
    TripEnd start;
    TripEnd end;
    // Empty when a price request names no departure. A booking that passed readRequest has it set.
    std::optional<double> planStart;
    std::string planStartText;
    double tip = 0;
    // Both city ids stay 0 unless the request is intercity, and bookRide leaves a 0 out of the
    // record.
    std::int64_t startCityId = 0;
    std::int64_t endCityId = 0;
    // Null unless a tourism request names a scene.
    Json scene;
    std::string planReturnText;
    // Its presence alone makes the trip a round trip for the price.
    std::optional<double> planReturn;
};

// Reads the four parameters of one end, named by the prefix "start" or "end". Coordinates are
// checked before the address, so a request that lacks both is told about the position first.
std::optional<Reply> readEnd(ApiRequest& r, const BookingMap& map, const std::string& prefix, TripEnd& end) {
    end.latText = r.param(prefix + "_latitude");
    end.lonText = r.param(prefix + "_longitude");
    auto lat = decimal(end.latText);
    auto lon = decimal(end.lonText);
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) {
        return refuse(prefix == "start" ? "出发地位置不正确" : "目的地位置不正确");
    }
    end.lat = *lat;
    end.lon = *lon;
    end.shortAddress = r.param(prefix + "_address");
    end.longAddress = r.param(prefix + "_long_address");
    if (end.shortAddress.empty() || utf16Length(end.shortAddress) > kMaxAddressUnits || utf16Length(end.longAddress) > 2 * kMaxAddressUnits) {
        return refuse(prefix == "start" ? "请选择出发地" : "请选择目的地");
    }
    if (end.longAddress.empty()) end.longAddress = end.shortAddress;
    // A point outside the known cities is no error here. The city stays null and servedRefusal
    // answers it later with its own code.
    end.city = map.cityAt(end.lat, end.lon);
    return std::nullopt;
}

// The departure: 14 digits of a time that is not past and not beyond the days offered.
std::optional<Reply> readDeparture(ServerContext& ctx, ApiRequest& r, BookingRequest& b, bool required) {
    b.planStartText = r.param("plan_start_time");
    if (b.planStartText.empty()) {
        if (required) return refuse("请选择出发时间");
        return std::nullopt;
    }
    // The parsed time is compared with the server's clock, not the machine's, so a simulated time
    // moves the window of bookable days with it.
    b.planStart = chinaSeconds(b.planStartText);
    if (!b.planStart) return refuse("出发时间格式不正确");
    const double now = ctx.clock.now();
    if (*b.planStart < now) return refuse("出发时间已过，请重新选择");
    // Counts calendar days in China with today as the first. With 2, a request made on the 10th at
    // any hour may leave until the end of the 11th; with the intercity fallback of 3, until the
    // end of the 12th.
    std::int64_t days = 2;
    if (b.rideType == 7) days = configDays(ctx, "intercity_request_days", 3);
    else if (b.rideType == 21) days = configDays(ctx, "tourism_request_days", 7);
    if (chinaDay(*b.planStart) > chinaDay(now) + days - 1) return refuse("出发时间超出可预约的日期");
    return std::nullopt;
}

// The ids must name cities of the map and end up in the ride record. Whether the line is served is
// decided in servedRefusal by the cities found from the coordinates.
std::optional<Reply> readCityIds(ApiRequest& r, const BookingMap& map, BookingRequest& b) {
    auto start = parseInteger(r.param("start_baidu_city_id"));
    auto end = parseInteger(r.param("end_baidu_city_id"));
    if (!start || !end || !map.cityByBaiduId(*start) || !map.cityByBaiduId(*end)) return refuse("城市信息不正确");
    b.startCityId = *start;
    b.endCityId = *end;
    return std::nullopt;
}

std::optional<Reply> readTourism(ServerContext& ctx, ApiRequest& r, BookingRequest& b) {
    if (r.has("scene_id")) {
        auto id = parseInteger(r.param("scene_id"));
        if (!id) return refuse("景点不存在");
        // A scene_id of 0 means that no scene was chosen and leaves b.scene null, like a missing
        // parameter. Another id must exist, and its whole record is copied, so later changes to
        // the scenes do not alter a booked ride.
        if (*id != 0) {
            auto scene = booking::scene(ctx.world, *id);
            if (!scene) return refuse("景点不存在");
            b.scene = *scene;
        }
    }
    b.planReturnText = r.param("plan_return_time");
    if (b.planReturnText.empty()) return std::nullopt;
    b.planReturn = chinaSeconds(b.planReturnText);
    if (!b.planReturn) return refuse("返程时间格式不正确");
    // Both limits on the return are measured from the departure, so they are skipped when a price
    // request gives none. A return exactly one hour after the start passes.
    if (b.planStart && *b.planReturn < *b.planStart + kReturnAfterSeconds) return refuse("返程时间需晚于出发时间1小时");
    // The departure day counts as the first: with the fallback of 3, a trip leaving on the 10th
    // may return until the end of the 12th.
    if (b.planStart &&
        chinaDay(*b.planReturn) > chinaDay(*b.planStart) + configDays(ctx, "tourism_request_return_days", 3) - 1) {
        return refuse("返程时间超出可预约的日期");
    }
    return std::nullopt;
}

// Every check that refuses with 215, in the order the client's fields come.
std::optional<Reply> readRequest(ServerContext& ctx, ApiRequest& r, const BookingMap& map, BookingPathKind kind, bool booking,
                                 BookingRequest& b) {
    auto type = parseInteger(r.param("ride_type"));
    if (!type || !typeFitsPath(kind, *type)) return refuse("不支持的预约类型");
    b.rideType = *type;
    // A missing category counts as 0, while one that is present but unreadable is refused.
    auto category = parseInteger(r.has("ride_category") ? r.param("ride_category") : "0");
    if (!category || *category < 0 || *category > 2) return refuse("订单类别不正确");
    b.rideCategory = *category;
    const bool sameCity = b.rideType >= 1 && b.rideType <= 3;
    // Together the three tests leave these pairs: types 1 to 3 take category 0, 1 or 2, type 7
    // takes 0 or 1, type 21 takes 0, and type 22 takes 2.
    if (b.rideCategory == 2 && !sameCity && b.rideType != 22) return refuse("该类型不支持物急送");
    if (b.rideType == 22 && b.rideCategory != 2) return refuse("物急送订单类别不正确");
    if (b.rideCategory == 1 && !(sameCity || b.rideType == 7)) return refuse("该类型不支持拼车1+1");
    if (auto e = readEnd(r, map, "start", b.start)) return e;
    if (auto e = readEnd(r, map, "end", b.end)) return e;
    auto persons = parseInteger(r.param("person_num"));
    if (!persons || *persons < 1 || *persons > kMaxPersons) return refuse("乘车人数需为1到4人");
    b.persons = *persons;
    if (r.has("tip_price")) {
        auto tip = decimal(r.param("tip_price"));
        if (!tip || *tip < 0) return refuse("感谢费不正确");
        b.tip = *tip;
    }
    // Must follow the ride type, which sets the number of bookable days, and precede readTourism,
    // which measures the return from the departure. The booking flag makes the departure required;
    // an estimate may leave it out.
    if (auto e = readDeparture(ctx, r, b, booking)) return e;
    if (kind == BookingPathKind::InterCity) {
        if (auto e = readCityIds(r, map, b)) return e;
    }
    if (kind == BookingPathKind::Tourism) {
        if (auto e = readTourism(ctx, r, b)) return e;
    }
    return std::nullopt;
}

// 1534: both ends in served cities; one city for the same-city kinds, a line of two for
// intercity.
std::optional<Reply> servedRefusal(ServerContext& ctx, const BookingMap& map, BookingPathKind kind, const BookingRequest& b) {
    // An empty name stands for a point in no city, and isServed answers false for it, so no null
    // test is needed further down.
    const std::string from = b.start.city ? b.start.city->name : std::string();
    const std::string to = b.end.city ? b.end.city->name : std::string();
    const bool served = booking::isServed(ctx.world, map, from) && booking::isServed(ctx.world, map, to);
    if (kind == BookingPathKind::InterCity) {
        // An intercity trip within one city gets the same answer as a line that is not served.
        // Tourism trips may start and end in different cities, as the last branch tests the
        // same-city kind only.
        if (!served || from == to) return Reply::fail(kCodeAreaNotServed, "该线路暂未开通，敬请期待");
    } else if (!served) {
        return Reply::fail(kCodeAreaNotServed, "该区域暂未开通服务，敬请期待");
    } else if (kind == BookingPathKind::SameCity && from != to) {
        return Reply::fail(kCodeAreaNotServed, "市内约车的起点和终点需在同一城市");
    }
    return std::nullopt;
}

PriceQuery priceQueryOf(const BookingRequest& b, const ApiRequest& r) {
    PriceQuery q;
    q.rideType = b.rideType;
    q.rideCategory = b.rideCategory;
    q.startLat = b.start.lat;
    q.startLon = b.start.lon;
    q.endLat = b.end.lat;
    q.endLon = b.end.lon;
    q.persons = b.persons;
    // A return time makes it a round trip, which quotePrice charges for in tourism only.
    q.roundTrip = b.planReturn.has_value();
    // Left empty for a logged-out user, who then gets no coupon and only the quotes fixed for
    // everybody.
    if (r.user) q.userId = r.user->id;
    return q;
}

Reply priceRange(ServerContext& ctx, ApiRequest& r, BookingPathKind kind) {
    // Held in a local for the whole call, since b.start.city and b.end.city point into it.
    auto map = bookingMapFor(ctx);
    BookingRequest b;
    // An estimate passes false, so the form can show a price before a departure is chosen. A
    // departure that is given still has to pass the checks.
    if (auto refusal = readRequest(ctx, r, *map, kind, false, b)) return *refusal;
    if (auto refusal = servedRefusal(ctx, *map, kind, b)) return *refusal;
    return Reply::ok("成功", quotePrice(ctx.world, priceQueryOf(b, r)));
}

// ---- Bookings -------------------------------------------------------------------------------

std::optional<Reply> readGoods(ApiRequest& r, Json& pkg) {
    const std::string desc = r.param("pkg_desc");
    const std::string name = r.param("recipient_name");
    const std::string gender = r.param("recipient_gender");
    const std::string phone = r.param("recipient_phone");
    // Lengths are counted in UTF-16 units, so one common Chinese character counts as 1 and not as
    // its three UTF-8 bytes.
    if (desc.empty() || utf16Length(desc) > 10) return refuse("物品描述需为1到10个字");
    if (name.empty() || utf16Length(name) > 5 || name[0] == ' ') return refuse("收货人姓名需为1到5个字");
    if (gender != "1" && gender != "2") return refuse("请选择收货人性别");
    if (!isMobileNumber(phone)) return refuse("请输入正确的收货人手机号");
    // The package is written only after the four checks, so a refusal leaves it untouched. The
    // gender goes from text to a number here.
    pkg = {{"pkg_desc", desc}, {"recipient_name", name}, {"recipient_gender", gender == "1" ? 1 : 2}, {"recipient_phone", phone}};
    return std::nullopt;
}

Json pointRecord(const TripEnd& end) {
    Json point = {{"longitude", end.lonText},
                  {"latitude", end.latText},
                  {"short_address", end.shortAddress},
                  {"long_address", end.longAddress},
                  {"business", end.shortAddress}};
    // Left out, not set to null, when the point lies in no city.
    if (end.city) point["city"] = end.city->record;
    return point;
}

// Compares the new departure with the passenger's open rides of the same type; a ride of another
// type does not stand in the way. The window reaches to both sides and includes its edge: with a
// ride at 10:00, departures from 09:00 to 11:00 are refused and 11:00:01 passes.
std::optional<Reply> openOrderRefusal(ServerContext& ctx, const ApiRequest& r, const BookingRequest& b) {
    for (const auto& [id, ride] : booking::ridesOfPassenger(ctx.world, r.user->id)) {
        (void)id;
        // ridesOfPassenger hands out null for a record it cannot parse, and value() throws on
        // anything but an object, so that test must come first.
        if (!ride.is_object() || ride.value("type", std::int64_t{0}) != b.rideType) continue;
        const std::string status = ride.value("status", "");
        // Rides in another state, such as the "cancelled" set by cancelRide, no longer block a
        // booking.
        if (status != "new" && status != "replied" && status != "paid") continue;
        auto start = chinaSeconds(ride.value("plan_start_time", ""));
        if (start && b.planStart && std::fabs(*start - *b.planStart) <= kOpenOrderWindowSeconds) {
            return Reply::fail(kCodeBookingRefused, "您在这个时间前后已有一个行程，完成或取消后才能再预约");
        }
    }
    return std::nullopt;
}

// 212: a phone that must be verified is verified by the live type-3 code sent to it.
std::optional<Reply> phoneCheckRefusal(ServerContext& ctx, const ApiRequest& r) {
    if (!booking::phoneNeedsCheck(ctx.world, r.user->id)) return std::nullopt;
    const std::string code = r.param("check_code");
    // A right code clears the mark for good, so the passenger's next bookings pass without a code.
    // A missing and a wrong code share one reply code and differ in the text.
    if (!code.empty() && ctx.world.checkCode(r.user->phone, {3}, code, true) == CodeCheck::Ok) {
        booking::setPhoneNeedsCheck(ctx.world, r.user->id, false);
        return std::nullopt;
    }
    return Reply::fail(kCodePhoneCheck, code.empty() ? "为了您的出行安全，请先验证手机号" : "验证码不正确，请重新验证");
}

// Works on its own copy of the ride: the absolute voice address and the two user records go to the
// client and never into the stored record. A driverId of 0 means that the ride has no driver, and
// the field is left out.
Json clientRide(ServerContext& ctx, Json ride, std::int64_t passengerId, std::int64_t driverId) {
    if (ride.contains("voice_msg") && ride["voice_msg"].is_object() && ride["voice_msg"].contains("url")) {
        ride["voice_msg"]["url"] = ctx.world.absoluteUrl(ride["voice_msg"].value("url", ""));
    }
    if (auto passenger = ctx.world.userById(passengerId)) ride["passenger_user_info"] = ctx.world.userRecord(*passenger);
    if (driverId) {
        if (auto driver = ctx.world.userById(driverId)) ride["driver_user_info"] = ctx.world.userRecord(*driver);
    }
    return ride;
}

Reply bookingRide(ServerContext& ctx, ApiRequest& r, BookingPathKind kind) {
    auto map = bookingMapFor(ctx);
    BookingRequest b;
    if (auto refusal = readRequest(ctx, r, *map, kind, true, b)) return *refusal;
    auto price = decimal(r.param("price"));
    if (!price || *price < 0) return refuse("价格不正确");
    auto timeType = parseInteger(r.has("time_type") ? r.param("time_type") : "0");
    if (!timeType || *timeType < 0 || *timeType > 2) return refuse("出发时间类型不正确");
    const std::string multi = r.has("multi_ride") ? r.param("multi_ride") : "0";
    if (multi != "0" && multi != "1") return refuse("拼车选项不正确");
    const bool multiRide = multi == "1";
    const bool goods = b.rideCategory == 2;
    // 1+1 needs a seat for the other party, so 3 of the 4 persons is the most. The same conditions
    // decide in quotePrice whether a multi_price exists.
    if (multiRide && (goods || b.persons > 3 || !(b.rideType >= 1 && b.rideType <= 3))) return refuse("该订单不能拼车1+1");
    // Stays null for a ride without goods, which tells bookRide to leave out "pkg_info".
    Json pkg;
    if (goods) {
        if (auto refusal = readGoods(r, pkg)) return *refusal;
    }
    const std::string comment = r.param("initiator_comment");
    if (utf16Length(comment) > 50) return refuse("留言最多50个字");
    if (auto refusal = servedRefusal(ctx, *map, kind, b)) return *refusal;
    if (auto refusal = openOrderRefusal(ctx, r, b)) return *refusal;
    // A tourism booking carries no check code: the server never asks for one there.
    if (kind != BookingPathKind::Tourism) {
        // Comes after the other refusals because a right code changes the world: checked earlier,
        // it would clear the mark for a booking that is then refused for another reason.
        if (auto refusal = phoneCheckRefusal(ctx, r)) return *refusal;
    }
    const PriceQuery query = priceQueryOf(b, r);
    // The quote is computed afresh for the booking. It supplies the suggested price and the
    // distance, while draft.price keeps the amount the client sent.
    const Json quote = quotePrice(ctx.world, query);
    RideDraft draft;
    draft.passengerId = r.user->id;
    draft.rideType = b.rideType;
    draft.rideCategory = b.rideCategory;
    draft.fromPoi = pointRecord(b.start);
    draft.toPoi = pointRecord(b.end);
    draft.planStartTime = b.planStartText;
    draft.planReturnTime = b.planReturnText;
    draft.personNum = b.persons;
    draft.timeType = *timeType;
    draft.multiRide = multiRide;
    draft.suggestPrice = quote.value("suggest_price", 0.0);
    draft.price = *price;
    draft.tipPrice = b.tip;
    draft.distanceMeters = quote.value("distance_meters", 0.0);
    draft.comment = comment;
    if (multiRide && quote.contains("multi_price")) {
        const double multiPrice = quote.value("multi_price", 0.0);
        // The saving leaves the tip out, since the tip is paid either way. With a suggested price
        // of 40, a multi_price of 34 and a tip of 5, mride_price is 39 and mride_save_price is 6.
        draft.mridePriceInfo = {{"mride_price", multiPrice + b.tip}, {"mride_save_price", draft.suggestPrice - multiPrice}};
    }
    draft.pkgInfo = pkg;
    draft.tourism = kind == BookingPathKind::Tourism;
    draft.scene = b.scene;
    draft.startBaiduCityId = b.startCityId;
    draft.endBaiduCityId = b.endCityId;
    const Json ride = booking::bookRide(ctx.world, draft);
    if (ride.contains("id") && ride["id"].is_number_integer()) announceBookedRide(ctx, ride["id"].get<std::int64_t>());
    // A new ride has no driver yet, hence the 0.
    return Reply::ok("预约成功，正在为您寻找车主", {{"ride", clientRide(ctx, ride, r.user->id, 0)}});
}

// ---- Voice notes, phrases, scenes, the order detail ---------------------------------------

std::optional<Reply> ownRide(ServerContext& ctx, ApiRequest& r, Json& ride, std::int64_t& id, std::int64_t& passenger,
                             std::int64_t& driver, bool driverToo) {
    auto parsed = parseInteger(r.param("ride_id"));
    if (!parsed) return refuse("订单不存在");
    id = *parsed;
    auto found = ctx.world.ride(id, &passenger, &driver);
    if (!found) return refuse("订单不存在");
    // With driverToo the ride's driver is let in as well. The test for 0 keeps "no driver" from
    // being taken for a user.
    if (r.user->id != passenger && !(driverToo && driver != 0 && r.user->id == driver)) {
        return Reply::fail(kCodeForbidden, "无权查看该订单");
    }
    ride = *found;
    return std::nullopt;
}

// A voice note rewrites the whole ride record: the read and the write hold the database, or a
// change made between them (the message the client sends beside the note) would be undone.
Reply setRideVoiceMessage(ServerContext& ctx, ApiRequest& r) {
    auto guard = ctx.world.database().lock();
    Json ride;
    std::int64_t id = 0, passenger = 0, driver = 0;
    if (auto refusal = ownRide(ctx, r, ride, id, passenger, driver, false)) return *refusal;
    const std::string path = uploadPathOf(r.param("url"));
    // An address that yields no path skips the search. It ends in the same refusal as an unknown
    // upload, another user's upload or one that is no voice note.
    auto upload = path.empty() ? std::nullopt : ctx.world.uploadByUrl(path);
    // Only a note this passenger uploaded goes with the ride.
    if (!upload || upload->integer("user_id") != r.user->id || upload->text("kind") != "voice") {
        return Reply::fail(kCodeForbidden, "语音不存在");
    }
    // The record keeps the path, not the full address: clientRide and the reply below build the
    // full one when needed. The duration comes from the upload's record and not from the request.
    ride["voice_msg"] = {{"url", path}, {"duration_seconds", upload->integer("duration")}};
    ctx.world.putRide(id, passenger, driver, ride);
    return Reply::ok("设置成功", {{"voice_msg", {{"url", ctx.world.absoluteUrl(path)}, {"duration_seconds", upload->integer("duration")}}}});
}

Reply removeRideVoiceMessage(ServerContext& ctx, ApiRequest& r) {
    // Held from the read to the write for the same reason as in setRideVoiceMessage.
    auto guard = ctx.world.database().lock();
    Json ride;
    std::int64_t id = 0, passenger = 0, driver = 0;
    if (auto refusal = ownRide(ctx, r, ride, id, passenger, driver, false)) return *refusal;
    // Erasing a key that is not there does nothing, so removing a note twice succeeds both times.
    ride.erase("voice_msg");
    ctx.world.putRide(id, passenger, driver, ride);
    return Reply::ok("已删除");
}

Json phraseList(const std::vector<std::string>& phrases) {
    Json list = Json::array();
    for (const auto& p : phrases) list.push_back({{"content", p}});
    return list;
}

Reply getTakeAWordList(ServerContext& ctx, ApiRequest& r) {
    auto type = parseInteger(r.has("type") ? r.param("type") : "0");
    if (!type || (*type != 0 && *type != 2 && *type != 3)) return refuse("留言类型不正确");
    // The kind is the side and the type joined as loadPhrases stores them, for example
    // "passenger:2". A kind without phrases gives an empty list, not a refusal.
    return Reply::ok("成功", {{"list", phraseList(booking::phrases(ctx.world, "passenger:" + std::to_string(*type)))}});
}

Reply getRouteBaseCommentList(ServerContext& ctx, ApiRequest& r) {
    auto type = parseInteger(r.param("route_type"));
    // Unlike the passenger's list, this one has no default type: a request without route_type is
    // not given a type of its own. Any number from 1 up is looked up.
    if (!type || *type < 1) return refuse("路线类型不正确");
    return Reply::ok("成功", {{"list", phraseList(booking::phrases(ctx.world, "driver:" + std::to_string(*type)))}});
}

Json sceneForClient(ServerContext& ctx, Json scene) {
    // A scene without a picture of its own gets the address made from its id, for example
    // "/files/scene/12.png" for id 12. One that is set passes through unchanged.
    if (scene.value("image_url", "").empty()) {
        scene["image_url"] = ctx.world.absoluteUrl("/files/scene/" + std::to_string(scene.value("id", std::int64_t{0})) + ".png");
    }
    // checkScene does not ask for these fields, so they are filled with empty text to give the
    // client the same shape for each scene.
    for (const char* key : {"address", "long_address", "url", "desc"}) {
        if (!scene.contains(key)) scene[key] = "";
    }
    return scene;
}

Reply getSceneList(ServerContext& ctx, ApiRequest& r) {
    auto page = parseInteger(r.has("page") ? r.param("page") : "1");
    auto size = parseInteger(r.has("page_size") ? r.param("page_size") : "21");
    if (!page || *page < 1 || !size || *size < 1 || *size > 100) return refuse("分页参数不正确");
    const Json all = booking::scenes(ctx.world);
    Json list = Json::array();
    const std::int64_t total = static_cast<std::int64_t>(all.size());
    // Pages count from 1. With 30 scenes and 21 to a page, page 2 runs from index 21 up to 30 and
    // gives 9. A page past the end gives an empty list with the true total, which is how the
    // client can tell that it has reached the end.
    for (std::int64_t i = (*page - 1) * *size; i < std::min<std::int64_t>(total, *page * *size); ++i) {
        list.push_back(sceneForClient(ctx, all[static_cast<std::size_t>(i)]));
    }
    // The setting travels as the reply's message. A value that is not text becomes an empty
    // message.
    const Json message = ctx.world.setting("scene_list_message").value_or(Json(""));
    return Reply::ok(message.is_string() ? message.get<std::string>() : std::string(), {{"list", list}, {"total_count", total}});
}

}  // namespace

void registerBookingRoutes(ServerContext& ctx) {
    // The handlers keep a reference to ctx, so the context must live as long as its router serves
    // requests.
    auto route = [&ctx](const char* path, Access access, Reply (*handler)(ServerContext&, ApiRequest&)) {
        ctx.router.add(path, access, [&ctx, handler](ApiRequest& r) { return handler(ctx, r); });
    };
    const struct {
        const char* price;
        const char* booking;
        BookingPathKind kind;
    } kinds[] = {
        {"V3/BookingPassenger/requestPriceRange", "V3/BookingPassenger/requestBookingRide", BookingPathKind::SameCity},
        {"V3/BookingPassenger/requestInterCityPriceRange", "V3/BookingPassenger/requestBookingInterCityRide",
         BookingPathKind::InterCity},
        {"V3/BookingPassenger/requestTourismPriceRange", "V3/BookingPassenger/requestBookingTourismRide", BookingPathKind::Tourism},
    };
    for (const auto& k : kinds) {
        // Copied out because the handlers run long after this function has returned, when the
        // local array behind k is gone.
        const BookingPathKind kind = k.kind;
        // Prices answer a logged-out user too: the form shows them before the login.
        ctx.router.add(k.price, Access::OptionalUser, [&ctx, kind](ApiRequest& r) { return priceRange(ctx, r, kind); });
        ctx.router.add(k.booking, Access::User, [&ctx, kind](ApiRequest& r) { return bookingRide(ctx, r, kind); });
    }
    route("/BookingPassenger/setRideVoiceMessage", Access::User, setRideVoiceMessage);
    route("/BookingPassenger/removeRideVoiceMessage", Access::User, removeRideVoiceMessage);
    route("/BookingPassenger/getTakeAWordList", Access::OptionalUser, getTakeAWordList);
    route("/Route/getRouteBaseCommentList", Access::OptionalUser, getRouteBaseCommentList);
    route("/Menu/getSceneList", Access::OptionalUser, getSceneList);
    // Asking for the map here also loads it into the cache before the first request. An empty city
    // list is only logged: the server still starts, the phrases and scenes still work, but
    // estimates and bookings are refused because no point lies in a city.
    if (bookingMapFor(ctx)->cities().empty() && ctx.log) ctx.log("booking: no map cities under " + ctx.resourcesFolder);
}

}  // namespace simserver
