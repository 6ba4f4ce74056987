#include "core/api/RequestUtils.h"

#include <cstdint>
#include <mutex>

#include "core/api/DeviceUtils.h"
#include "core/api/KLBundleSettings.h"
#include "core/api/NSString+Encoding.h"
#include "core/api/ToolHelper.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/PushNotificationCenter.h"
#include "core/util/ApplicationUtils.h"
#include "core/util/NSString+JSON.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/crypto/CommonCrypto.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/runloop/WarmUp.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/NSDateFormatter.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/services/device/SharedDeviceIdentifier.h"

namespace {

// Text values longer than this many UTF-16 units are cut for the signature (not in the body).
constexpr long kRequestUtilsSignedValueLimit = 50;

// The one formatter of request time stamps, made on first use.
struct TimeStampFormatter : NSObject {
    std::shared_ptr<NSDateFormatter> formatter = [] {
        auto f = alloc<NSDateFormatter>();
        f->setDateFormat("yyyyMMddHHmmss");
        return f;
    }();
};

std::string timeStamp(NSDate date) {
    return platform::Singleton<TimeStampFormatter>::shared()->formatter->stringFromDate(date);
}

std::string infoString(const char* key) {
    const Value& value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value.string() ? *value.string() : std::string();
}

}  // namespace

std::string RequestUtils::getActId() {
    return KLBundleSettings::apiActId();
}

std::string RequestUtils::getVersion() {
    return infoString("CFBundleShortVersionString");
}

std::string RequestUtils::getTimeString() {
    return timeStamp(NSDate::date());
}

std::string RequestUtils::getPram(std::string_view ts) {
    return NSString::stringWithFormat("%@%@", getActId(), ts);
}

std::string RequestUtils::getVKey(std::string_view input) {
    std::string first = NSString_Encoding::md5String(NSString::uppercaseString(input));
    return NSString_Encoding::md5String(first + KLBundleSettings::keyDerivationSalt());
}

std::optional<std::string> RequestUtils::NSStringToMD5String(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return platform::hexString(platform::md5(*text), true);
}

std::optional<NSData> RequestUtils::NSStringToDESString(std::string_view text, std::string_view key) {
    NSData k = platform::fittedKey(key, kCCKeySizeDES);
    return platform::desCbcEncrypt(NSData::fromString(text), k, k);
}

std::optional<std::string> RequestUtils::getDESKey(std::string_view text) {
    auto cipher = NSStringToDESString(text, KLBundleSettings::clientInfoKey());
    if (!cipher) return std::nullopt;
    return NSData_Encoding::base64String(*cipher);
}

namespace {

// What the client information is made of, as read now. Comparing it costs a fraction of the
// text and its cipher, which are made again only when something here changed: the location,
// the network, the user and role, the push token (the rest is fixed in a running app).
struct ClientInfoInputs {
    std::string version, model, os, screen, idfa, currentIdfa, net, identifier;
    std::optional<std::string> deviceToken;
    struct Fix {
        double longitude = 0, latitude = 0;
        std::optional<NSDate> time;
        bool operator==(const Fix&) const = default;
    };
    std::optional<Fix> location;
    std::optional<std::int64_t> role;  // the current user's, when the record has a cid
    bool operator==(const ClientInfoInputs&) const = default;
};

ClientInfoInputs readClientInfoInputs() {
    ClientInfoInputs in;
    in.version = RequestUtils::getVersion();
    in.model = DeviceUtils::getPlatform();
    in.os = DeviceUtils::getOsInfo();
    in.screen = DeviceUtils::getScreen();
    in.idfa = ApplicationUtils::appAdId();
    in.currentIdfa = ApplicationUtils::realIDFA();
    in.deviceToken = PushNotificationCenter::deviceToken();
    if (auto location = KLLocationService::defaultService()->currentLocation()) {
        in.location = ClientInfoInputs::Fix{location->coordinate().longitude, location->coordinate().latitude,
                                            location->timestamp()};
    }
    if (auto user = GlobalObj::userInfoEntity(); user && !user->cid.empty()) in.role = user->role;
    in.net = DeviceUtils::getNetStatus();
    in.identifier = DeviceUtils::getBundleId();
    return in;
}

std::string clientInfoText(const ClientInfoInputs& in) {
    ValueDictionary info;
    info.set("version", in.version);
    info.set("mobiletype", RequestUtils::getMobileType());
    if (!in.model.empty()) info.set("model", in.model);
    info.set("os", in.os);
    info.set("screen", in.screen);
    info.set("idfa", in.idfa);
    if (in.currentIdfa != in.idfa) info.set("cur_idfa", in.currentIdfa);
    if (in.deviceToken) info.set("deviceToken", *in.deviceToken);
    if (in.location) {
        info.set("longitude", NSString::stringWithFormat("%lf", in.location->longitude));
        info.set("latitude", NSString::stringWithFormat("%lf", in.location->latitude));
        info.set("location_time", in.location->time ? timeStamp(*in.location->time) : std::string());
    } else {
        info.set("longitude", "");
        info.set("latitude", "");
        info.set("location_time", "");
    }
    info.set("role", in.role ? NSString::stringWithFormat("%@", *in.role) : std::string("1"));
    info.set("net", in.net);
    info.set("identifier", in.identifier);
    return NSString_JSON::jsonStringWithDictionary(info);
}

// The last header and what it was made of; a resettable shared instance, so that every test
// starts without one.
struct ClientInfoHeaderCache : NSObject {
    std::mutex mutex;
    std::optional<ClientInfoInputs> inputs;
    std::string header;
};

}  // namespace

std::string RequestUtils::getClientInfo() {
    return clientInfoText(readClientInfoInputs());
}

std::string RequestUtils::clientInfoHeader() {
    ClientInfoInputs in = readClientInfoInputs();
    auto cache = platform::Singleton<ClientInfoHeaderCache>::shared();
    {
        std::lock_guard lock(cache->mutex);
        if (cache->inputs == in) return cache->header;
    }
    std::string header = getDESKey(clientInfoText(in)).value_or(std::string());
    std::lock_guard lock(cache->mutex);
    cache->inputs = std::move(in);
    cache->header = header;
    return header;
}

void RequestUtils::prepareSigning() {
    // The time stamp's formatter first (the status bar's clock asks ICU the same of the
    // device's locale and zone), then the cipher library.
    platform::warmUp(platform::WarmUp::SigningTimeStamp, [] { getTimeString(); });
    platform::prepareCryptoLibrary();
}

ValueDictionary RequestUtils::filterParams(ValueDictionary& params) {
    ValueDictionary removed;
    for (const char* key : kReservedKeys) {
        if (const Value* value = params.find(key)) {
            removed.set(key, *value);
            params.erase(key);
        }
    }
    return removed;
}

namespace {

void encapsulate(ValueDictionary& params, const std::string& ts, const std::string& vkey) {
    auto token = KLAuth::token();
    if (token) params.set("token", *token);
    else params.erase("token");
    params.set("actid", RequestUtils::getActId());
    params.set("version", RequestUtils::getVersion());
    params.set("vkey", vkey);
    params.set("ts", ts);
    params.set("mobiletype", RequestUtils::getMobileType());
}

}  // namespace

void RequestUtils::generalParametersEncapsulate(ValueDictionary& params, const std::string& ts) {
    encapsulate(params, ts, getVKey(getPram(ts)));
}

void RequestUtils::signParameters(ValueDictionary& params, ReservedKeys reserved) {
    if (reserved == ReservedKeys::Dropped) filterParams(params);
    std::string ts = getTimeString();
    std::string vkey = getVKey(getPram(ts));
    auto sig = ToolHelper::signature(&params, vkey, kRequestUtilsSignedValueLimit);
    params.set("sig", sig && !sig->empty() ? *sig : KLBundleSettings::fallbackSignature());
    // "vkey" is sent as the very key "sig" was made with: the server derives it again from
    // "actid" and "ts" and checks "sig" against it, so the key and "ts" come from one time
    // stamp.
    encapsulate(params, ts, vkey);
    addSessionToken(params);
}

void RequestUtils::addSessionToken(ValueDictionary& params) {
    if (KLAuth::isLoggedIn()) params.set("token", KLAuth::token().value_or(std::string()));
}

std::string RequestUtils::getRequestUrl(std::string_view path) {
    return ApplicationUtils::checkDynamicBaseURL() + std::string(path);
}

std::string RequestUtils::getAgent() {
    std::string agent = NSString::stringWithFormat("%@ %@ %@", platform::device::model(),
                                                   platform::device::systemName(), platform::device::systemVersion());
    agent += NSString::stringWithFormat(";klcp%@", infoString("CFBundleVersion"));
    agent += NSString::stringWithFormat(";%@", SharedDeviceIdentifier::value());
    return agent;
}
