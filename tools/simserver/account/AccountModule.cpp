/*
 * Answers the account requests of the simulated server. registerAccountRoutes binds each path to a
 * free function that decrypts and checks the parameters, asks ctx.world about users and codes, and
 * returns a Reply; the first check that fails decides the answer. The handlers keep nothing
 * themselves: users, codes and sessions live in ctx.world. A code is asked for first, through
 * sendCode or generateUploadCheckCode, and a later request presents it. Password reset differs, as
 * it relies on an earlier successful checkCode.
 */
#include "tools/simserver/account/AccountModule.h"

#include "tools/simserver/core/Fields.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/ServerCrypto.h"

namespace simserver {

namespace {

using Json = nlohmann::json;

// Names a purpose for the log line of sendCode. The "?" is reached only by a number outside the
// enum, which codeTypeOf has already turned away there.
const char* codeTypeName(int type) {
    switch (type) {
        case kCodeTypeBooking: return "预约验证";
        case kCodeTypeLogin: return "登录";
        case kCodeTypePassword: return "修改密码";
        case kCodeTypePhoneChange: return "更换手机号";
    }
    return "?";
}

// Reads "type" as one of the purposes. The range test works because the enum values run from 3 to
// 6 without a gap: "3" and "6" pass, "2" and "7" give nullopt. A new purpose must extend the range
// at its end or change this test. The comparison comes before the cast, so a huge number cannot be
// narrowed into the range.
std::optional<int> codeTypeOf(const ApiRequest& r) {
    auto type = parseInteger(r.param("type"));
    if (!type || *type < kCodeTypeBooking || *type > kCodeTypePhoneChange) return std::nullopt;
    return static_cast<int>(*type);
}

// Turns the outcome of a code check into the reply for the client. Callers handle Ok themselves
// and come here only with a refusal. NoCode and Wrong share one reply code and differ only in
// their message.
Reply refusalOf(CodeCheck check) {
    switch (check) {
        case CodeCheck::Ok: return Reply::ok();
        case CodeCheck::NoCode: return Reply::fail(kCodeWrongCheckCode, "请先获取验证码");
        case CodeCheck::Wrong: return Reply::fail(kCodeWrongCheckCode, "验证码错误");
        case CodeCheck::Expired: return Reply::fail(kCodeCheckCodeExpired, "验证码已过期，请重新获取");
        case CodeCheck::TooManyTries: return Reply::fail(kCodeTooManyTries, "验证码错误次数过多，请重新获取");
        case CodeCheck::UpstreamPending: return Reply::fail(kCodeUpstreamPending, "尚未收到您发送的短信，请稍后再试");
    }
    return Reply::fail(kCodeWrongCheckCode, "验证码错误");
}

// The common end of both logins and of sign-up. Each call opens a new session, and the reply
// carries its token inside the user record, so call it only once the caller has proved who the
// user is.
Reply loggedIn(ServerContext& ctx, const User& user, const char* message) {
    const Session session = ctx.world.createSession(user);
    return Reply::ok(message, {{"userinfo", ctx.world.userRecord(session.user, session.token)}});
}

// Which accounts may ask for a code of each purpose.
Reply codeAllowed(ServerContext& ctx, const std::string& phone, int type) {
    // Booking and login codes go to any number, with or without an account: userLoginWithCode and
    // userRegister both need a login code for numbers that are still unknown.
    const bool exists = ctx.world.userByPhone(phone).has_value();
    if (type == kCodeTypePassword && !exists) return Reply::fail(kCodeNoAccount, "该手机号未注册");
    if (type == kCodeTypePhoneChange && exists) return Reply::fail(kCodeAccountExists, "该手机号已被注册");
    return Reply::ok();
}

Reply sendCode(ServerContext& ctx, ApiRequest& r) {
    auto phone = decryptPhone(r.param("mpno"), ctx.secrets);
    if (!phone.value) return phone.refusal;
    auto type = codeTypeOf(r);
    if (!type) return Reply::fail(kCodeBadValue, "验证码类型错误");
    // Asked before a code is issued, so a refused number gets no code.
    if (auto allowed = codeAllowed(ctx, *phone.value, *type); allowed.code != kCodeOk) return allowed;
    const IssuedCode issued = ctx.world.issueCode(*phone.value, *type, false);
    // An empty code means that none was issued because the last one is too recent. The cast drops
    // any fraction and one second is added: 41.3 would be told as 42, and less than a second as 1
    // rather than 0.
    if (issued.code.empty()) {
        const int seconds = static_cast<int>(issued.waitSeconds) + 1;
        return Reply::fail(kCodeCodeAlreadySent, "验证码已发送，请" + std::to_string(seconds) + "秒后再试");
    }
    // The code itself stays out of the log: `kelo-simserver --outbox` shows the SMS.
    if (ctx.log) {
        // The log is optional, and the number goes into it masked.
        ctx.log("sms: a check code (" + std::string(codeTypeName(*type)) + ") went to " + maskedPhone(*phone.value) +
                "; kelo-simserver --outbox shows it");
    }
    return Reply::ok("验证码已发送");
}

Reply checkCode(ServerContext& ctx, ApiRequest& r) {
    auto phone = decryptPhone(r.param("mpno"), ctx.secrets);
    if (!phone.value) return phone.refusal;
    auto type = codeTypeOf(r);
    if (!type) return Reply::fail(kCodeBadValue, "验证码类型错误");
    const std::string code = r.param("checkcode");
    if (code.empty()) return Reply::fail(kCodeMissingParameter, "请输入验证码");
    // Passes false where the handlers that act on a code pass true. passwordForget builds on a
    // code accepted here.
    const CodeCheck check = ctx.world.checkCode(*phone.value, {*type}, code, false);
    if (check != CodeCheck::Ok) return refusalOf(check);
    return Reply::ok("验证成功");
}

Reply generateUploadCheckCode(ServerContext& ctx, ApiRequest& r) {
    auto phone = decryptPhone(r.param("mpno"), ctx.secrets);
    if (!phone.value) return phone.refusal;
    auto type = codeTypeOf(r);
    if (!type) return Reply::fail(kCodeBadValue, "验证码类型错误");
    if (auto allowed = codeAllowed(ctx, *phone.value, *type); allowed.code != kCodeOk) return allowed;
    const IssuedCode issued = ctx.world.issueCode(*phone.value, *type, true);
    // Here the user sends the SMS: the client gets the text and the number to send it to. A code
    // 1234 would make the text "KLYZ1234". Until that SMS has arrived, a check can answer
    // UpstreamPending.
    return Reply::ok("请发送短信完成验证", {{"sms_message", "KLYZ" + issued.code},
                                           {"upload_phone", kUpstreamSmsNumber},
                                           {"check_code", issued.code}});
}

Reply userLogin(ServerContext& ctx, ApiRequest& r) {
    auto phone = decryptPhone(r.param("mpno"), ctx.secrets);
    if (!phone.value) return phone.refusal;
    const std::string cipher = r.param("password");
    if (cipher.empty()) return Reply::fail(kCodeMissingParameter, "请输入密码");
    // A password that does not decrypt is not refused here but falls into the shared answer below.
    // That condition tests password and user before it reads through them, so its order matters.
    auto password = desDecryptBase64(cipher, ctx.secrets.accountKey);
    auto user = ctx.world.userByPhone(*phone.value);
    // One answer for an unknown number, a wrong password and an account without one.
    if (!password || !user || user->passwordHash.empty() || !verifyPassword(*password, user->passwordHash)) {
        return Reply::fail(kCodeLoginFailed, "手机号或密码错误");
    }
    return loggedIn(ctx, *user, "登录成功");
}

Reply userLoginWithCode(ServerContext& ctx, ApiRequest& r) {
    auto phone = decryptPhone(r.param("mpno"), ctx.secrets);
    if (!phone.value) return phone.refusal;
    const std::string code = r.param("code");
    if (code.empty()) return Reply::fail(kCodeMissingParameter, "请输入验证码");
    // The code is checked before the account is looked up or made, so a request with a wrong code
    // never creates a user.
    const CodeCheck check = ctx.world.checkCode(*phone.value, {kCodeTypeLogin}, code, true);
    if (check != CodeCheck::Ok) return refusalOf(check);
    auto user = ctx.world.userByPhone(*phone.value);
    // A number without an account signs up on the way; its name and gender come later.
    if (!user) user = ctx.world.createUser(*phone.value, {}, {}, {}, 1);
    if (!user) return Reply::fail(500, "注册失败，请稍后再试");
    return loggedIn(ctx, *user, "登录成功");
}

// The code comes last among the checks, so a bad name, a missing gender or a taken number is
// reported before the code is touched.
Reply userRegister(ServerContext& ctx, ApiRequest& r) {
    auto phone = decryptPhone(r.param("mpno"), ctx.secrets);
    if (!phone.value) return phone.refusal;
    auto password = decryptPassword(r.param("password"), ctx.secrets);
    if (!password.value) return password.refusal;
    const std::string name = r.param("name");
    const std::string gender = r.param("gender");
    if (name.empty()) return Reply::fail(kCodeBadValue, "昵称不能为空");
    // gbLength counts a Chinese character as two and a letter as one: seven characters and two
    // letters make 16 and fit, a third letter makes 17.
    if (gbLength(name) > 16) return Reply::fail(kCodeBadValue, "昵称最多8个汉字或16个字母");
    if (gender != "1" && gender != "2") return Reply::fail(kCodeBadValue, "请选择性别");
    if (ctx.world.userByPhone(*phone.value)) return Reply::fail(kCodeAccountExists, "该手机号已注册，请直接登录");
    const std::string code = r.param("checkcode");
    if (code.empty()) return Reply::fail(kCodeMissingParameter, "请输入验证码");
    // Sign-up has no purpose of its own and takes a login code, type 4.
    const CodeCheck check = ctx.world.checkCode(*phone.value, {kCodeTypeLogin}, code, true);
    if (check != CodeCheck::Ok) return refusalOf(check);
    auto user = ctx.world.createUser(*phone.value, hashPassword(*password.value, ctx.world.passwordRounds()), name, gender, 1);
    // The number was free above, but createUser can still refuse it; the client then gets the same
    // answer as for a taken number.
    if (!user) return Reply::fail(kCodeAccountExists, "该手机号已注册，请直接登录");
    return loggedIn(ctx, *user, "注册成功");
}

Reply passwordForget(ServerContext& ctx, ApiRequest& r) {
    auto phone = decryptPhone(r.param("mpno"), ctx.secrets);
    if (!phone.value) return phone.refusal;
    auto password = decryptPassword(r.param("password"), ctx.secrets);
    if (!password.value) return password.refusal;
    auto user = ctx.world.userByPhone(*phone.value);
    // The account is looked up before the verification is consumed, so an unknown number or a bad
    // password does not use it up.
    if (!user) return Reply::fail(kCodeNoAccount, "该手机号未注册");
    // The request names no code: it must follow a code that "/User/checkCode" accepted.
    if (!ctx.world.consumeVerifiedCode(*phone.value, kCodeTypePassword)) {
        return Reply::fail(kCodeWrongCheckCode, "请先验证手机号");
    }
    user->passwordHash = hashPassword(*password.value, ctx.world.passwordRounds());
    ctx.world.saveUser(*user);
    // No token is spared, unlike in passwordModify: this route needs no login, so there is no
    // current session to keep.
    ctx.world.revokeSessions(user->id);
    // The reset has succeeded; it goes through fail because the reply carries kCodePasswordReset
    // instead of the ok code.
    return Reply::fail(kCodePasswordReset, "密码已重置，请重新登录");
}

Reply passwordModify(ServerContext& ctx, ApiRequest& r) {
    auto password = decryptPassword(r.param("password"), ctx.secrets);
    if (!password.value) return password.refusal;
    const std::string code = r.param("code");
    if (code.empty()) return Reply::fail(kCodeMissingParameter, "请输入验证码");
    // A copy: the new hash reaches the world only through saveUser. Reading r.user without a test
    // relies on the route being registered with Access::User.
    User user = *r.user;
    // The code must belong to the account's own number, which is taken from the session's user and
    // not from the request.
    const CodeCheck check = ctx.world.checkCode(user.phone, {kCodeTypePassword}, code, true);
    if (check != CodeCheck::Ok) return refusalOf(check);
    user.passwordHash = hashPassword(*password.value, ctx.world.passwordRounds());
    ctx.world.saveUser(user);
    // The device that changed the password stays logged in; every other session ends.
    ctx.world.revokeSessions(user.id, r.token);
    return Reply::ok("修改成功");
}

Reply changePhoneNumber(ServerContext& ctx, ApiRequest& r) {
    auto phone = decryptPhone(r.param("new_phone"), ctx.secrets);
    if (!phone.value) return phone.refusal;
    const std::string code = r.param("code");
    if (code.empty()) return Reply::fail(kCodeMissingParameter, "请输入验证码");
    User user = *r.user;
    if (*phone.value == user.phone) return Reply::fail(kCodeBadValue, "新手机号与当前手机号相同");
    if (ctx.world.userByPhone(*phone.value)) return Reply::fail(kCodeAccountExists, "该手机号已被注册");
    // Checked against the new number, not the current one, so the user has to show that they
    // receive messages there.
    const CodeCheck check = ctx.world.checkCode(*phone.value, {kCodeTypePhoneChange}, code, true);
    if (check != CodeCheck::Ok) return refusalOf(check);
    user.phone = *phone.value;
    // saveUser can still refuse the number after the test above, and the sessions are then left as
    // they were.
    if (!ctx.world.saveUser(user)) return Reply::fail(kCodeAccountExists, "该手机号已被注册");
    // Ends the requesting session too, as the message asks the user to log in again.
    ctx.world.revokeSessions(user.id);
    return Reply::ok("更换成功，请重新登录");
}

}  // namespace

void registerAccountRoutes(ServerContext& ctx) {
    // The stored handlers refer to ctx, so it must outlive the router's use of them; the function
    // pointer is copied.
    auto route = [&ctx](const char* path, Access access, Reply (*handler)(ServerContext&, ApiRequest&)) {
        ctx.router.add(path, access, [&ctx, handler](ApiRequest& r) { return handler(ctx, r); });
    };
    route("/User/sendCode", Access::OptionalUser, sendCode);
    route("/User/checkCode", Access::OptionalUser, checkCode);
    route("/User/generateUploadCheckCode", Access::OptionalUser, generateUploadCheckCode);
    route("/User/userLogin", Access::Signed, userLogin);
    route("/User/userLoginWithCode", Access::Signed, userLoginWithCode);
    route("/User/v4UserRegister", Access::Signed, userRegister);
    route("/User/passwordForget", Access::Signed, passwordForget);
    // These two handlers read r.user without testing it, so they must stay on Access::User.
    route("/User/passwordModify", Access::User, passwordModify);
    route("/User/changePhoneNumber", Access::User, changePhoneNumber);
}

}  // namespace simserver
