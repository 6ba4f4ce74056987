/*
 * Simulates the outside apps that payments and shares are handed to. handOver records a payment,
 * sends the app to the background if the target is installed, and then plays a preset outcome
 * after a delay or opens a window whose buttons choose one. Both ways meet in outsidePlay, which
 * settles the hand-over once, tells the provider over HTTP if an address is set, and then runs the
 * caller's callback. A share is recorded and may send the app away, but reports nothing back. One
 * shared OutsideAppsState holds it all, and script commands work on it through the OutsideApps
 * functions.
 */
#include "platform/services/outside/OutsideApps.h"

#include <array>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/RecentRecord.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLConnection.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/system/ServiceJournal.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"

namespace platform {

namespace {

// A hand-over is shared by the record and the outcome playing for it, so one dropped from the
// record (the newest are kept, RecentRecord.h) still plays to its end.
using HandoverRef = std::shared_ptr<PayHandover>;

struct OutsideAppsState : NSObject {
    // Both arrays are indexed by the numeric value of OutsideApp, so each enumerator needs an
    // entry here.
    std::array<bool, 4> installed{true, true, true, true};
    std::array<bool, 4> supportsApi{true, true, true, true};
    std::vector<ShareHandover> shares;
    // Counts every share made, while the list above keeps only the newest, so waiting for a count
    // still works once old entries have been dropped.
    std::size_t sharesMade = 0;
    // Empty means the window asks for the outcome; a value is played without asking, after delay
    // seconds.
    std::optional<PayOutcome> outcome;
    double delay = 0;
    // The provider's base address. While it is empty, no outcome is posted and no amount is looked
    // up.
    std::string address;
    std::vector<HandoverRef> handovers;
    std::size_t handoversMade = 0;
    std::vector<std::string> notices;
    // The window and the hand-over it asks about.
    std::shared_ptr<UIWindow> window;
    // Kept so that an amount arriving after the window opened can still be shown.
    std::shared_ptr<UILabel> windowAmount;
    HandoverRef asking;
    // chooseInWindow moves this out before closing the window; outsideCloseWindow does not clear
    // it.
    OutsideApps::Return askingReturn;
};

std::shared_ptr<OutsideAppsState> outsideAppsState() { return Singleton<OutsideAppsState>::shared(); }

const char* channelTitle(const std::string& channel) {
    if (channel == "weixin") return "微信支付";
    if (channel == "alipay") return "支付宝";
    if (channel == "ezhifu") return "翼支付";
    // An unknown channel gets a general title, so its window still opens.
    return "支付";
}

// The user is back: the SDK's own return, then the app becomes active if it had left.
void outsideComeBack(const HandoverRef& h, PayOutcome outcome, const OutsideApps::Return& comeBack) {
    // The callback runs while the app may still be in the background, so the payment result is
    // delivered before the app becomes active.
    if (comeBack) comeBack(outcome);
    if (!h->leftApp) return;
    auto app = UIApplication::sharedApplication();
    // Something else may have brought the app forward during the payment, so only an app still in
    // the background enters the foreground.
    if (app && app->applicationState() == UIApplicationStateBackground) app->enterForeground();
}

// Tells the provider, then comes back once the post has ended.
void outsideTellProvider(const HandoverRef& handover, PayOutcome outcome, OutsideApps::Return comeBack) {
    auto state = outsideAppsState();
    const PayHandover& h = *handover;
    // Noted before the address is looked at, so notices() lists the outcome even when nothing is
    // posted.
    appendToRecentRecord(state->notices, h.channel + " " + h.reference + " " + payOutcomeName(outcome));
    ServiceJournal::shared()->record("outside", "notify", h.channel + " " + payOutcomeName(outcome));
    std::string address = state->address;
    // With nobody to tell, the user comes back within this same call instead of after a reply.
    if (address.empty()) {
        outsideComeBack(handover, outcome, comeBack);
        return;
    }
    // Lets the address be given with or without a trailing slash.
    if (address.back() != '/') address += '/';
    auto url = NSURL::URLWithString(address + "provider/notify");
    if (!url) {
        logProblem("outside: the provider address is not a URL");
        // A bad address still brings the user back; otherwise the caller would wait for a result
        // that never comes.
        outsideComeBack(handover, outcome, comeBack);
        return;
    }
    auto request = NSMutableURLRequest::requestWithURL(url);
    request->setHTTPMethod("POST");
    request->setValueForHTTPHeaderField(std::string("application/json"), "Content-Type");
    const Json body = {{"channel", h.channel}, {"reference", h.reference}, {"outcome", payOutcomeName(outcome)}};
    request->setHTTPBody(NSData::fromString(body.dump()));
    // Reply and error are both ignored, since the user comes back whether or not the post
    // succeeded. The block captures copies because this function has returned by the time it runs.
    NSURLConnection::sendAsynchronousRequest(request, nullptr,
                                             [handover, outcome, comeBack](const NSHTTPURLResponsePtr&,
                                                                           const std::optional<NSData>&, const NSErrorPtr&) {
                                                 outsideComeBack(handover, outcome, comeBack);
                                             });
}

void outsidePlay(const HandoverRef& handover, PayOutcome outcome, OutsideApps::Return comeBack) {
    // A hand-over is settled once. A later outcome for it is dropped without posting anything or
    // calling comeBack.
    if (!handover || handover->outcome) return;
    // Set before the check for None, so an unanswered payment also counts as settled and is listed
    // as "none" instead of "pending".
    handover->outcome = outcome;
    // No answer: the user stays in the outside app until brought back.
    if (outcome == PayOutcome::None) return;
    outsideTellProvider(handover, outcome, std::move(comeBack));
}

void outsideCloseWindow() {
    auto state = outsideAppsState();
    // The window is hidden before the reference to it is dropped, so it leaves the screen even if
    // something else still holds it.
    if (state->window) state->window->setHidden(true);
    state->window.reset();
    state->windowAmount.reset();
    state->asking.reset();
}

// The amount of a hand-over whose data names none: asked of the provider by reference.
void outsideLookUpAmount(const HandoverRef& handover) {
    auto state = outsideAppsState();
    // Without an address or a reference there is nothing to ask, and the window keeps its text for
    // an unknown amount.
    if (state->address.empty() || handover->reference.empty()) return;
    std::string address = state->address;
    if (address.back() != '/') address += '/';
    auto url = NSURL::URLWithString(address + "provider/order?reference=" + handover->reference);
    if (!url) return;
    NSURLConnection::sendAsynchronousRequest(
        NSURLRequest::requestWithURL(url), nullptr,
        [handover](const NSHTTPURLResponsePtr& response, const std::optional<NSData>& data, const NSErrorPtr&) {
            // A failed request or a status other than 200 leaves the amount empty.
            if (!data || !response || response->statusCode() != 200) return;
            const auto json = parseJson(*data);
            if (!json || !json->is_object() || !(*json)["amount"].is_string()) return;
            // The record shares this object, so handovers() shows the amount as well, even if the
            // window has closed by now.
            handover->amount = (*json)["amount"].get<std::string>();
            auto now = outsideAppsState();
            // By the time of the reply the window may be gone or may ask about another payment.
            // Comparing the hand-over keeps this amount from appearing under the wrong order.
            if (now->windowAmount && now->asking == handover) now->windowAmount->setText("￥" + handover->amount);
        });
}

void outsideAsk(const HandoverRef& handover, OutsideApps::Return comeBack) {
    auto state = outsideAppsState();
    // One window is open at a time, so a former one goes before its places in the state are filled
    // again.
    outsideCloseWindow();
    const PayHandover& h = *handover;
    const CGRect bounds = UIScreen::mainScreen()->bounds();
    auto window = alloc<UIWindow>();
    window->initWithFrame(bounds);
    // Above the alert level, so that an alert of the app does not cover the choices.
    window->setWindowLevel(UIWindowLevelAlert + 10);
    window->setBackgroundColor(UIColor::whiteColor());
    window->setAccessibilityIdentifier("outside.window");

    auto title = alloc<UILabel>();
    title->initWithFrame(CGRectMake(20, 80, bounds.size.width - 40, 30));
    title->setText(std::string(channelTitle(h.channel)) + "（模拟）");
    title->setFont(UIFont::boldSystemFontOfSize(20));
    title->setTextAlignment(NSTextAlignmentCenter);
    window->addSubview(title);
    auto amount = alloc<UILabel>();
    amount->initWithFrame(CGRectMake(20, 130, bounds.size.width - 40, 40));
    amount->setText(h.amount.empty() ? std::string("金额待确认") : "￥" + h.amount);
    amount->setFont(UIFont::boldSystemFontOfSize(30));
    amount->setTextAlignment(NSTextAlignmentCenter);
    window->addSubview(amount);
    auto reference = alloc<UILabel>();
    reference->initWithFrame(CGRectMake(20, 180, bounds.size.width - 40, 20));
    reference->setText("订单号 " + (h.reference.empty() ? std::string("-") : h.reference));
    reference->setFont(UIFont::systemFontOfSize(12));
    reference->setTextColor(UIColor::grayColor());
    reference->setTextAlignment(NSTextAlignmentCenter);
    window->addSubview(reference);

    const struct {
        PayOutcome outcome;
        const char* title;
    } choices[] = {{PayOutcome::Paid, "模拟：付款成功"},
                   {PayOutcome::Cancelled, "模拟：取消付款"},
                   {PayOutcome::Failed, "模拟：付款失败"},
                   {PayOutcome::None, "模拟：不返回"}};
    // The four buttons start at 240, 300, 360 and 420; each is 44 high, which leaves gaps of 16.
    CGFloat y = 240;
    for (const auto& choice : choices) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->initWithFrame(CGRectMake(30, y, bounds.size.width - 60, 44));
        button->setTitle(choice.title, UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setBackgroundColor(choice.outcome == PayOutcome::Paid ? UIColor::colorWithRed(0.1, 0.6, 0.3, 1)
                                                                      : UIColor::colorWithWhite(0.45, 1));
        // Copied because the tap comes long after the loop variable and the local array are gone.
        const PayOutcome outcome = choice.outcome;
        // A tap takes the same path as a direct call of chooseInWindow, so both settle the payment
        // alike.
        button->addAction([outcome](const std::shared_ptr<UIControl>&, const UIEventRef&) { OutsideApps::chooseInWindow(outcome); },
                          UIControlEventTouchUpInside);
        window->addSubview(button);
        y += 60;
    }
    // The state is filled before the window shows, since a tap finds its hand-over and callback
    // there and the amount's reply finds its label there.
    state->window = window;
    state->windowAmount = amount;
    state->asking = handover;
    state->askingReturn = std::move(comeBack);
    window->setHidden(false);
    if (h.amount.empty()) outsideLookUpAmount(handover);
}

// ---- Script hooks ----

DriverCommandResult outsideHookInstalled(const std::vector<std::string>& args) {
    if (args.size() != 2 || (args[1] != "yes" && args[1] != "no")) {
        return DriverCommandResult::failed("outside.installed expects APP yes|no");
    }
    auto app = outsideAppNamed(args[0]);
    if (!app) {
        return DriverCommandResult::failed("outside.installed: no outside app " + args[0] + " (chat, payapp, wallet, microblog)");
    }
    OutsideApps::setInstalled(*app, args[1] == "yes");
    return DriverCommandResult::done(args[0] + " " + args[1]);
}

DriverCommandResult outsideHookOutcome(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return DriverCommandResult::failed("pay.outcome expects an outcome and a delay");
    double delay = 0;
    if (args.size() == 2) {
        char* end = nullptr;
        delay = std::strtod(args[1].c_str(), &end);
        // The first test refuses text without a number and the second refuses a rest, so "2s"
        // fails. Writing the range as a negation also refuses "nan", which strtod accepts and
        // which compares false with everything.
        if (end == args[1].c_str() || *end != '\0' || !(delay >= 0)) return DriverCommandResult::failed("pay.outcome: bad delay");
    }
    // "ask" is no outcome name but the lack of a preset, so it is handled before the lookup.
    if (args[0] == "ask") {
        OutsideApps::setPayOutcome(std::nullopt);
        return DriverCommandResult::done("ask");
    }
    auto outcome = payOutcomeNamed(args[0]);
    if (!outcome) return DriverCommandResult::failed("pay.outcome: paid, cancelled, failed, none or ask");
    OutsideApps::setPayOutcome(outcome, delay);
    return DriverCommandResult::done(args[0]);
}

// With a count, not yet until that many hand-overs have left the app: a script brings the app
// back only once it has really gone.
// A hook's first argument as a count of records: an error when it is none, "not yet" while
// fewer than it were made, nullopt to go on.
std::optional<DriverCommandResult> outsideWaitForCount(const char* hook, const std::string& text, std::size_t made) {
    char* end = nullptr;
    const unsigned long long count = std::strtoull(text.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value, so "-1" would become a huge count that is
    // never reached; it is refused by its first character.
    if (end == text.c_str() || *end != '\0' || text[0] == '-') {
        return DriverCommandResult::failed(std::string(hook) + " expects a count first");
    }
    // With 2 made and "3" asked for, the text reads "2 of 3 so far" after the hook's name.
    if (made < count) {
        return DriverCommandResult::notYet(std::string(hook) + ": " + std::to_string(made) + " of " + text + " so far");
    }
    return std::nullopt;
}

DriverCommandResult outsideHookHandovers(const std::vector<std::string>& args) {
    const auto handovers = OutsideApps::handovers();
    if (args.size() > 1) return DriverCommandResult::failed("pay.handovers expects a count of hand-overs");
    if (!args.empty()) {
        // Compares with the running total and not with the size of the list, which stops growing
        // once old entries are dropped.
        if (auto stop = outsideWaitForCount("pay.handovers", args[0], OutsideApps::handoversMade())) return *stop;
    }
    std::string out;
    for (const PayHandover& h : handovers) {
        if (!out.empty()) out += "\n";
        // An empty reference or amount is written as "-", so the line keeps its four fields, as in
        // "alipay - 12.00 pending".
        out += h.channel + " " + (h.reference.empty() ? "-" : h.reference) + " " + (h.amount.empty() ? "-" : h.amount) +
               " " + (h.outcome ? payOutcomeName(*h.outcome) : "pending");
    }
    return DriverCommandResult::done(out.empty() ? "none" : out);
}

DriverCommandResult outsideHookShares(const std::vector<std::string>& args) {
    const auto shares = OutsideApps::shares();
    if (!args.empty()) {
        if (auto stop = outsideWaitForCount("outside.shares", args[0], OutsideApps::sharesMade())) return *stop;
    }
    std::string out;
    for (const ShareHandover& s : shares) {
        if (!out.empty()) out += "\n";
        out += s.channel + " " + s.request + " " + (s.leftApp ? "left" : "stayed");
    }
    // Arguments after the count are checks on the newest share only; older ones are listed but not
    // searched.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& line = shares.empty() ? std::string() : shares.back().request;
        const bool negated = !args[i].empty() && args[i][0] == '!';
        const std::string text = negated ? args[i].substr(1) : args[i];
        // Fails when "found" equals "negated": a plain text that is missing (false, false) or a
        // "!" text that is present (true, true).
        if ((line.find(text) != std::string::npos) == negated) {
            return DriverCommandResult::failed("outside.shares: the latest request " + std::string(negated ? "holds" : "lacks") +
                                               " \"" + text + "\": " + (out.empty() ? "none" : out));
        }
    }
    return DriverCommandResult::done(out.empty() ? "none" : out);
}

// The constant exists for its initializer, which registers the boot hook during static
// initialization; the value itself is not read.
[[maybe_unused]] const bool kOutsideAppsDriverHooks = registerBootHook("OutsideApps.driverHooks", 0, [] {
    registerDriverCommand("outside.installed", "outside.installed chat|payapp|wallet|microblog yes|no", outsideHookInstalled);
    registerDriverCommand("outside.shares", "outside.shares [COUNT [TEXT|!TEXT...]]", outsideHookShares);
    registerDriverCommand("pay.outcome", "pay.outcome paid|cancelled|failed|none|ask [DELAY]", outsideHookOutcome);
    registerDriverCommand("pay.handovers", "pay.handovers [COUNT]", outsideHookHandovers);
});

}  // namespace

const char* outsideAppName(OutsideApp app) {
    switch (app) {
        case OutsideApp::Chat: return "chat";
        case OutsideApp::PayApp: return "payapp";
        case OutsideApp::Wallet: return "wallet";
        case OutsideApp::Microblog: return "microblog";
    }
    // The switch handles the named values; this return covers a number cast to the enum that
    // matches none of them.
    return "";
}

std::optional<OutsideApp> outsideAppNamed(const std::string& name) {
    // Compares with the names from outsideAppName, so both directions agree. A new app has to join
    // this list too, or it cannot be found by name.
    for (OutsideApp app : {OutsideApp::Chat, OutsideApp::PayApp, OutsideApp::Wallet, OutsideApp::Microblog}) {
        if (name == outsideAppName(app)) return app;
    }
    return std::nullopt;
}

const char* payOutcomeName(PayOutcome outcome) {
    switch (outcome) {
        case PayOutcome::Paid: return "paid";
        case PayOutcome::Cancelled: return "cancelled";
        case PayOutcome::Failed: return "failed";
        case PayOutcome::None: return "none";
    }
    return "";
}

std::optional<PayOutcome> payOutcomeNamed(const std::string& name) {
    // The same reverse lookup as for the apps, with the same need to extend the list for a new
    // outcome.
    for (PayOutcome o : {PayOutcome::Paid, PayOutcome::Cancelled, PayOutcome::Failed, PayOutcome::None}) {
        if (name == payOutcomeName(o)) return o;
    }
    return std::nullopt;
}

bool OutsideApps::isInstalled(OutsideApp app) { return outsideAppsState()->installed[static_cast<std::size_t>(app)]; }

void OutsideApps::setInstalled(OutsideApp app, bool installed) {
    outsideAppsState()->installed[static_cast<std::size_t>(app)] = installed;
}

bool OutsideApps::supportsApi(OutsideApp app) { return outsideAppsState()->supportsApi[static_cast<std::size_t>(app)]; }

void OutsideApps::setSupportsApi(OutsideApp app, bool supported) {
    outsideAppsState()->supportsApi[static_cast<std::size_t>(app)] = supported;
}

void OutsideApps::setPayOutcome(std::optional<PayOutcome> outcome, double delaySeconds) {
    auto state = outsideAppsState();
    // Applies to later hand-overs. One already waiting for its delay keeps the outcome it was made
    // with, and an open window stays open.
    state->outcome = outcome;
    // A negative delay becomes 0, and so does NaN, because it does not compare greater than 0.
    state->delay = delaySeconds > 0 ? delaySeconds : 0;
}

std::optional<PayOutcome> OutsideApps::presetOutcome() { return outsideAppsState()->outcome; }

void OutsideApps::setServiceAddress(const std::string& address) { outsideAppsState()->address = address; }

std::string OutsideApps::serviceAddress() { return outsideAppsState()->address; }

void OutsideApps::handOver(PayHandover handover, OutsideApp app, Return comeBack) {
    auto state = outsideAppsState();
    // These two fields are decided here, whatever the caller put in them: an app that is not
    // installed cannot be left for, and a new hand-over starts as pending.
    handover.leftApp = isInstalled(app);
    handover.outcome.reset();
    ServiceJournal::shared()->record("outside", "handover", handover.channel + " " + handover.reference);
    auto made = std::make_shared<PayHandover>(std::move(handover));
    // The record and the outcome still to come share one object, so settling it later shows in the
    // record.
    appendToRecentRecord(state->handovers, made);
    ++state->handoversMade;
    if (made->leftApp) {
        auto application = UIApplication::sharedApplication();
        // The app may already be in the background, and then it must not enter it a second time.
        if (application && application->applicationState() != UIApplicationStateBackground) application->enterBackground();
    }
    if (!state->outcome) {
        outsideAsk(made, std::move(comeBack));
        return;
    }
    // Copied now, so a preset changed during the delay does not alter this payment.
    const PayOutcome outcome = *state->outcome;
    // Even a delay of 0 goes through the main queue, so comeBack does not run before handOver
    // returns. A delay of 1.5 seconds becomes 1500000000 nanoseconds.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(state->delay * NSEC_PER_SEC)),
                   dispatch_get_main_queue(),
                   [made, outcome, comeBack = std::move(comeBack)] { outsidePlay(made, outcome, comeBack); });
}

void OutsideApps::shareHandOver(ShareHandover handover, OutsideApp app) {
    // A share needs the app installed and its API supported, while a payment asks only whether the
    // app is installed.
    handover.leftApp = isInstalled(app) && supportsApi(app);
    ServiceJournal::shared()->record("outside", "share", handover.channel);
    // Read before the hand-over is moved into the record, since its fields should not be relied on
    // afterwards.
    const bool leftApp = handover.leftApp;
    auto state = outsideAppsState();
    appendToRecentRecord(state->shares, std::move(handover));
    ++state->sharesMade;
    if (!leftApp) return;
    auto application = UIApplication::sharedApplication();
    if (application && application->applicationState() != UIApplicationStateBackground) application->enterBackground();
}

std::vector<ShareHandover> OutsideApps::shares() { return outsideAppsState()->shares; }

std::size_t OutsideApps::sharesMade() { return outsideAppsState()->sharesMade; }

std::vector<PayHandover> OutsideApps::handovers() {
    std::vector<PayHandover> out;
    // Copies the values, so a caller cannot change the record and its list does not follow later
    // outcomes.
    for (const auto& h : outsideAppsState()->handovers) out.push_back(*h);
    return out;
}

std::size_t OutsideApps::handoversMade() { return outsideAppsState()->handoversMade; }

std::vector<std::string> OutsideApps::notices() { return outsideAppsState()->notices; }

std::shared_ptr<UIWindow> OutsideApps::window() { return outsideAppsState()->window; }

bool OutsideApps::chooseInWindow(PayOutcome outcome) {
    auto state = outsideAppsState();
    // False tells the caller that no window was open and nothing was chosen.
    if (!state->window) return false;
    // Hand-over and callback are taken out first, because closing the window clears the one and
    // the next question overwrites the other.
    HandoverRef asked = state->asking;
    Return comeBack = std::move(state->askingReturn);
    // Closed before the outcome plays: comeBack can run within outsidePlay and start another
    // payment, whose new window would be removed by closing afterwards.
    outsideCloseWindow();
    outsidePlay(asked, outcome, std::move(comeBack));
    return true;
}

}  // namespace platform
