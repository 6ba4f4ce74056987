// The operations that read the session, the role, the device and the address book, dial,
// report the device to the server and open the certification screens.

#include <optional>

#include "core/api/DeviceUtils.h"
#include "core/api/HttpManager.h"
#include "core/api/RequestOrigin.h"
#include "core/api/SystemUtil.h"
#include "core/location/LocationManager.h"
#include "core/model/DriverEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "core/session/PushNotificationCenter.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/KLCertificationScreens.h"
#include "core/util/PhoneNumberURL.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/contacts/ABAddressBook.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/uikit/controllers/UIViewController.h"

namespace {

std::shared_ptr<NSUserDefaults> defaults() {
    return NSUserDefaults::standardUserDefaults();
}

// Null stands both for no user and for a user without a driver record; callers cannot tell the two
// apart.
std::shared_ptr<DriverEntity> currentDriver() {
    auto user = GlobalObj::userInfoEntity();
    return user ? user->driverInfo : nullptr;
}

// Values that are read once and kept for the life of the process.
struct DeviceFacts : NSObject {
    // Empty until isSimulatorPlatform is first called.
    std::optional<bool> simulator;
    // Empty until setSaveFlowStatus is called in this process; reading the setting does not fill
    // it.
    std::optional<bool> saveFlow;
};

std::shared_ptr<DeviceFacts> facts() {
    return platform::Singleton<DeviceFacts>::shared();
}

// One entry per digits-only number of every person, in the book's order.
ValueDictionary contactsOf(const ABAddressBookRef& book) {
    ValueArray list;
    std::string phones;
    const NSCharacterSet digits = NSCharacterSet::decimalDigitCharacterSet();
    for (const auto& person : ABAddressBookCopyArrayOfAllPeople(book)) {
        const auto name = ABRecordCopyCompositeName(person);
        UIImageRef image;
        // A person without a picture leaves this null, and the entries then have no "image" key.
        if (auto data = ABPersonCopyImageData(person)) image = UIImage::imageWithData(*data);
        auto numbers = ABRecordCopyValue(person, kABPersonPhoneProperty).object<ABMultiValue>();
        // A person with three usable numbers gives three entries that share the same name and
        // image; one without any gives none.
        for (long i = 0; i < ABMultiValueGetCount(numbers); ++i) {
            // Hyphens are the only separators removed. "555-0100" becomes "5550100" and is kept,
            // while "+1 555" is skipped: trimming digits from both ends stops at the plus sign and
            // leaves something over.
            const std::string number =
                NSString::stringByReplacingOccurrencesOfString(ABMultiValueCopyValueAtIndex(numbers, i).value_or(""),
                                                               "-", "");
            // Digits only; an empty value is no number.
            if (number.empty() || !NSString::stringByTrimmingCharactersInSet(number, digits).empty()) continue;
            ValueDictionary entry;
            if (name) entry.set("contactName", *name);
            entry.set("phone", number);
            if (image) entry.set("image", Value(image));
            list.push_back(Value(std::move(entry)));
            // Numbers are joined by commas in the order of the list, with duplicates kept and no
            // comma at either end.
            if (!phones.empty()) phones += ",";
            phones += number;
        }
    }
    // Both keys are present even when nothing was found: an empty list and an empty string.
    return {{"list", Value(std::move(list))}, {"phones", phones}};
}

}  // namespace

// ---- Session and role ----

bool ApplicationUtils::isLogIn() {
    // A user record alone is not enough; it must carry a non-empty cid.
    auto user = GlobalObj::userInfoEntity();
    return user && !user->cid.empty();
}

// The role comes from the stored defaults, not from the user record. A missing "role_type" reads
// as 0 and so means not a driver.
bool ApplicationUtils::isCurrentRoleDriver() {
    return defaults()->integerForKey("role_type") == 2;
}

// True when a logged-in user still lacks personality details and nothing is stored under the tips
// key for that cid.
bool ApplicationUtils::checkWhetherNewInfo() {
    if (!isLogIn()) return false;
    auto user = GlobalObj::userInfoEntity();
    // The presence of a value is what counts, not its content: anything stored under this key
    // silences the hint for this user, while another cid has its own key.
    if (!defaults()->objectForKey(NSString::stringWithFormat("key4InfoTips%@", user->cid)).isNil()) return false;
    // The record cannot tell an absent field from an empty one: both count as missing.
    auto personality = user->personality;
    // No personality record at all means that every detail is missing.
    if (!personality) return true;
    return personality->ageSection.empty() || personality->appearArea.empty() || personality->homeTown.empty() ||
           personality->profession.empty() || personality->stylishes.empty();
}

void ApplicationUtils::updateUserInfo() {
    KLUser::currentUser()->sync();
}

// Collects what is known about the user and the device and sends it in a single request. Identity
// and role always go along; the other optional values are left out when absent, so the server sees
// a missing key rather than an empty one.
void ApplicationUtils::updateCurrentInfo(const std::optional<std::string>& triggerSource) {
    auto user = GlobalObj::userInfoEntity();
    auto token = KLAuth::token();
    // Only sent for a logged-in user: without one there is nothing to report.
    if (!user || user->cid.empty() || !token || token->empty()) return;

    ValueDictionary params;
    params.set("user_cid", user->cid);
    params.set("token", *token);
    params.set("role", user->role);
    if (triggerSource) params.set("trigger_source", *triggerSource);
    if (platform::device::systemVersionNumber() < 7) params.set("openUDID", NSString::stringWithFormat("%@", DeviceUtils::getOpenUDID()));
    if (auto deviceToken = PushNotificationCenter::deviceToken(); deviceToken && !deviceToken->empty()) {
        params.set("deviceToken", *deviceToken);
    }
    if (std::string idfa = appAdId(); !idfa.empty()) params.set("idfa", idfa);
    params.set("model", DeviceUtils::getPlatform());
    params.set("os_info", DeviceUtils::getOsInfo());
    if (LocationManager::isLocationServiceOpen()) {
        auto manager = LocationManager::sharedInstance();
        CLLocationCoordinate2D here = manager->coord_here();
        // Exactly 0, 0 is taken as no current fix, and the manager's other coordinate is used.
        // That one is not checked again, so 0, 0 can still be sent, as "0.000000" twice.
        if (here.latitude == 0 && here.longitude == 0) here = manager->coord_orginal();
        params.set("longitude", NSString::stringWithFormat("%lf", here.longitude));
        params.set("latitude", NSString::stringWithFormat("%lf", here.latitude));
    }
    // A report, whatever action it goes with: no one waits on its reply.
    const RepeatedRequests::Background report(RepeatedRequests::Kind::Report);
    // The report object above is a named local and therefore lives until this call has returned;
    // as a temporary it would be gone before the request is made. Both callbacks are empty, so a
    // failure goes unnoticed here.
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/updateCurrentInfo", std::move(params),
        [](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>&, const ErrorEntityPtr&) {},
        [](const HTTPRequestOperationPtr&, const NSErrorPtr&) {});
}

// ---- Network and device ----

bool ApplicationUtils::connectedToNetwork() {
    return SystemUtil::connectedToNetwork();
}

std::string ApplicationUtils::getCurrentVersion() {
    return SystemUtil::getCurrentVersion();
}

bool ApplicationUtils::isSimulatorPlatform() {
    auto f = facts();
    // The platform is asked once and the answer kept, since it cannot change while the process
    // runs.
    if (!f->simulator) f->simulator = SystemUtil::isSimulator();
    return *f->simulator;
}

std::optional<std::string> ApplicationUtils::getPreferredLanguage() {
    // The system keeps this list in order of preference, so its first entry is the preferred
    // language.
    auto languages = defaults()->arrayForKey("AppleLanguages");
    if (!languages || languages->empty()) return std::nullopt;
    return languages->front().stringValue();
}

void ApplicationUtils::setSaveFlowStatus(bool on) {
    // Writes to both places: the defaults carry the choice over a restart, and the kept value
    // answers getSaveFlowStatus for the rest of this process.
    defaults()->setBool(on, "saveFlowMode");
    facts()->saveFlow = on;
}

bool ApplicationUtils::getSaveFlowStatus() {
    auto f = facts();
    // A value set in this process wins over the stored one. Until then the defaults are read on
    // each call, and a setting that was never stored reads as false.
    if (f->saveFlow) return *f->saveFlow;
    return defaults()->boolForKey("saveFlowMode");
}

// ---- Phone and contacts ----

void ApplicationUtils::callPhone(std::string_view phone) {
    PhoneNumberURL::open("tel://", phone);
}

void ApplicationUtils::getContactsList(std::function<void(const ValueDictionary& contacts)> completion) {
    // Without a completion nothing is read, and the user is not asked for access either.
    if (!completion) return;
    // Used where the contacts are at hand at once. Queuing the answer puts the completion on the
    // main queue there too, whatever thread the caller is on; the reading itself still happens on
    // the caller's thread.
    auto deliver = [completion](ValueDictionary contacts) {
        dispatch_async(dispatch_get_main_queue(), [completion, contacts = std::move(contacts)] { completion(contacts); });
    };
    // Asking for access came with version 6; older systems open the book directly.
    if (platform::device::systemVersionNumber() < 6) {
        deliver(contactsOf(ABAddressBookCreate()));
        return;
    }
    auto book = ABAddressBookCreateWithOptions({}, nullptr);
    // A book that could not be created still leads to an answer, so the caller is not left
    // waiting.
    if (!book) {
        deliver(contactsOf(nullptr));
        return;
    }
    // The answer comes on the main queue; whether access was granted is not asked: without it
    // the book holds no people.
    ABAddressBookRequestAccessWithCompletion(book, [book, completion](bool, const NSErrorPtr&) {
        completion(contactsOf(book));
    });
}

// ---- Certification screens ----

void ApplicationUtils::gotoDriverInfoSettingInCurrentViewController(const ScreenControllerRef& controller) {
    auto driver = currentDriver();
    using Screen = KLCertificationScreens::Screen;
    // Full verification is tested first, so a verified driver gets the certified page even if the
    // car details are blank. The others go to the editor or to the information page, depending on
    // carInfoIsEmpty.
    if (driver && driver->allVerified == 3) {
        ScreenOpening::push(controller, KLCertificationScreens::make(Screen::CertifiedCar), true);
    } else if (carInfoIsEmpty()) {
        // Editing leads on to the car information page.
        auto edit = KLCertificationScreens::make(Screen::CarInfoEditor);
        // The follow-up page is made now and handed over before the push, so the editor already
        // knows it when it appears.
        if (edit) edit->setValueForKey(Value(KLCertificationScreens::make(Screen::CarInfo)), "next");
        ScreenOpening::push(controller, edit, true);
    } else {
        ScreenOpening::push(controller, KLCertificationScreens::make(Screen::CarInfo), true);
    }
}

// Empty means that type name, colour and plate are all unset, where a colour of "0" counts as
// unset. A plate alone makes the result false; no driver record makes it true.
bool ApplicationUtils::carInfoIsEmpty() {
    auto driver = currentDriver();
    if (!driver) return true;
    return driver->carTypeName.empty() && (driver->carColor.empty() || driver->carColor == "0") &&
           driver->carPlate.empty();
}

void ApplicationUtils::gotoDriverValidateInViewController(const ScreenControllerRef& controller) {
    auto user = GlobalObj::userInfoEntity();
    const std::string cid = user ? user->cid : std::string();
    auto driver = currentDriver();
    // The mark is kept per user: a cid of 42 reads "fastVerified_42".
    const Value fastVerified = defaults()->objectForKey(NSString::stringWithFormat("fastVerified_%@", cid));
    // Without a driver record both states read 0, as the fast form expects.
    const std::int32_t infoState = driver ? driver->driver_info_state : 0;
    const std::int32_t allVerified = driver ? driver->allVerified : 0;
    auto analytics = UsageAnalytics::primary();
    using Screen = KLCertificationScreens::Screen;
    // The stored mark is tested before the states of the driver record, so a user who has it goes
    // straight to the photos even while both states are still 0.
    if (fastVerified.intValue() == 1) {
        analytics->event("taxi_driver_reg");
        ScreenOpening::push(controller, KLCertificationScreens::make(Screen::Photos), true);
    } else if (infoState == 0 && allVerified != 3) {
        analytics->event("taxi_d_certificate_fast");
        // The grouped table style (1); after the form is sent it leads on to the photo screen.
        auto fast = KLCertificationScreens::make(Screen::FastForm);
        // The values are set before the push so that they are in place when the screen loads.
        if (fast) {
            fast->setValueForKey(Value(1), "style");
            fast->setValueForKey(Value(true), "toValidatePhoto");
        }
        ScreenOpening::push(controller, fast, true);
    } else {
        // Reached when the information state is not 0 or verification stands at 3. States 0 and 1
        // lead to the fast form, 0 and 3 to this branch.
        analytics->event("taxi_driver_reg");
        ScreenOpening::push(controller, KLCertificationScreens::make(Screen::Photos), true);
    }
}
