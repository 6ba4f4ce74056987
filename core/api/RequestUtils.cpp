#include "core/api/RequestUtils.h"

#include "core/api/DeviceUtils.h"
#include "core/api/KLBundleSettings.h"
#include "core/api/NSString+Encoding.h"
#include "core/api/ToolHelper.h"
#include "core/model/UserInfoEntity.h"
#include "core/util/ApplicationUtils.h"
#include "map/KLLocation.h"
#include "map/KLLocationService.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/NSDateFormatter.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/services/device/SharedDeviceIdentifier.h"
#include "shell/session/GlobalObj.h"
#include "shell/session/KLAuth.h"
#include "shell/session/PushNotificationCenter.h"
#include "ui/text/NSString+JSON.h"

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

std::string RequestUtils::getClientInfo() {
    ValueDictionary info;
    info.set("version", getVersion());
    info.set("mobiletype", getMobileType());
    if (std::string model = DeviceUtils::getPlatform(); !model.empty()) info.set("model", model);
    info.set("os", DeviceUtils::getOsInfo());
    info.set("screen", DeviceUtils::getScreen());
    std::string idfa = ApplicationUtils::appAdId();
    info.set("idfa", idfa);
    if (std::string current = ApplicationUtils::realIDFA(); current != idfa) info.set("cur_idfa", current);
    if (auto token = PushNotificationCenter::deviceToken()) info.set("deviceToken", *token);
    auto location = KLLocationService::defaultService()->currentLocation();
    if (location) {
        info.set("longitude", NSString::stringWithFormat("%lf", location->coordinate().longitude));
        info.set("latitude", NSString::stringWithFormat("%lf", location->coordinate().latitude));
        info.set("location_time", location->timestamp() ? timeStamp(*location->timestamp()) : std::string());
    } else {
        info.set("longitude", "");
        info.set("latitude", "");
        info.set("location_time", "");
    }
    auto user = GlobalObj::userInfoEntity();
    if (user && !user->cid.empty()) {
        info.set("role", NSString::stringWithFormat("%@", user->role));
    } else {
        info.set("role", "1");
    }
    info.set("net", DeviceUtils::getNetStatus());
    info.set("identifier", DeviceUtils::getBundleId());
    return NSString_JSON::jsonStringWithDictionary(info);
}

std::string RequestUtils::clientInfoHeader() {
    return getDESKey(getClientInfo()).value_or(std::string());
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
