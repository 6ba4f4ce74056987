#pragma once
// Class operations shared by every screen: image cutting and sizing, input validation, phone and
// plate masking, distances, the date texts of server times, text measuring; and the operations
// that read the session, the chosen role, the device, the network and the address book, dial,
// report the device to the server and open the certification screens. The API base of the
// older clients and the advertising identifier are defined with the API road (core/api).
//
// Server times are texts of 14 digits, "yyyyMMddHHmmss", in the device's time zone; today is
// told by the first 8 characters of RequestUtils::getTimeString(). A text of the right length
// that is no time gives the empty text from the formatters that return text.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/location/KLLocation.h"
#include "core/util/ScreenOpening.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIGeometry.h"

class CALayer;
class SEL;
class UIColor;
class UIControl;
class UIImage;
class UILabel;
class UIView;
using UIColorRef = std::shared_ptr<UIColor>;
using UIImageRef = std::shared_ptr<UIImage>;
using UIViewRef = std::shared_ptr<UIView>;

class ApplicationUtils {
public:
    // ---- API base and advertising identifier (core/api) ----

    // The API base of the older clients: the chosen API host, unchanged when it begins with
    // "http", else "http://<host>/".
    static std::string checkDynamicBaseURL();

    // The advertising identifier fixed in the keychain the first time it was read (account
    // "kelorusomi", service "appAdId"), so the server keeps seeing one identifier per device.
    static std::string appAdId();
    // The advertising identifier the system reports now (empty without the framework).
    static std::string realIDFA();

    // ---- Images (each a new image; nullptr for a nil image) ----

    // The image drawn into rect inside a bitmap of rect's size at scale 1, so rect's origin
    // shifts the drawing.
    static UIImageRef resizeImage(const UIImageRef& image, const CGRect& rect);
    // The part of the image's bitmap inside rect (pixels), at scale 1; nullptr when nothing is
    // left.
    static UIImageRef imageFromImage(const UIImageRef& image, const CGRect& rect);
    // The largest centred part of aspect ratio size.width : size.height, measured on the image's
    // size and cut from its bitmap.
    static UIImageRef clipImage(const UIImageRef& image, CGSize size);
    // A centred cut of aspect ratio width : height, computed in points and doubled into pixels.
    static UIImageRef resizeImage(const UIImageRef& image, CGFloat width, CGFloat height);
    // Resizable with the insets (below system 5.0: the older left/top cap form).
    static UIImageRef stretchableImageWithCapInserts(const UIEdgeInsets& insets, const UIImageRef& image);
    // Drawn into an RGB bitmap of the size's whole width and height through a rounded rectangle
    // of corner radius 10 pixels.
    static UIImageRef createRoundedRectImage(const UIImageRef& image, CGSize size);

    // ---- Validation (a whole-text match unless said otherwise) ----

    // Nil or the null object.
    static bool isNull(const Value& object);
    static bool isValidateEmail(std::string_view text);
    // E-mail and payment-account input: an address whose host ends in one of the known domains.
    static bool checkTheEmailStr(std::string_view text);
    // Letters and digits only (passwords).
    static bool is09az(std::string_view text);
    static bool is09(std::string_view text);
    // Exactly 11 characters.
    static bool isMobileNumber(std::string_view text);
    static bool checkThePhoneNum(std::string_view text);
    // CJK unified ideographs (U+4E00 to U+9FFF) only.
    static bool isChineseString(std::string_view text);
    // Any character other than an ASCII letter, a digit or one of U+2E80 to U+FE4F (names).
    static bool hasSpecialChar(std::string_view text);
    // Leading white space, or any character other than a letter, U+2E80 to U+FE4F or white space.
    static bool drawNameHasSpecialChar(std::string_view text);
    // Both latitude and longitude differ from 0.
    static bool isValidateCoordinate(CLLocationCoordinate2D coordinate);
    // The text parsed with the format is not earlier than now; false when it does not parse.
    static bool isValidateTime(std::string_view text, std::string_view format);
    static bool stringContainsEmoji(std::string_view text);

    // ---- Texts and masking ----

    static std::string stringByRemoveEmoji(std::string_view text);
    // Without "-", " ", "(", ")" and no-break spaces; then without a leading "86" or "+86" when
    // more than 2 characters remain. nullopt stays nullopt.
    static std::optional<std::string> standardizingMobileNumber(const std::optional<std::string>& text);
    // An 11-character number as its first 3 characters and "********"; anything else unchanged.
    static std::string getBasicPhoneNum(std::string_view phone);
    // Characters 1 to 3 of a plate of 4 or more characters replaced by "***".
    static std::string formatCarNumber(std::string_view plate);
    // The car colour of the server's code; "其他" for codes out of the table.
    static std::string getColorWithNum(std::int64_t code);
    // Without leading and trailing U+0020 (tabs and line breaks stay); nullopt stays nullopt.
    static std::optional<std::string> cleanHoldPlaceWithString(const std::optional<std::string>& text);
    // Percent-encoded UTF-8 for a URL query value.
    static std::string UrlValueEncode(std::string_view text);
    static std::string alertMessageWithLocation() { return "请在系统设置中打开定位开关。"; }
    static std::string alertMessageWithLocateFailure() { return "定位失败"; }
    // The size the text needs in the system font of that size: with width 0 one line of the
    // given height (1 point wider), then with height 0 the given width (1 point taller). An
    // empty text gives the size unchanged.
    static CGSize CGSizeWithSize(CGSize size, std::string_view text, int fontSize);
    // The bounding size of the text in the system font within maxSize.
    static CGSize getSizeWithText(std::string_view text, CGSize maxSize, int fontSize);

    // ---- Distances ----

    // The rough distance in kilometres the lists show: each coordinate difference as an arc on
    // a sphere of radius 6378.138 km, added.
    static double distanceByKmBetweenA(CLLocationCoordinate2D a, CLLocationCoordinate2D b);
    // The geodesic distance in metres on the WGS-84 ellipsoid.
    static double distanceBetween(double latitude1, double longitude1, double latitude2, double longitude2);
    // "", ">100km", "%.0fkm", "%.1fkm" or "%.0fm" by the size of the distance in metres.
    static std::string distanceFormat(double metres);

    // ---- Dates and times of server time texts ----

    // Formatted with the format in which "MM" became "M" and "dd" became "d"; "*" removed.
    static std::string formatBasicTime(std::string_view time, std::string_view format);
    // The weekday name: long names for type 0, short names for any other; nullopt when the text
    // is no time.
    static std::optional<std::string> formatWeekDayWithDate(std::string_view time, int type);
    static std::optional<std::string> formatWeekDayWithDate(std::string_view time) {
        return formatWeekDayWithDate(time, 0);
    }
    // "今天(周一)08:30", "12月5日(周六)08:30".
    static std::string staticDateFormatWithTimeString(std::string_view time);
    // As above for today, tomorrow and the day after; "12月5日08:30" for other days.
    static std::string staticDateFormatSmartWeekdayWithTimeString(std::string_view time);
    // "明天08:30".
    static std::string staticDateFormatWithoutWeekdayWithTimeString(std::string_view time);
    static bool isTodayFromStaticDateFormatWithTimeString(std::string_view time);
    // "%d天前", "%d小时前", "%d分钟前", "刚刚" or "" (now or later).
    static std::string getTimeIntervalWithBeforeTimeString(std::string_view time);
    // "HH:mm" today, "M月d日" this year, "yyyy年M月d日" another year; nullopt for 11
    // characters or fewer and for a text that is no time.
    static std::optional<std::string> getTimeFreestyleWithString(std::string_view time);
    // A "yyyy-MM-dd HH:mm:ss" text (a "T" between date and time, a fraction and a zone suffix
    // allowed) in another format.
    static std::string formatTimeWithFormat(std::string_view time, std::string_view format);
    // Whole 365-day years from the time until now.
    static std::string getDriverYearsWithDate(std::string_view time);
    // Seconds from the earlier time to the later.
    static std::int64_t timetriverWithEarlyTime(std::string_view earlier, std::string_view later);
    // "1|3|7" -> "周一、三、日".
    static std::string arabicToChineseNumber(std::string_view numbers);

    // ---- Views (each returns the new view or layer) ----

    // A plain view of that frame and background colour.
    static UIViewRef getDividingLineWithRect(const CGRect& frame, const UIColorRef& color);
    // A layer of that frame in the hair-line grey, added to the view's layer.
    static std::shared_ptr<CALayer> drawLineWithFrame(const CGRect& frame, const UIViewRef& view);
    // A hair line along a side of the view (1 top, 2 left, 4 bottom, 8 right), added to its layer;
    // any other side adds a layer of zero size.
    static std::shared_ptr<CALayer> drawBorder(int side, const UIViewRef& view);
    // A label of that frame in the hair-line grey, added to the view.
    static std::shared_ptr<UILabel> addLineWithFram(const CGRect& frame, const UIViewRef& superView);
    // The five-star bar of a score: the grey stars, and over them the left part of the orange
    // stars that starsFilledFraction uncovers (all of them at most: never past the bar).
    static UIViewRef creatStarsWithFrame(const CGRect& frame, double score);
    // The empty-list view of a fixed frame: the blank-list image centred a third of the way
    // down, the title (light grey, 15 points, at most 2 lines) 10 points below it.
    static UIViewRef addWaterMarkInitWithFrame(const CGRect& frame, const std::string& title);
    // The empty-list view over a host: a clear view of the host's bounds added to it, holding
    // the title (light grey, 15 points, any number of lines) centred on it, and the image of
    // that name ("icon_listview_blank" without one) 10 points above the title, by constraints.
    static UIViewRef addWaterMarkInitWithSuper(const UIViewRef& host, const std::string& title,
                                               const std::optional<std::string>& imageName);
    // A control of that frame covered by the image (which takes no touches), sending the action
    // on a touch up inside; 20 points lower below system 7.
    static std::shared_ptr<UIControl> showMask(const UIImageRef& image, const CGRect& frame,
                                               const std::shared_ptr<NSObject>& target, const SEL& action);
    // (0, 0, 320, screen height - 20 - 49), 20 points taller from system 7 on.
    static void setTabBarViewFrame(const UIViewRef& view);
    // The main screen's height, 20 points less below system 7; fixed at its first use.
    static float availableScreenHeight();

    // The grey of the system's hair lines, RGB(236, 236, 236).
    static UIColorRef lineColor();
    // The filled fraction of the five-star bar for a score: (5 + 64 n + 22.5 trunc(n)) / 420.
    static double starsFilledFraction(double score);
    // The frame of the hair line along a side of a view of that size (see drawBorder).
    static CGRect borderFrame(int side, CGSize size);

    // ---- Session and role ----

    static bool isLogIn();
    // The role chosen on the home screen ("role_type") is the driver side (2).
    static bool isCurrentRoleDriver();
    // Logged in, never told about the profile tips, and some personality field missing.
    static bool checkWhetherNewInfo();
    // Reloads the current user from the server.
    static void updateUserInfo();
    // Reports the device, the push token and, when allowed, the location to the server
    // ("V3/User/updateCurrentInfo"); the reply is ignored.
    static void updateCurrentInfo(const std::optional<std::string>& triggerSource);

    // ---- Network and device ----

    static bool connectedToNetwork();
    static std::string getCurrentVersion();
    static bool isSimulatorPlatform();
    // The first of the system's preferred languages ("AppleLanguages").
    static std::optional<std::string> getPreferredLanguage();
    static void setSaveFlowStatus(bool on);
    static bool getSaveFlowStatus();

    // ---- Phone and contacts ----

    // Dials at once. Only digits, "+", "-" and spaces of the number are kept.
    static void callPhone(std::string_view phone);
    // The digits-only numbers of the address book: {"list": [{"contactName", "phone", "image"
    // (absent without a photo)}...], "phones": the numbers joined by ","}. Delivered on the main
    // queue once the address book answered; never waits on the main thread.
    static void getContactsList(std::function<void(const ValueDictionary& contacts)> completion);

    // ---- Certification screens (pushed, animated, by the controller's navigation controller) ----

    static void gotoDriverInfoSettingInCurrentViewController(const ScreenControllerRef& controller);
    // No car type, no colour (nothing or "0") and no plate.
    static bool carInfoIsEmpty();
    static void gotoDriverValidateInViewController(const ScreenControllerRef& controller);
};
