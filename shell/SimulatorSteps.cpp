/*
 * Adds the "sim" commands, with which scripts steer the simulation server and check what it and
 * the app have done. A boot hook registers them; a handler typically checks its arguments, sends a
 * blocking request through simStepCall and turns the reply into done, failed or notYet. The last
 * stands for a state that may still come about, while failed means bad arguments or a call that
 * went wrong. The server's address comes from controlBase, which gives none outside the
 * "simulator" environment, so server calls fail there. The SMS carrier uses the same call but is
 * installed on its own.
 */
#include "shell/SimulatorSteps.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/api/KLServerConfig.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSHTTPURLResponse.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/foundation/text/PercentEncoding.h"
#include "platform/host/DriverHooks.h"
#include "platform/services/messageui/MFMessageComposeViewController.h"

namespace {

using platform::DriverCommandResult;
using Arguments = std::vector<std::string>;

// Arguments go into query strings, where an unescaped "&" or "+" in a path or phone number would
// change what the server reads.
std::string simulatorStepsEscape(const std::string& text) { return platform::percentEscapedQueryValue(text); }

// One call of the control interface; the reply object, or an error text in `error`. A call
// on the main thread that waits for the server, which answers at once.
std::optional<Json> simStepCall(const std::string& path, const std::optional<Json>& body, std::string& error) {
    // Looked up on each call and not at registration, so the commands exist in every environment
    // and explain themselves with this error where they cannot work.
    auto base = SimulatorSteps::controlBase();
    if (!base) {
        error = "sim steps need the \"simulator\" environment (com.kelorusomi.Env)";
        return std::nullopt;
    }
    auto url = NSURL::URLWithString(*base + path);
    if (!url) {
        error = "no URL for " + *base + path;
        return std::nullopt;
    }
    // The request gives up after 10 seconds, before the 15 second wait below runs out, so a silent
    // server is normally reported with the request's own error text.
    auto request = NSMutableURLRequest::requestWithURL(url, NSURLRequestCachePolicy::UseProtocolCachePolicy, 10);
    // Without a body the request stays a GET.
    if (body) {
        request->setHTTPMethod("POST");
        request->setValueForHTTPHeaderField("application/json", "Content-Type");
        request->setHTTPBody(NSData::fromString(body->dump()));
    }
    // What the transfer thread hands over in one piece. The body is empty when the transfer
    // failed, and the error then says why.
    struct Answer {
        NSHTTPURLResponsePtr response;
        std::optional<NSData> body;
        NSErrorPtr error;
    };
    // The transfer thread answers; the main thread waits for it (the control interface
    // answers at once, and the request's own time-out bounds the wait).
    auto answered = std::make_shared<std::promise<Answer>>();
    // The callback holds its own reference to the promise. After a time-out this function returns
    // while the load may still finish, and a promise living on the stack would be gone by then.
    auto load = platform::startNetworkLoad(
        platform::prepareRequestForLoading(*request),
        std::make_shared<platform::CollectingLoadClient>(
            [answered](NSHTTPURLResponsePtr response, std::optional<NSData> data, NSErrorPtr failure) {
                answered->set_value(Answer{std::move(response), std::move(data), std::move(failure)});
            }));
    auto future = answered->get_future();
    if (future.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
        load->cancel();
        error = "the simulation server at " + *base + " does not answer";
        return std::nullopt;
    }
    Answer answer = future.get();
    // Only a missing body counts as no answer. A reply with an HTTP error status is still read
    // below, so the server's own message reaches the script.
    if (!answer.body) {
        error = "the simulation server at " + *base + " does not answer (" +
                (answer.error ? answer.error->localizedDescription() : std::string("no reply")) + ")";
        return std::nullopt;
    }
    const long status = answer.response ? answer.response->statusCode() : 0;
    // Parsing without exceptions turns bad text into a discarded value, which is no object either,
    // so one check covers broken JSON as well as a bare list or number.
    Json reply = Json::parse(answer.body->string(), nullptr, false);
    if (!reply.is_object()) {
        error = "the simulation server answered no JSON (HTTP " + std::to_string(status) + ")";
        return std::nullopt;
    }
    // A reply without a code counts as -1 and so as a refusal. With code 214 and a message the
    // error quotes the message; with no message it reads "code 214".
    if (reply.value("code", -1) != 0) {
        error = "the simulation server refused: " + reply.value("message", std::string("code ") + reply.value("code", Json()).dump());
        return std::nullopt;
    }
    return reply;
}

// Done only means that the handler may go on; callers look at the error alone and return early
// when it is set. Arguments beyond the count are let through, so a handler with an upper limit
// checks that itself.
DriverCommandResult simStepNeeds(const Arguments& args, std::size_t count, const char* usage) {
    if (args.size() < count) return DriverCommandResult::failed(std::string("usage: sim ") + usage);
    return DriverCommandResult::done();
}

// A call whose reply only needs to be a success.
DriverCommandResult simStepPlainCall(const std::string& path, const Json& body, const std::string& said) {
    std::string error;
    // A body is passed every time, so these calls are POSTs even when it is an empty object, as
    // for "sim reset".
    if (!simStepCall(path, body, error)) return DriverCommandResult::failed(error);
    return DriverCommandResult::done(said);
}

DriverCommandResult simStepCode(const Arguments& args) {
    if (auto usage = simStepNeeds(args, 1, "code PHONE [TYPE]"); usage.error) return usage;
    std::string error;
    auto reply = simStepCall("/__sim/outbox?phone=" + simulatorStepsEscape(args[0]), std::nullopt, error);
    if (!reply) return DriverCommandResult::failed(error);
    for (const auto& message : reply->value("messages", Json::array())) {
        // The first message that fits is taken, in the order the server lists them. With TYPE 2,
        // messages of other types are passed over, and one that carries no type counts as type 0.
        if (args.size() > 1 && std::to_string(message.value("type", 0)) != args[1]) continue;
        return DriverCommandResult::done(message.value("code", ""));
    }
    return DriverCommandResult::notYet("no check code has gone to " + args[0] + " yet");
}

// Serves both "sim push" and "sim notify", which differ only in the kind sent along: "message" or
// "notification".
DriverCommandResult simStepPush(const Arguments& args, const char* kind) {
    if (auto usage = simStepNeeds(args, 2, "push PHONE PAYLOAD (notify PHONE PAYLOAD)"); usage.error) return usage;
    // Parsed here so that a malformed payload fails at once and no request is made, and so that it
    // is sent as a nested object and not as a text.
    Json payload = Json::parse(args[1], nullptr, false);
    if (!payload.is_object()) return DriverCommandResult::failed("the payload must be a JSON object: " + args[1]);
    std::string error;
    auto reply = simStepCall("/__sim/push", Json{{"phone", args[0]}, {"kind", kind}, {"payload", payload}}, error);
    if (!reply) return DriverCommandResult::failed(error);
    // Without a device the step is reported as not yet done; a repeated attempt sends the whole
    // push request again.
    const int devices = reply->value("devices", 0);
    // The app may still be registering its device.
    if (devices == 0) return DriverCommandResult::notYet(args[0] + " has no device registered for pushes");
    return DriverCommandResult::done("pushed to " + std::to_string(devices) + " device(s)");
}

// Looks through the server's request log for a path. Take "seen PATH 0 C950 2" and replies 0, 214,
// 0 to that user: the first 0 makes one match, 214 is noted for the message, and the second 0
// makes two and ends the step with "0".
DriverCommandResult simStepSeen(const Arguments& args) {
    if (auto usage = simStepNeeds(args, 1, "seen PATH [CODE [USER_CID [COUNT]]]"); usage.error) return usage;
    long wanted = 1;
    if (args.size() > 3) {
        char* end = nullptr;
        // strtol stops at the first character it cannot use, so "2x" leaves end at the "x" and is
        // refused. An empty text leaves end at its terminator as a good number does, hence the
        // separate test. The other number arguments are checked the same way.
        wanted = std::strtol(args[3].c_str(), &end, 10);
        if (args[3].empty() || *end || wanted < 1) return DriverCommandResult::failed("sim seen expects a count of at least 1, not " + args[3]);
    }
    std::string error;
    auto reply = simStepCall("/__sim/requests?path=" + simulatorStepsEscape(args[0]), std::nullopt, error);
    if (!reply) return DriverCommandResult::failed(error);
    std::string codes;
    long matched = 0;
    for (const auto& r : reply->value("requests", Json::array())) {
        // Requests of other users are skipped before the code is looked at, so they never appear
        // among the "otherwise" codes. An empty USER_CID turns this filter off, which allows a
        // COUNT without naming a user.
        if (args.size() > 2 && !args[2].empty() && r.value("cid", "") != args[2]) continue;
        const std::string code = std::to_string(r.value("code", -1));
        // Without a CODE argument any answered request for the path counts as a match.
        if (args.size() < 2 || code == args[1]) {
            if (++matched == wanted) return DriverCommandResult::done(code);
            continue;
        }
        codes += (codes.empty() ? "" : ", ") + code;
    }
    // Tells a script how far the wait has come. With one match of two and a stray 214 it reads:
    // the server has answered only 1 of 2 PATH with 0 for C950 (otherwise with 214).
    return DriverCommandResult::notYet("the server has " + (matched > 0 ? "answered only " + std::to_string(matched) + " of " + std::to_string(wanted) + " " : std::string("not answered ")) +
                                       args[0] + (args.size() > 1 ? " with " + args[1] : "") + (args.size() > 2 ? " for " + args[2] : "") +
                                       (codes.empty() ? "" : " (otherwise with " + codes + ")"));
}

DriverCommandResult simStepLogin(const Arguments& args) {
    if (auto usage = simStepNeeds(args, 1, "login PHONE"); usage.error) return usage;
    std::string error;
    auto reply = simStepCall("/__sim/session", Json{{"phone", args[0]}}, error);
    if (!reply) return DriverCommandResult::failed(error);
    const std::string cid = reply->value("cid", "");
    // The session has to be stored before the sync, which loads the user that the session belongs
    // to.
    KLAuth::saveSession(cid, reply->value("token", ""));
    // As after a login, the current user is fetched from the server.
    KLUser::currentUser()->sync();
    // Returns without waiting for the user's record; "sim session in" is the step that waits for
    // it.
    return DriverCommandResult::done(cid);
}

// Without an argument this reports the state and succeeds either way. With "in" or "out" it
// becomes a wait that ends when the app has reached that state.
DriverCommandResult simStepSession(const Arguments& args) {
    const bool in = KLAuth::isLoggedIn();
    const std::string cid = KLAuth::userCid().value_or("");
    const std::string state = in ? "in " + cid : std::string("out");
    if (!args.empty() && args[0] != "in" && args[0] != "out") return DriverCommandResult::failed("usage: sim session [in|out]");
    if (!args.empty() && (args[0] == "in") != in) return DriverCommandResult::notYet("the app is logged " + state);
    // Screens and pushes count the user as logged in once the user's record is loaded, which
    // follows the session by a request.
    if (!args.empty() && in && KLUser::currentUser()->valueForProperty("cid").stringValue() != cid) {
        return DriverCommandResult::notYet("the app is logged in as " + cid + " but has not loaded the user yet");
    }
    return DriverCommandResult::done(state);
}

// Waits until the server has queued N pushes in all (to any user): scripts of apps side by
// side wait for each other with it.
DriverCommandResult simStepPushCount(const Arguments& args) {
    if (auto usage = simStepNeeds(args, 1, "pushcount N"); usage.error) return usage;
    char* end = nullptr;
    const long long wanted = std::strtoll(args[0].c_str(), &end, 10);
    // Zero is allowed and holds as soon as the server answers.
    if (args[0].empty() || *end || wanted < 0) return DriverCommandResult::failed("sim pushcount expects a count, not " + args[0]);
    std::string error;
    auto reply = simStepCall("/__sim/status", std::nullopt, error);
    if (!reply) return DriverCommandResult::failed(error);
    const long long last = reply->value("last_push", 0LL);
    // The count is a lower bound: with 3 wanted and 5 queued the step is done and answers "5". A
    // script that is late therefore does not wait for a number already passed.
    if (last < wanted) return DriverCommandResult::notYet("the server has queued " + std::to_string(last) + " push(es), not " + args[0]);
    return DriverCommandResult::done(std::to_string(last));
}

// The simulated phone's carrier: a message the SMS composer sent reaches the server, as an
// upstream SMS would reach the operator.
void simStepsCarry(const platform::messageui::ComposedMessage& message) {
    // Outside the simulator the message is dropped quietly here; otherwise each recipient would
    // add a warning to the log.
    if (!SimulatorSteps::controlBase()) return;
    // One call for each recipient, so that a failed delivery is logged and the remaining
    // recipients still get theirs.
    for (const auto& to : message.recipients) {
        std::string error;
        if (!simStepCall("/__sim/carrier", Json{{"to", to}, {"text", message.body}}, error)) {
            platform::log::warn("the simulated carrier did not deliver the message: {}", error);
        }
    }
}

// KEY=VALUE arguments; nullopt (and the bad one in `bad`) when one has no "=".
std::optional<std::vector<std::pair<std::string, std::string>>> simStepPairs(const Arguments& args, std::size_t from,
                                                                             std::string& bad) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = from; i < args.size(); ++i) {
        // Splits at the first "=", so a value may contain more of them: "voice_url=a?b=c" gives
        // the key "voice_url" and the value "a?b=c". "=x" has no key and is refused, while "x=" is
        // a valid pair with an empty value.
        const auto eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            bad = args[i];
            return std::nullopt;
        }
        pairs.emplace_back(args[i].substr(0, eq), args[i].substr(eq + 1));
    }
    return pairs;
}

// A driver's state: verified=N (certification), account=N (2: abnormal), complaint=N|none (the
// complaint's state), licence=N (the licence flag), booking=Y|N (consent to booking rides).
DriverCommandResult simStepDriver(const Arguments& args) {
    const char* usage = "driver PHONE verified=N|account=N|complaint=N|none|licence=N|booking=Y|N ...";
    if (auto needs = simStepNeeds(args, 2, usage); needs.error) return needs;
    std::string bad;
    auto pairs = simStepPairs(args, 1, bad);
    if (!pairs) return DriverCommandResult::failed("sim driver expects KEY=VALUE, not " + bad);
    // All pairs are gathered into one body, so several settings change in one request, and a bad
    // pair returns before anything is sent.
    Json body = {{"phone", args[0]}};
    for (const auto& [key, value] : *pairs) {
        char* end = nullptr;
        // Tried on every value, though the result is used only by the keys that take a number;
        // isNumber keeps "3x" and an empty value out.
        const long number = std::strtol(value.c_str(), &end, 10);
        const bool isNumber = !value.empty() && *end == '\0';
        // The order of these tests matters. "complaint=none" has to be caught before the number
        // test, which would refuse it, and is sent as null; "complaint=2" passes that test and is
        // sent as an object with state 2. An unknown key with a number reaches the usage text at
        // the end.
        if (key == "complaint" && value == "none") body["complaint"] = nullptr;
        else if (key == "booking" && (value == "Y" || value == "N")) body["driver_booking_ride_enabled"] = value;
        else if (!isNumber) return DriverCommandResult::failed("sim driver: " + key + " expects a number, not " + value);
        else if (key == "verified") body["allVerified"] = number;
        else if (key == "account") body["account_status"] = number;
        else if (key == "licence") body["rep_driver_lic_enable"] = number;
        else if (key == "complaint") body["complaint"] = Json{{"state", number}};
        else return DriverCommandResult::failed(std::string("usage: sim ") + usage);
    }
    return simStepPlainCall("/__sim/driver", body, "");
}

// The id of the user's newest route once its stored fields match every KEY=VALUE (the names of
// "/Route/addRoute", "voice_url", "cancelled").
DriverCommandResult simStepRoute(const Arguments& args) {
    if (auto needs = simStepNeeds(args, 1, "route PHONE [KEY=VALUE...]"); needs.error) return needs;
    std::string bad;
    auto pairs = simStepPairs(args, 1, bad);
    if (!pairs) return DriverCommandResult::failed("sim route expects KEY=VALUE, not " + bad);
    std::string error;
    auto reply = simStepCall("/__sim/routes?phone=" + simulatorStepsEscape(args[0]), std::nullopt, error);
    if (!reply) return DriverCommandResult::failed(error);
    const Json routes = reply->value("routes", Json::array());
    if (routes.empty()) return DriverCommandResult::notYet(args[0] + " has published no route yet");
    // The last entry is taken as the newest, which relies on the server listing routes in the
    // order they were published.
    const Json& newest = routes.back();
    const Json fields = newest.value("fields", Json::object());
    for (const auto& [key, value] : *pairs) {
        // A field that is absent or not a text is compared as an empty text, so "voice_url=" is
        // met by a route without a voice_url.
        const std::string stored = fields.contains(key) && fields[key].is_string() ? fields[key].get<std::string>() : std::string();
        if (stored != value) {
            // A mismatch means not yet and not failure, because a stored field can still change
            // after the route is published. Only the first field that differs is named.
            return DriverCommandResult::notYet("the newest route of " + args[0] + " has " + key + "=\"" + stored + "\", not \"" + value + "\"");
        }
    }
    return DriverCommandResult::done(std::to_string(newest.value("id", 0LL)));
}

}  // namespace

std::optional<std::string> SimulatorSteps::controlBase() {
    if (KLServerConfig::Enviroment() != "simulator") return std::nullopt;
    // Paths are appended with their own leading slash, so trailing ones are cut: "host//" becomes
    // "host". A host of nothing but slashes ends up empty and counts as no address.
    std::string base = KLServerConfig::ApiHost();
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) return std::nullopt;
    return base;
}

void SimulatorSteps::installCarrier() { platform::messageui::setCarrier(simStepsCarry); }

// Opens the same call to code outside this file, with the same error texts and the same blocking
// wait.
std::optional<Json> SimulatorSteps::call(const std::string& path, const std::optional<Json>& body, std::string& error) {
    return simStepCall(path, body, error);
}

void SimulatorSteps::registerAll() {
    using platform::registerDriverCommand;
    registerDriverCommand("sim.code", "sim code PHONE [TYPE]", simStepCode);
    registerDriverCommand("sim.push", "sim push PHONE PAYLOAD", [](const Arguments& a) { return simStepPush(a, "message"); });
    registerDriverCommand("sim.notify", "sim notify PHONE PAYLOAD", [](const Arguments& a) { return simStepPush(a, "notification"); });
    registerDriverCommand("sim.seen", "sim seen PATH [CODE [USER_CID]]", simStepSeen);
    registerDriverCommand("sim.login", "sim login PHONE", simStepLogin);
    registerDriverCommand("sim.session", "sim session [in|out]", simStepSession);
    registerDriverCommand("sim.pushcount", "sim pushcount N", simStepPushCount);
    // Done says only that a sync was asked for; neither its reply nor a failure shows up in this
    // step.
    registerDriverCommand("sim.refresh", "sim refresh", [](const Arguments&) {
        KLUser::currentUser()->sync();
        return DriverCommandResult::done();
    });
    // Together with "sim marked" this lets scripts of several apps meet: one sets a named mark on
    // the server and the other waits for it.
    registerDriverCommand("sim.mark", "sim mark NAME", [](const Arguments& a) {
        if (auto usage = simStepNeeds(a, 1, "mark NAME"); usage.error) return usage;
        return simStepPlainCall("/__sim/mark", Json{{"name", a[0]}}, "");
    });
    registerDriverCommand("sim.marked", "sim marked NAME", [](const Arguments& a) {
        if (auto usage = simStepNeeds(a, 1, "marked NAME"); usage.error) return usage;
        std::string error;
        auto reply = simStepCall("/__sim/mark?name=" + simulatorStepsEscape(a[0]), std::nullopt, error);
        if (!reply) return DriverCommandResult::failed(error);
        // A mark nobody has set yet keeps the waiting script going, whereas a server that cannot
        // be reached ends it with a failure.
        if (reply->value("marked", 0) != 1) return DriverCommandResult::notYet("no one has set the mark " + a[0]);
        return DriverCommandResult::done();
    });
    registerDriverCommand("sim.revoke", "sim revoke PHONE", [](const Arguments& a) {
        if (auto usage = simStepNeeds(a, 1, "revoke PHONE"); usage.error) return usage;
        return simStepPlainCall("/__sim/revoke", Json{{"phone", a[0]}}, "");
    });
    registerDriverCommand("sim.clock", "sim clock SECONDS|follow|lead", [](const Arguments& a) {
        if (auto usage = simStepNeeds(a, 1, "clock SECONDS|follow|lead"); usage.error) return usage;
        // The two words are handled before the number is read, since strtod would refuse them.
        if (a[0] == "follow" || a[0] == "lead") {
            std::string error;
            auto status = simStepCall("/__sim/status", std::nullopt, error);
            if (!status) return DriverCommandResult::failed(error);
            const Json now = status->value("now", Json());
            if (!now.is_number()) return DriverCommandResult::failed("the simulation server gave no time");
            // Changes the app's clock only, and only when a virtual clock is installed; otherwise
            // the step is done without effect.
            if (a[0] == "follow") {
                // Another app moved the server's clock: this app's catches up (never goes back).
                if (platform::VirtualClock::isInstalled()) platform::VirtualClock::advanceTo(NSDate::dateWithTimeIntervalSince1970(now.get<double>()));
                return DriverCommandResult::done();
            }
            // This app's own waits moved its clock alone: the server's catches up (never goes back),
            // so what the server stamps now is as old as the app sees it.
            const double ahead = NSDate::date().timeIntervalSince1970() - now.get<double>();
            if (ahead <= 0) return DriverCommandResult::done();
            return simStepPlainCall("/__sim/clock", Json{{"advance", ahead}}, "");
        }
        char* end = nullptr;
        // Fractions such as "1.5" are accepted here, unlike in the steps that take a count.
        const double seconds = std::strtod(a[0].c_str(), &end);
        if (a[0].empty() || *end) return DriverCommandResult::failed("sim clock expects seconds, not " + a[0]);
        // The server moves first and the app follows only if the server agreed, so a refused call
        // does not pull the two clocks apart. An amount of zero or less still goes to the server
        // but leaves the app's clock as it is.
        auto moved = simStepPlainCall("/__sim/clock", Json{{"advance", seconds}}, "");
        // The app's clock comes along, so waiting times and deadlines agree on both sides.
        if (!moved.error && seconds > 0 && platform::VirtualClock::isInstalled()) platform::VirtualClock::advance(seconds);
        return moved;
    });
    registerDriverCommand("sim.hotpatch", "sim hotpatch NUMBER [SCRIPT]", [](const Arguments& a) {
        if (a.empty() || a.size() > 2) return DriverCommandResult::failed("usage: sim hotpatch NUMBER [SCRIPT]");
        char* end = nullptr;
        const long number = std::strtol(a[0].c_str(), &end, 10);
        if (a[0].empty() || *end) return DriverCommandResult::failed("sim hotpatch expects a bundle number, not " + a[0]);
        Json body = {{"number", number}};
        // Left out when not given, so the server can tell a missing script from an empty one.
        if (a.size() == 2) body["script"] = a[1];
        return simStepPlainCall("/__sim/hotpatch", body, "");
    });
    registerDriverCommand("sim.version", "sim version LATEST MIN [DESCRIPTION]", [](const Arguments& a) {
        // The upper limit makes a description come as a single argument; further words are refused
        // with the usage text and not dropped.
        if (a.size() < 2 || a.size() > 3) return DriverCommandResult::failed("usage: sim version LATEST MIN [DESCRIPTION]");
        Json body = {{"version", a[0]}, {"minversion", a[1]}};
        if (a.size() == 3) body["description"] = a[2];
        return simStepPlainCall("/__sim/version", body, "");
    });
    registerDriverCommand("sim.feedback", "sim feedback PHONE TEXT", [](const Arguments& a) {
        if (a.size() != 2) return DriverCommandResult::failed("usage: sim feedback PHONE TEXT");
        return simStepPlainCall("/__sim/feedback", Json{{"phone", a[0]}, {"response", a[1]}}, "");
    });
    registerDriverCommand("sim.reset", "sim reset", [](const Arguments&) { return simStepPlainCall("/__sim/reset", Json::object(), ""); });
    registerDriverCommand("sim.scenario", "sim scenario FILE", [](const Arguments& a) {
        if (auto usage = simStepNeeds(a, 1, "scenario FILE"); usage.error) return usage;
        // The server may run in another folder: a relative path is taken from the app's own.
        std::error_code ec;
        // When the absolute path cannot be worked out, the path is sent as it was typed.
        const auto file = std::filesystem::absolute(a[0], ec);
        return simStepPlainCall("/__sim/scenario", Json{{"file", ec ? a[0] : file.string()}}, "");
    });
    registerDriverCommand("sim.user", "sim user PHONE PASSWORD [NAME]", [](const Arguments& a) {
        if (auto usage = simStepNeeds(a, 2, "user PHONE PASSWORD [NAME]"); usage.error) return usage;
        Json user = {{"phone", a[0]}, {"password", a[1]}};
        if (a.size() > 2) user["name"] = a[2];
        return simStepPlainCall("/__sim/user", user, "");
    });
    registerDriverCommand("sim.driver", "sim driver PHONE KEY=VALUE...", simStepDriver);
    registerDriverCommand("sim.route", "sim route PHONE [KEY=VALUE...]", simStepRoute);
    registerDriverCommand("sim.sms", "sim sms PHONE TEXT", [](const Arguments& a) {
        if (auto usage = simStepNeeds(a, 2, "sms PHONE TEXT"); usage.error) return usage;
        return simStepPlainCall("/__sim/sms", Json{{"phone", a[0]}, {"text", a[1]}}, "");
    });
    registerDriverCommand("sim.grab", "sim grab PHONE RIDE", [](const Arguments& a) {
        if (auto usage = simStepNeeds(a, 2, "grab PHONE RIDE"); usage.error) return usage;
        char* end = nullptr;
        const long long ride = std::strtoll(a[1].c_str(), &end, 10);
        if (a[1].empty() || *end) return DriverCommandResult::failed("sim grab expects a ride id, not " + a[1]);
        // The ride goes to the server as a number, and the step answers with the id as the script
        // wrote it.
        return simStepPlainCall("/__sim/grab", Json{{"phone", a[0]}, {"ride", ride}}, a[1]);
    });
    // The booking operation (pushes included) and a driver's route publication, on the server:
    // the JSON object names landmarks ("from", "to") and seconds ahead ("in"); the new id.
    struct MadeBySim {
        const char* step;
        const char* path;
        const char* key;
    };
    // Both steps share one handler and differ in the path and in the reply field that holds the
    // new id: "sim book" posts to "/__sim/book" and reads "ride", "sim publish" reads "route".
    for (const MadeBySim made : {MadeBySim{"book", "/__sim/book", "ride"}, MadeBySim{"publish", "/__sim/publish", "route"}}) {
        // Kept as strings that the handler captures by value, because it runs long after this loop
        // and its variables are gone.
        const std::string name = made.step;
        const std::string path = made.path;
        const std::string key = made.key;
        registerDriverCommand("sim." + name, "sim " + name + " PHONE {...}", [name, path, key](const Arguments& a) {
            if (a.size() != 2) return DriverCommandResult::failed("usage: sim " + name + " PHONE {...}");
            Json body = Json::parse(a[1], nullptr, false);
            if (!body.is_object()) return DriverCommandResult::failed("sim " + name + ": the fields must be a JSON object");
            // Set after parsing, so the PHONE argument wins over a "phone" inside the JSON object.
            body["phone"] = a[0];
            std::string error;
            auto reply = simStepCall(path, body, error);
            if (!reply) return DriverCommandResult::failed(error);
            const Json id = reply->value(key, Json());
            // The id is the whole answer of the step, so a successful reply without a whole number
            // in that field still fails.
            if (!id.is_number_integer()) return DriverCommandResult::failed("sim " + name + ": no id in the reply");
            return DriverCommandResult::done(std::to_string(id.get<std::int64_t>()));
        });
    }
    registerDriverCommand("sim.position", "sim position PHONE LANDMARK", [](const Arguments& a) {
        if (auto usage = simStepNeeds(a, 2, "position PHONE LANDMARK"); usage.error) return usage;
        return simStepPlainCall("/__sim/position", Json{{"phone", a[0]}, {"landmark", a[1]}}, a[1]);
    });
}

namespace {

// Initialising this constant is what registers the boot hook; the commands follow when the hook
// runs. Nothing reads the value, hence the attribute.
[[maybe_unused]] const bool simulatorStepsHooked = platform::registerBootHook("SimulatorSteps", 0, [] { SimulatorSteps::registerAll(); });

}  // namespace
