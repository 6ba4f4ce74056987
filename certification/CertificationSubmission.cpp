/*
 * Posts the certification application, judges the reply by its code and copies the driver states
 * into the current user. The three steps are not chained here: send hands over the reply unjudged,
 * and storeReply does not look at the code. A caller therefore has to pass the reply through
 * accepted first and store it only on true.
 */
#include "certification/CertificationSubmission.h"

#include <nlohmann/json.hpp>

#include "certification/CertificationForm.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "ui/overlays/KLNotifyView.h"

namespace CertificationSubmission {

// A refused reply reaches the callback too. When the request fails, only a message is shown and
// the callback is not run.
void send(const std::string& inviteCode, std::function<void(const Json& reply)> answered) {
    auto user = GlobalObj::userInfoEntity();
    const ValueDictionary params{{"user_cid", user ? user->cid : std::string()},
                                 {"token", KLAuth::token().value_or("")},
                                 {"invite_code", inviteCode}};
    CertificationForm::post(
        "V3/User/submitVerifyRequest", params, std::nullopt, [answered](const Json& reply) { answered(reply); },
        [](const NSErrorPtr& error) { KLNotifyView::showMessage(CertificationForm::failureText(error, "提交失败")); });
}

bool accepted(const Json& reply) {
    // Starting from -1 makes a missing code, or one of another type such as 0.0, count as refused.
    // Both 0 and "0" are accepted.
    std::int64_t code = -1;
    if (reply.is_object() && reply.contains("code")) {
        const Json& c = reply["code"];
        if (c.is_number_integer()) code = c.get<std::int64_t>();
        else if (c.is_string()) code = Value(c.get<std::string>()).intValue();
    }
    if (code == 0) return true;
    if (reply.is_object() && reply.contains("message") && reply["message"].is_string())
        KLNotifyView::showMessage(reply["message"].get<std::string>());
    return false;
}

void storeReply(const Json& reply) {
    // The returned pointer looks into the reply itself, so it must not outlive it.
    auto object = [](const Json& in, const char* key) -> const Json* {
        return in.is_object() && in.contains(key) && in[key].is_object() ? &in[key] : nullptr;
    };
    auto text = [](const Json* in, const char* key) -> std::string {
        if (!in || !in->contains(key)) return {};
        const Json& v = (*in)[key];
        if (v.is_string()) return v.get<std::string>();
        if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
        return {};
    };
    // The states sit two levels deep, under keys that differ only in case.
    const Json* outer = object(reply, "driverInfo");
    const Json* info = outer ? object(*outer, "driverinfo") : nullptr;
    auto user = GlobalObj::userInfoEntity();
    if (!user) return;
    // An existing record is changed in place, so fields not set below keep their values.
    if (!user->driverInfo) user->driverInfo = alloc<DriverEntity>();
    auto& d = *user->driverInfo;
    d.allVerified = static_cast<std::int32_t>(Value(text(info, "allVerified")).intValue());
    // Without the inner object this becomes empty, clearing a code stored before.
    d.invite_code = text(info, "invite_code");
    // Photo states are kept as text. Going through the integer gives 1 and "1" the same stored
    // form.
    d.havaCarPhoto = std::to_string(Value(text(info, "havecarphoto")).intValue());
    d.haveDriveLicensePhoto = std::to_string(Value(text(info, "havedriverlicensephoto")).intValue());
    d.haveLicensePhoto = std::to_string(Value(text(info, "havelicensephoto")).intValue());
    GlobalObj::setUserInfoEntity(user);
}

}  // namespace CertificationSubmission
