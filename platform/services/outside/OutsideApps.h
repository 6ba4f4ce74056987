#pragma once
// The outside apps the SDK stand-ins hand the user over to (the chat app, the payment app, the
// wallet app, the micro-blog app), and what such a hand-over does, played here so tests and
// scripts can follow it.
//
// Installed flags: one per outside app (all installed unless a test or script says otherwise);
// the SDKs read them (WXApi::isWXAppInstalled, WeiboSDK::isWeiboAppInstalled, the payment and
// wallet apps' own check). API-support flags likewise (all supported unless set otherwise):
// whether the installed app takes this SDK's requests (WXApi::isWXAppSupportApi).
//
// A payment hand-over (the SDKs' pay calls): it is recorded (channel, the order data, the
// server's reference found in it, the amount when the data has one) and written to the
// service journal. With the outside app installed the app leaves: it resigns active and enters
// the background. Then the outcome plays:
//   - preset (setPayOutcome): after the preset delay on the clock, paid, cancelled and failed
//     are told to the provider (below), then the user comes back; "none" leaves the app in the
//     background until the test or script brings it back (UIApplication's enterForeground, the
//     script step `foreground`, or the hook `outside.return URL`).
//   - not preset: a full-screen window of the stand-in (the channel, the amount, one button per
//     outcome) waits for a tap, so a person can pay by hand.
// Telling the provider: with a service address (setServiceAddress; the app delegate points it
// at the simulator's API host) the stand-in posts {"channel", "reference", "outcome"} as JSON
// to "<address>provider/notify" and comes back when that post has ended, whatever its answer;
// without an address the notice is only recorded.
// Coming back is the SDK's own: the chat app's callback URL through the application's open-URL
// path, the wallet's "ezfkelo" URL likewise, the payment app's callback block; then, when the
// app had left, it enters the foreground (did-become-active).
//
// A share hand-over (the share requests of the chat app's and the micro-blog's SDKs): the SDK
// describes the request in one line; it is recorded and written to the service journal, and
// with the outside app installed and supporting the API the app leaves (resigns active, enters the background). No
// outcome plays: the test or script answers as the outside app would, with the hook
// `outside.return URL` (the SDK's callback URL), which also brings the app to the front.
//
// Script hooks: "outside.installed APP yes|no" (APP: chat, payapp, wallet, microblog),
// "pay.outcome paid|cancelled|failed|none|ask [DELAY]" ("ask": the window again),
// "pay.handovers" (one line per hand-over: channel, reference, amount), "outside.shares
// [COUNT [TEXT...]]" (one line per share request: channel, the request, "left" or "stayed";
// with a count, "not yet" until that many were made; each TEXT must appear in the latest
// request's line, a TEXT starting with "!" must not). Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSURL;
class UIWindow;

namespace platform {

enum class OutsideApp { Chat, PayApp, Wallet, Microblog };
enum class PayOutcome { Paid, Cancelled, Failed, None };

// "chat", "payapp", "wallet", "microblog"; and back (nullopt for another name).
const char* outsideAppName(OutsideApp app);
std::optional<OutsideApp> outsideAppNamed(const std::string& name);
const char* payOutcomeName(PayOutcome outcome);
std::optional<PayOutcome> payOutcomeNamed(const std::string& name);

struct PayHandover {
    std::string channel;    // "weixin", "alipay", "ezhifu"
    std::string orderData;  // what the app handed over
    std::string reference;  // the server's reference in it (empty when none was found)
    std::string amount;     // "10.50" when the data names one
    bool leftApp = false;   // the outside app was installed, so the app went to the background
    std::optional<PayOutcome> outcome;  // once played
};

struct ShareHandover {
    std::string channel;   // "wechat", "weibo"
    std::string request;   // the SDK's one-line description of what it handed over
    bool leftApp = false;  // the outside app was installed, so the app went to the background
};

class OutsideApps {
public:
    // How the user comes back from one hand-over: the SDK's own return for the outcome.
    using Return = std::function<void(PayOutcome outcome)>;

    static bool isInstalled(OutsideApp app);
    static void setInstalled(OutsideApp app, bool installed);
    static bool supportsApi(OutsideApp app);
    static void setSupportsApi(OutsideApp app, bool supported);

    // The outcome of the next hand-overs (kept until changed); nullopt: ask with the window.
    static void setPayOutcome(std::optional<PayOutcome> outcome, double delaySeconds = 0);
    static std::optional<PayOutcome> presetOutcome();

    // Where the provider's notices go (an address ending in "/" or not); empty: recorded only.
    static void setServiceAddress(const std::string& address);
    static std::string serviceAddress();

    // Used by the SDK stand-ins: records the hand-over and plays it (see the top).
    static void handOver(PayHandover handover, OutsideApp app, Return comeBack);

    // Used by the SDK stand-ins' share requests: records it and leaves when the app is
    // installed and supports the API.
    static void shareHandOver(ShareHandover handover, OutsideApp app);
    // The newest share requests (kRecentRecordKept of RecentRecord.h), oldest first; and how
    // many were ever made.
    static std::vector<ShareHandover> shares();
    static std::size_t sharesMade();

    // The newest pay hand-overs likewise, and how many were ever made.
    static std::vector<PayHandover> handovers();
    static std::size_t handoversMade();
    // The newest notices told to the provider (or recorded without an address), likewise:
    // "channel reference outcome".
    static std::vector<std::string> notices();
    // The stand-in's window while it asks, else nullptr.
    static std::shared_ptr<UIWindow> window();
    // Plays an outcome as the window's button of that outcome does; false when nothing asks.
    static bool chooseInWindow(PayOutcome outcome);
};

}  // namespace platform
