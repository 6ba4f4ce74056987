/*
 * Shows a web page inside a scroll view, from the request to the drawn pixels. A navigation asks
 * the delegate, becomes the pending load, and ends on a later main-queue turn either as a laid-out
 * document with a history entry or as a built-in error page with a retry link. Blocks queued for a
 * load carry its generation number, so what arrives after a stop or a newer load is dropped. The
 * page's scripts run before the first layout; later tree changes, images and style sheets are
 * gathered and lead to one new layout a turn. Process-wide tables hold scripted answers for
 * addresses and the counts of running loads that the driver's busy check reads.
 */
#include "platform/services/web/UIWebView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSURLSession.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/device/WebViewUserAgent.h"
#include "platform/services/web/WebReference.h"
#include "platform/services/webimage/MediaLoader.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(UIWebView) {
    cls.property("scalesPageToFit", &Self::scalesPageToFit, &Self::setScalesPageToFit);
    cls.readonly("loading", &Self::isLoading);
    cls.readonly("canGoBack", &Self::canGoBack);
    cls.readonly("canGoForward", &Self::canGoForward);
}

namespace {

// Images and style sheets kept by a view before the cache starts again.
constexpr std::size_t kWebViewCachedResources = 300;
constexpr const char* kWebErrorTitle = "无法打开网页";
constexpr const char* kWebErrorRetry = "重新加载";

// Scripted answers keyed by a full address, or by a prefix written with a closing '*'. The mutex
// guards the map, so take it for reads as well as writes.
struct WebPageScriptTable : NSObject {
    std::mutex mutex;
    std::map<std::string, platform::ScriptedWebPage> pages;
};

// Loads over the network that have not ended: pages, their images and style sheets (a
// scripted page that never answers is not one), and those of them that go out on the real
// network rather than to a scripted transport.
struct WebNetworkLoads : NSObject {
    // Atomic because the counters are raised, lowered and polled with no lock. They must end where
    // they began: a load that is raised and not lowered leaves the busy check true for good.
    std::atomic<int> count{0};
    std::atomic<int> onNetwork{0};
};

// An image or style sheet goes out over the network (http and https only) until it lands.
void webResourceStarted() {
    // Pair this with one webResourceLanded for the same resource, whether it arrives, fails or is
    // given up.
    auto loads = platform::Singleton<WebNetworkLoads>::shared();
    loads->count++;
    loads->onNetwork++;
}

void webResourceLanded() {
    auto loads = platform::Singleton<WebNetworkLoads>::shared();
    loads->count--;
    loads->onNetwork--;
}

// An exact address wins over patterns; among patterns the longest prefix wins. For the address
// "abcd" both "ab*" (length 2) and "abc*" (length 3) fit, and the second is kept. The page is
// returned as a copy, so the caller can use it after the lock is released.
std::optional<platform::ScriptedWebPage> scriptedPageFor(const std::string& address) {
    auto table = platform::Singleton<WebPageScriptTable>::shared();
    std::lock_guard lock(table->mutex);
    if (auto it = table->pages.find(address); it != table->pages.end()) return it->second;
    std::optional<platform::ScriptedWebPage> best;
    std::size_t bestLength = 0;
    for (const auto& [pattern, page] : table->pages) {
        if (pattern.empty() || pattern.back() != '*') continue;
        const std::string prefix = pattern.substr(0, pattern.size() - 1);
        // The comparison must be >= and not >, because bestLength starts at 0: a lone "*" has an
        // empty prefix of length 0 and still has to count as a match.
        if (address.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
            best = page;
            bestLength = prefix.size();
        }
    }
    return best;
}

// URL schemes are case-insensitive, so callers compare the lowered form. A missing URL or scheme
// gives an empty string, which matches none of the schemes that start knows.
std::string webLowerScheme(const NSURLPtr& url) {
    auto scheme = url ? url->scheme() : std::nullopt;
    return scheme ? NSString::lowercaseString(*scheme) : std::string();
}

// Used for log lines, so that query values do not end up there. Without '?' or '#' the search
// gives npos and substr keeps the whole address.
std::string webWithoutQuery(const std::string& address) { return address.substr(0, address.find_first_of("?#")); }

// One pass over the input, so the ampersand of an entity written here is not escaped again, as
// would happen if the characters were replaced one kind after another.
std::string webEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The platform's own page for a load that failed: the host only, since the address may carry
// the user's signature.
std::string webErrorPageHTML(const std::string& reason, const std::string& address) {
    // An address that does not parse, or has no host, leaves the address line of the page empty.
    auto url = NSURL::URLWithString(address);
    const std::string host = url && url->host() ? *url->host() : std::string();
    // The reason and the host come from outside and are escaped; the titles are constants. The
    // target of the retry link is not followed: while an error page is shown, tapAt and clickLink
    // turn a hit on a link into retryFailedLoad.
    return std::string(R"(<!DOCTYPE html><html><head><title>)") + kWebErrorTitle + R"(</title><style>
body { margin: 0; padding: 96px 32px 32px; background: #f7f7f7; color: #333; text-align: center; }
h1 { font-size: 20px; margin: 0 0 12px; }
p { font-size: 15px; color: #888; margin: 0 0 8px; }
p.address { font-size: 12px; color: #aaa; margin-bottom: 32px; }
a { display: inline-block; padding: 10px 32px; border: 1px solid #ccc; border-radius: 20px; background: #fff;
    color: #333; font-size: 15px; text-decoration: none; }
</style></head><body><h1>)" + kWebErrorTitle + "</h1><p>" + webEscape(reason) + R"(</p><p class="address">)" +
           webEscape(host) + R"(</p><a href="#retry">)" + kWebErrorRetry + "</a></body></html>";
}

// Quotes and the slash count as separators because HTML parsers also accept an attribute that
// directly follows a closing quote or a slash.
bool webIsAttributeSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '"' || c == '\'' || c == '/'; }

// ASCII letters only, independent of the locale; bytes of multi-byte characters pass through
// unchanged.
char webLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether markup may hold a script element or an inline handler (an attribute "on...="):
// pages with neither are laid out as they came. A loose look, each byte once: what it takes
// for a handler costs no more than a context the page does not use.
bool webMayHaveScripts(const std::string& html) {
    // The bound keeps the reads of html[at + 1] and html[at + 2] inside the string; markup shorter
    // than three bytes has no match.
    for (std::size_t at = 0; at + 2 < html.size(); ++at) {
        if (html[at] == '<') {
            // The tag name is compared without regard to case. More than 7 bytes must remain: the
            // bracket, the six letters, and at least one byte after them.
            if (html.size() - at > 7 && NSString::lowercaseString(html.substr(at + 1, 6)) == "script") return true;
            continue;
        }
        if (!webIsAttributeSpace(html[at]) || webLower(html[at + 1]) != 'o' || webLower(html[at + 2]) != 'n') continue;
        // Walks over the rest of the attribute name. In " onclick =" the space is at 0, end starts
        // at 3, the letters take it to 8, the blank to 9, and the '=' found there makes it a
        // handler.
        std::size_t end = at + 3;
        while (end < html.size() && webLower(html[end]) >= 'a' && webLower(html[end]) <= 'z') ++end;
        // The bare word "on" has no event name after it and is not a handler.
        if (end == at + 3) continue;
        while (end < html.size() && (html[end] == ' ' || html[end] == '\t' || html[end] == '\n' || html[end] == '\r')) ++end;
        if (end < html.size() && html[end] == '=') return true;
        at = end - 1;
    }
    return false;
}

// Searches for a part of the header value, so a type followed by a charset still matches. No
// response or no Content-Type counts as not HTML.
bool webIsHTML(const NSHTTPURLResponsePtr& response) {
    const std::string type = NSString::lowercaseString(response ? response->valueForHTTPHeaderField("Content-Type").value_or("") : "");
    return type.find("html") != std::string::npos;
}

// Walks the tree depth first and lets a later find overwrite an earlier one, so the last visible
// web view in subview order wins. A hidden or nearly transparent view hides its whole subtree from
// the search.
void collectWebViews(const UIViewRef& view, std::shared_ptr<UIWebView>& found) {
    if (!view || view->isHidden() || view->alpha() < 0.01) return;
    if (auto web = std::dynamic_pointer_cast<UIWebView>(view)) found = web;
    for (const auto& sub : view->subviews()) collectWebViews(sub, found);
}

platform::DriverCommandResult webHookClick(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("web.click expects the text or href of a link");
    auto web = platform::topmostWebView();
    if (!web) return platform::DriverCommandResult::failed("web.click: no web view is shown");
    // While a load runs, the links on hand still belong to the page being left, so the command
    // answers "not yet" instead of failing.
    if (web->isLoading()) return platform::DriverCommandResult::notYet("web.click: the page is still loading");
    if (!web->clickLink(args[0])) {
        std::string known;
        // A failed click lists the links the page does have, so a wrong text or href can be
        // corrected from the message alone.
        for (const auto& link : web->links()) known += "\n  " + link.text + " -> " + link.href;
        return platform::DriverCommandResult::failed("web.click: the page has no link \"" + args[0] + "\"; its links:" +
                                                     (known.empty() ? std::string(" none") : known));
    }
    return platform::DriverCommandResult::done();
}

platform::DriverCommandResult webHookGo(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("web.go expects a URL");
    auto web = platform::topmostWebView();
    if (!web) return platform::DriverCommandResult::failed("web.go: no web view is shown");
    // The argument is resolved against the current page, so a relative reference works too. The
    // command is done once the navigation has been asked for; it does not wait for the page.
    web->navigateFromPage(args[0]);
    return platform::DriverCommandResult::done();
}

// The constant exists for its initializer, which registers the hook during static initialization.
// The busy check gets two questions: whether a load is running at all, and whether one of them is
// on the real network.
[[maybe_unused]] const bool kWebViewDriverHooks = platform::registerBootHook("UIWebView.driverHooks", 0, [] {
    platform::registerDriverCommand("web.click", "web.click TEXT|HREF", webHookClick);
    platform::registerDriverCommand("web.go", "web.go URL", webHookGo);
    platform::registerBusyCheck(
        "web", [] { return platform::Singleton<WebNetworkLoads>::shared()->count.load() > 0; },
        [] { return platform::Singleton<WebNetworkLoads>::shared()->onNetwork.load() > 0; });
});

// The visible part of the page: a view the size of the scroll view's bounds, kept over them,
// that draws what of the page lies there.
class WebPageView : public UIView {
public:
    // Weak, since the web view owns the scroll view that holds this view; a strong pointer back
    // would close a cycle and keep all of them alive.
    std::weak_ptr<UIWebView> web;
    void drawRect(const CGRect&) override {
        auto owner = web.lock();
        auto context = UIGraphicsGetCurrentContext();
        // The frame is in page coordinates, because placePage moves it with the scroll offset.
        // Passing it on tells the document which part of the page to draw.
        if (owner && context) owner->drawPage(context->cairo(), frame());
    }
};

// A text or link of the page, as a reader of the screen finds it.
class WebTextElement : public UIView {};

// The scroll view tells its web view of every offset change.
class WebScrollView : public UIScrollView {
public:
    std::weak_ptr<UIWebView> web;

protected:
    // Without this the page view would stay at the old offset and slide out of sight as the
    // content scrolls.
    void contentOffsetChanged() override {
        if (auto owner = web.lock()) owner->pageScrolled();
    }
};

// WebPageView is left off this list because its drawRect paints the page.
[[maybe_unused]] const bool kWebViewNonDrawing = [] {
    UIView::registerNonDrawingClass(typeid(UIWebView));
    UIView::registerNonDrawingClass(typeid(WebTextElement));
    UIView::registerNonDrawingClass(typeid(WebScrollView));
    return true;
}();

}  // namespace

// One navigation from start until it completes, fails or is stopped. It passes through up to two
// stages: the document's own load, then the loads of its external scripts, during which the
// arrived page is parked here and the view still counts as loading.
struct UIWebView::PendingLoad {
    NSURLRequestPtr request;
    UIWebViewNavigationType type = UIWebViewNavigationTypeOther;
    UIWebViewNavigationType historyKind = UIWebViewNavigationTypeOther;  // how the history takes it
    long historyTarget = -1;  // the entry a back/forward load lands on
    std::shared_ptr<platform::URLLoad> load;
    // These two flags note which global counters this load has raised, so uncount lowers just
    // those and a second call changes nothing.
    bool counted = false;
    bool onNetwork = false;
    // The page has arrived; its scripts' texts are still loading.
    std::unique_ptr<platform::WebPageScript> script;
    std::string arrivedURL;
    std::string arrivedHTML;
    std::vector<std::shared_ptr<NSURLSessionDataTask>> scriptLoads;
    // Script loads still out. The callback that brings it to zero completes the page, whatever the
    // order of arrival.
    std::size_t scriptsWaiting = 0;

    void cancelScriptLoads() {
        for (const auto& task : scriptLoads) {
            // The loader's result is stored without a check, so an entry may be null.
            if (task) task->cancel();
        }
        scriptLoads.clear();
    }

    // Leaves the loads under way (once).
    void uncount() {
        auto loads = platform::Singleton<WebNetworkLoads>::shared();
        if (counted) loads->count--;
        if (onNetwork) loads->onNetwork--;
        counted = onNetwork = false;
    }
};

// A cache entry for one address. Images fill the image field, style sheets the text field. A
// failed entry stays in the cache as well, so a new layout does not ask for the same broken
// address again.
struct UIWebView::Resource {
    enum class State { Loading, Loaded, Failed };
    State state = State::Loading;
    std::shared_ptr<CGImage> image;
    std::string text;
    // Held while the load runs so that the destructor can cancel it; dropped on landing.
    std::shared_ptr<NSURLSessionDataTask> task;
};

UIWebView::UIWebView() = default;

// Gives back what this view still holds in the global load counts. The callbacks of images and
// style sheets return early once the view is gone, without lowering the count, so it is lowered
// here for entries still loading. Script loads differ: their callback lowers the count before it
// looks for the view.
UIWebView::~UIWebView() {
    if (pending_ && pending_->load) pending_->load->cancel();
    if (pending_) {
        pending_->uncount();
        pending_->cancelScriptLoads();
    }
    for (auto* resources : {&images_, &stylesheets_}) {
        for (auto& [address, resource] : *resources) {
            if (resource.state != Resource::State::Loading) continue;
            if (resource.task) resource.task->cancel();
            webResourceLanded();
        }
    }
}

void UIWebView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    // Called for its side effect: it builds the scroll view and its layers.
    scrollView();
}

// Built on first use and returned as is afterwards. The scroll view holds two layers: the page
// view, which draws and takes taps, and above it the text layer, which carries the accessibility
// elements.
std::shared_ptr<UIScrollView> UIWebView::scrollView() {
    if (!scrollView_) {
        auto scroll = alloc<WebScrollView>();
        scroll->web = weakSelf<UIWebView>();
        scrollView_ = scroll;
        scrollView_->initWithFrame(bounds());
        scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(scrollView_);
        auto page = alloc<WebPageView>();
        page->web = weakSelf<UIWebView>();
        page->initWithFrame(bounds());
        page->setBackgroundColor(UIColor::clearColor());
        auto tap = alloc<UITapGestureRecognizer>();
        std::weak_ptr<UIWebView> weak = weakSelf<UIWebView>();
        std::weak_ptr<UIView> weakPage = page;
        // The action holds weak pointers because the view tree owns the recognizer and with it
        // this closure; strong ones would form a cycle.
        tap->addAction([weak, weakPage](const UIGestureRecognizerRef& recognizer) {
            auto me = weak.lock();
            auto view = weakPage.lock();
            if (me && view && recognizer) {
                const CGPoint at = recognizer->locationInView(view);
                // The tap is located in the page view, whose origin is the scroll offset; adding
                // the two gives page coordinates. Scrolled down by 500, a tap at y 40 is at 540 on
                // the page.
                me->tapAt(CGPointMake(view->frame().origin.x + at.x, view->frame().origin.y + at.y));
            }
        });
        page->addGestureRecognizer(tap);
        pageView_ = page;
        scrollView_->addSubview(pageView_);
        textLayer_ = alloc<UIView>();
        textLayer_->initWithFrame(CGRectZero);
        // The text layer lies above the page view; with interaction on, it would catch the taps
        // meant for the page below.
        textLayer_->setUserInteractionEnabled(false);
        scrollView_->addSubview(textLayer_);
    }
    return scrollView_;
}

// The load under way comes first, so a delegate that asks in the middle of a load sees the new
// request and not that of the page still shown.
NSURLRequestPtr UIWebView::request() const { return pending_ ? pending_->request : shownRequest_; }

void UIWebView::loadRequest(const NSURLRequestPtr& request) {
    // A target of -1 names no history entry: the page is appended as a new one when it completes.
    if (request) navigate(request, UIWebViewNavigationTypeOther, -1);
}

void UIWebView::loadHTMLStringBaseURL(const std::string& html, const NSURLPtr& baseURL) {
    auto url = baseURL ? baseURL : NSURL::URLWithString("about:blank");
    auto request = NSURLRequest::requestWithURL(url);
    auto me = self<UIWebView>();
    // Asks the delegate here instead of going through navigate, which has no parameter for ready
    // HTML. A delegate that gives no answer lets the load go on.
    if (auto d = delegate()) {
        if (!d->webViewShouldStartLoadWithRequestNavigationType(me, request, UIWebViewNavigationTypeOther).value_or(true)) return;
    }
    start(request, UIWebViewNavigationTypeOther, -1, html);
}

void UIWebView::reload() {
    // The shown request already carries the final address after a redirect, so a reload goes
    // straight there. Nothing happens before a first page has loaded.
    if (shownRequest_) navigate(shownRequest_, UIWebViewNavigationTypeReload, index_);
}

// index_ is not moved here. It moves in complete, when the page has arrived, so a refused, failed
// or stopped step back leaves the history as it was.
void UIWebView::goBack() {
    if (canGoBack()) {
        navigate(NSURLRequest::requestWithURL(NSURL::URLWithString(history_[index_ - 1])), UIWebViewNavigationTypeBackForward,
                 index_ - 1);
    }
}

void UIWebView::goForward() {
    if (canGoForward()) {
        navigate(NSURLRequest::requestWithURL(NSURL::URLWithString(history_[index_ + 1])), UIWebViewNavigationTypeBackForward,
                 index_ + 1);
    }
}

// Ends the load without telling the delegate. Raising the generation makes blocks already queued
// for this load drop out when their turn comes; cancelling alone would not recall them. The shown
// page and the history stay untouched.
void UIWebView::stopLoading() {
    if (!pending_) return;
    if (pending_->load) pending_->load->cancel();
    pending_->uncount();
    pending_->cancelScriptLoads();
    pending_.reset();
    ++generation_;
    loading_ = false;
}

// The delegate is asked before start touches anything, so a refusal leaves a load under way
// running. The type is what the delegate hears; historyKind, when given, is how the history takes
// the load, and the two differ when a script replaces its page.
void UIWebView::navigate(const NSURLRequestPtr& request, UIWebViewNavigationType type, long historyTarget,
                         std::optional<UIWebViewNavigationType> historyKind) {
    if (!request || !request->URL()) return;
    auto me = self<UIWebView>();
    if (auto d = delegate()) {
        // Only an explicit false refuses; a missing answer counts as yes.
        if (!d->webViewShouldStartLoadWithRequestNavigationType(me, request, type).value_or(true)) return;
    }
    start(request, type, historyTarget, std::nullopt, historyKind);
}

// Sends the load down one of several routes: ready HTML, a blank page, a scripted answer or the
// network. The outcome is queued on the main queue even when it is known at once, so the caller
// does not get a finish or failure callback from inside its own call.
void UIWebView::start(const NSURLRequestPtr& request, UIWebViewNavigationType type, long historyTarget,
                      std::optional<std::string> html, std::optional<UIWebViewNavigationType> historyKind) {
    stopLoading();
    // Raised here as well, since stopLoading leaves the number alone when nothing was pending.
    const std::uint64_t generation = ++generation_;
    auto pending = std::make_shared<PendingLoad>();
    pending->request = request;
    pending->type = type;
    pending->historyKind = historyKind.value_or(type);
    pending->historyTarget = historyTarget;
    pending_ = pending;
    loading_ = true;
    std::weak_ptr<UIWebView> weak = weakSelf<UIWebView>();
    const std::string address = request->URL()->absoluteString();
    const std::string scheme = webLowerScheme(request->URL());

    // The start is told on the next turn, before any end.
    dispatch_async(dispatch_get_main_queue(), [weak, generation] {
        auto me = weak.lock();
        // A load stopped or replaced before this turn reports neither a start nor an end.
        if (!me || me->generation_ != generation) return;
        if (auto d = me->delegate()) d->webViewDidStartLoad(me);
    });

    // Holds the view weakly: work queued for a view that has since gone is skipped and does not
    // prolong its life.
    auto later = [weak](std::function<void(UIWebView&)> work) {
        dispatch_async(dispatch_get_main_queue(), [weak, work = std::move(work)] {
            if (auto me = weak.lock()) work(*me);
        });
    };
    // Capturing by reference is fine because this closure is called inside start only; what goes
    // into the queue holds copies of the generation and the error.
    auto failWith = [&](long code) {
        auto error = platform::urlError(code, request->URL());
        later([generation, error](UIWebView& me) { me.fail(generation, error); });
    };
    if (html) {
        // Ready and scripted pages meet the same length limit as pages from the network.
        if (html->size() > platform::kWebPageMaximumLength) return failWith(NSURLErrorDataLengthExceedsMaximum);
        later([generation, address, page = std::move(*html)](UIWebView& me) { me.finish(generation, address, page, false, {}); });
        return;
    }
    if (scheme == "about") {
        // An about address gives an empty page, unless the HTML was passed in, which the branch
        // before has handled.
        later([generation, address](UIWebView& me) { me.finish(generation, address, "", false, {}); });
        return;
    }
    // Looked up before the scheme check, so an address with a scheme the network route rejects can
    // still be scripted.
    if (auto scripted = scriptedPageFor(address)) {
        switch (scripted->outcome) {
            case platform::ScriptedWebPage::Outcome::Load:
                if (scripted->html.size() > platform::kWebPageMaximumLength) return failWith(NSURLErrorDataLengthExceedsMaximum);
                later([generation, address, page = *scripted](UIWebView& me) {
                    // A scripted redirect arrives under its target address, and complete then
                    // treats it like a redirect made by a server.
                    me.finish(generation, page.redirectTo.empty() ? address : page.redirectTo, page.html, false, {});
                });
                break;
            case platform::ScriptedWebPage::Outcome::Fail: {
                auto error = scripted->error ? scripted->error
                                             : platform::urlError(NSURLErrorCannotConnectToHost, request->URL());
                later([generation, error](UIWebView& me) { me.fail(generation, error); });
                break;
            }
            // Nothing is queued: the view stays loading until it is stopped or another load
            // starts.
            case platform::ScriptedWebPage::Outcome::Never: break;
        }
        return;
    }
    if (scheme != "http" && scheme != "https") return failWith(NSURLErrorUnsupportedURL);

    // The changes go into a copy, so request() keeps returning the request as the caller made it.
    auto get = request->mutableCopy();
    get->setHTTPMethod("GET");
    get->setHTTPBody(std::nullopt);
    get->setRequestKind(platform::URLRequestKind::Media);
    get->setResponseLimits({platform::kWebPageMaximumLength, false});
    // A User-Agent set by the caller on the request is kept.
    if (!get->valueForHTTPHeaderField("User-Agent")) get->setValueForHTTPHeaderField(platform::webUserAgent(), "User-Agent");
    auto loads = platform::Singleton<WebNetworkLoads>::shared();
    loads->count++;
    pending->counted = true;
    auto client = std::make_shared<platform::CollectingLoadClient>(
        [weak, generation, address](NSHTTPURLResponsePtr response, std::optional<NSData> body, NSErrorPtr error) {
            dispatch_async(dispatch_get_main_queue(), [weak, generation, address, response, body, error] {
                auto me = weak.lock();
                // A stopped or replaced load has already left the counts in stopLoading, so its
                // late answer needs no more work.
                if (!me || me->generation_ != generation) return;
                if (me->pending_) me->pending_->uncount();
                if (!body || error) {
                    // An answer with neither body nor error is reported as a bad server response.
                    me->fail(generation, error ? error : platform::urlError(NSURLErrorBadServerResponse, nullptr));
                    return;
                }
                // After redirects the response names the address the page really came from; the
                // requested one stands in when it is missing.
                const std::string finalURL = response && response->URL() ? response->URL()->absoluteString() : address;
                const int status = response ? response->statusCode() : 200;
                // A server's own HTML error page is shown like other pages. A 404 with an HTML
                // body is displayed as sent, while a 404 with a JSON body is replaced by the
                // built-in error page with the status number in its text.
                const bool errorStatus = status >= 400 && !webIsHTML(response);
                me->finish(generation, finalURL, body->string(), errorStatus,
                           errorStatus ? "服务器返回错误 " + std::to_string(status) : std::string());
            });
        });
    pending->load = platform::startURLLoad(get, client);
    // Whether the load uses the real network or a scripted transport is known once the load object
    // exists, hence the second counter is raised after the first.
    if (pending->load && pending->load->isOnNetwork()) {
        loads->onNetwork++;
        pending->onNetwork = true;
    }
}

// Decides whether the page needs a script context. The quick scan of the markup comes first, since
// building a context costs more; if the context then finds neither scripts nor inline handlers, it
// is dropped and the page is laid out as it came.
void UIWebView::finish(std::uint64_t generation, const std::string& url, const std::string& html, bool errorStatus,
                       const std::string& statusText) {
    if (generation != generation_ || !pending_) return;
    std::unique_ptr<platform::WebPageScript> script;
    if (!errorStatus && webMayHaveScripts(html)) {
        script = std::make_unique<platform::WebPageScript>(html, url, scriptHost());
        if (script->sources().empty() && !script->hasInlineHandlers()) script.reset();
    }
    if (script && std::any_of(script->sources().begin(), script->sources().end(), [](const auto& s) { return !s.loaded; })) {
        // Parked in the pending load, not in script_, because the page on show keeps its own
        // context until the new one completes, and a stop must be able to discard the arrived
        // page.
        pending_->script = std::move(script);
        pending_->arrivedURL = url;
        pending_->arrivedHTML = html;
        if (loadPageScripts(generation)) return;
        script = std::move(pending_->script);
    }
    complete(url, html, errorStatus, statusText, std::move(script));
}

// The arrived page's scripts of its own host, through the media loader; the page completes when
// the last has landed (one that fails is left out).
bool UIWebView::loadPageScripts(std::uint64_t generation) {
    // Starts a load for each source that has no text yet. The callback finds its source by index,
    // so scripts may land in any order and still keep their place in the list. The result tells
    // whether loads remain to be waited for.
    auto& sources = pending_->script->sources();
    std::weak_ptr<UIWebView> weak = weakSelf<UIWebView>();
    for (std::size_t index = 0; index < sources.size(); ++index) {
        if (sources[index].loaded) continue;
        ++pending_->scriptsWaiting;
        webResourceStarted();
        const std::string address = sources[index].address;
        pending_->scriptLoads.push_back(platform::MediaLoader::load(
            address, platform::kWebPageMaximumScriptLength,
            [weak, generation, index, address](const std::optional<NSData>& data, const NSErrorPtr& error) {
                // Comes before the checks below, so the count goes down even when the page or the
                // view is gone by now.
                webResourceLanded();
                auto me = weak.lock();
                if (!me || me->generation_ != generation || !me->pending_ || !me->pending_->script) return;
                auto& pending = *me->pending_;
                auto& source = pending.script->sources()[index];
                if (!error && data) {
                    source.text = data->string();
                    source.loaded = true;
                } else {
                    // A script that did not load stays marked as not loaded but still counts as
                    // landed below, so one missing file does not hold up the page.
                    platform::log::info("web page: the script {} did not load ({}); it does not run",
                                        webWithoutQuery(address), error ? error->code() : 0);
                }
                if (--pending.scriptsWaiting > 0) return;
                pending.scriptLoads.clear();
                me->complete(pending.arrivedURL, pending.arrivedHTML, false, {}, std::move(pending.script));
            }));
    }
    return pending_->scriptsWaiting > 0;
}

// Turns an arrived page into the shown one. The steps depend on their order: scripts run before
// layout, layout before display, and the delegate hears last, when the document, the request and
// the history all describe the new page.
void UIWebView::complete(const std::string& url, const std::string& html, bool errorStatus, const std::string& statusText,
                         std::unique_ptr<platform::WebPageScript> script) {
    // Moved into a local that lives to the end of the method: when scripts were waited for, url
    // and html refer to strings inside this object. pending_ is empty from here on, so request()
    // answers from shownRequest_.
    auto pending = std::move(pending_);
    loading_ = false;
    pageURL_ = url;
    pageHTML_ = html;
    errorPage_.reset();
    failedRequest_.reset();
    // The page's scripts run before it is laid out: the first layout has what they changed.
    // The last page's context, and every timer it set, ends here.
    replacePageScript(std::move(script));
    if (script_) {
        script_->run();
        renderedHTML_ = script_->html();
        // Notes the tree version this layout is built from. Changes made while the scripts ran are
        // included, so the relayout they asked for finds nothing new and returns.
        renderedVersion_ = script_->version();
    }
    page_ = std::make_unique<platform::WebDocument>(script_ ? renderedHTML_ : pageHTML_, pageURL_, resources(), viewport());
    // Kept for layoutSubviews, which lays the page out again when the width differs from this.
    laidOutWidth_ = viewport().width;
    shownRequest_ = pending->request;
    if (url != pending->request->URL()->absoluteString()) {
        // After a redirect the shown request is a new one for the final address, so a reload does
        // not repeat the redirect.
        if (auto final = NSURL::URLWithString(url)) shownRequest_ = NSURLRequest::requestWithURL(final);
    }
    if (pending->historyKind == UIWebViewNavigationTypeBackForward && pending->historyTarget >= 0 &&
        pending->historyTarget < static_cast<long>(history_.size())) {
        index_ = pending->historyTarget;
        // The entry takes the address that was reached, which may differ from the stored one after
        // a redirect.
        history_[index_] = url;
    } else if (pending->historyKind == UIWebViewNavigationTypeReload && index_ >= 0) {
        history_[index_] = url;
    } else {
        // A new page drops the entries ahead of the current one. With A, B, C and index_ 1,
        // loading D cuts the list to A, B, then gives A, B, D with index_ 2. With index_ at -1 the
        // list is emptied first.
        history_.resize(static_cast<std::size_t>(index_ + 1));
        history_.push_back(url);
        index_ = static_cast<long>(history_.size()) - 1;
    }
    if (errorStatus) {
        // The history already has an entry for this address, so a retry is set up as a reload of
        // that entry and adds no second one.
        failedRequest_ = shownRequest_;
        failedKind_ = UIWebViewNavigationTypeReload;
        failedHistoryTarget_ = index_;
        showErrorPage(statusText, url);
    }
    if (scrollView_) scrollView_->setContentOffset(CGPointZero);
    showPage();
    auto me = self<UIWebView>();
    // An HTTP error status ends here too, as a finished load; didFail is for loads that brought no
    // page.
    if (auto d = delegate()) d->webViewDidFinishLoad(me);
}

// Ends a load that brought no page. The history and the page below are left alone; the error page
// merely covers them.
void UIWebView::fail(std::uint64_t generation, const NSErrorPtr& error) {
    if (generation != generation_ || !pending_) return;
    auto pending = std::move(pending_);
    loading_ = false;
    // A cancelled load shows no error page and leaves the current page in place, yet the delegate
    // still hears of it.
    if (!error || error->code() != NSURLErrorCancelled) {
        failedRequest_ = pending->request;
        // Kept so a retry lands where the failed load would have: a failed step back retried from
        // the error page still goes to its old entry.
        failedKind_ = pending->historyKind;
        failedHistoryTarget_ = pending->historyTarget;
        showErrorPage(error ? error->localizedDescription() : platform::urlErrorDescription(NSURLErrorUnknown, ""),
                      pending->request->URL()->absoluteString());
        if (scrollView_) scrollView_->setContentOffset(CGPointZero);
        showPage();
    }
    auto me = self<UIWebView>();
    if (auto d = delegate()) d->webViewDidFailLoadWithError(me, error);
}

// Prepares the document only; the caller has to follow with showPage. page_ is not cleared.
void UIWebView::showErrorPage(const std::string& reason, const std::string& address) {
    errorPage_ = std::make_unique<platform::WebDocument>(webErrorPageHTML(reason, address), address, resources(), viewport());
}

// The delegate hears a reload, while the history takes the load by its first kind and target. The
// local pointer keeps the request alive, since failedRequest_ may be reset or replaced along the
// way.
void UIWebView::retryFailedLoad() {
    auto request = failedRequest_;
    if (!request) return;
    auto me = self<UIWebView>();
    if (auto d = delegate()) {
        if (!d->webViewShouldStartLoadWithRequestNavigationType(me, request, UIWebViewNavigationTypeReload).value_or(true)) return;
    }
    start(request, UIWebViewNavigationTypeReload, failedHistoryTarget_, std::nullopt, failedKind_);
}

const platform::WebDocument* UIWebView::shownDocument() const { return errorPage_ ? errorPage_.get() : page_.get(); }

std::vector<platform::WebLink> UIWebView::links() const {
    const platform::WebDocument* shown = shownDocument();
    return shown ? shown->links() : std::vector<platform::WebLink>{};
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    return ensurePageScript().evaluate(script);
}

// The context of the page last loaded, made for a page without scripts when the app first
// evaluates something in it (an empty page before any has loaded).
platform::WebPageScript& UIWebView::ensurePageScript() {
    if (!script_) {
        replacePageScript(std::make_unique<platform::WebPageScript>(page_ ? pageHTML_ : std::string(),
                                                                    page_ ? pageURL_ : std::string("about:blank"), scriptHost()));
        // replacePageScript has set the version to 0; without this line the next check would take
        // the untouched tree for a changed one and build the page again. renderedHTML_ stays
        // empty, by which resourcesArrived knows to use the page's own HTML.
        renderedVersion_ = script_->version();
    }
    return *script_;
}

// Ends the old page's context together with what was noted for it. The new epoch makes a
// navigation the old page had queued drop out, so a page already left cannot navigate the next one
// away.
void UIWebView::replacePageScript(std::unique_ptr<platform::WebPageScript> script) {
    script_ = std::move(script);
    ++scriptEpoch_;
    pageNavigation_.reset();
    pageNavigationsDropped_ = false;
    renderedHTML_.clear();
    renderedVersion_ = 0;
}

// ---- What the page's scripts ask ----

void UIWebView::pageScriptNavigates(const std::string& address, bool replace) { askPageNavigation({address, replace, false}); }

void UIWebView::pageScriptReloads() { askPageNavigation({std::string(), false, true}); }

// One task a turn, whatever a script asks: it takes the last navigation asked.
void UIWebView::askPageNavigation(PageNavigation navigation) {
    if (pageNavigation_) {
        // The flag is cleared when the script context is replaced, so the message is logged at
        // most once for a page however often its scripts ask.
        if (!pageNavigationsDropped_) {
            pageNavigationsDropped_ = true;
            platform::log::info("web page {}: it asks more navigations than it can make; only the last of a turn is made",
                                webWithoutQuery(pageURL_));
        }
        pageNavigation_ = std::move(navigation);
        return;
    }
    pageNavigation_ = std::move(navigation);
    std::weak_ptr<UIWebView> weak = weakSelf<UIWebView>();
    dispatch_async(dispatch_get_main_queue(), [weak, epoch = scriptEpoch_] {
        auto me = weak.lock();
        if (!me || me->scriptEpoch_ != epoch) return;
        // The slot is emptied before the navigation starts, so a request made meanwhile counts as
        // new and queues its own turn.
        auto asked = std::exchange(me->pageNavigation_, std::nullopt);
        if (!asked) return;
        if (asked->reload) {
            me->reload();
            return;
        }
        auto url = NSURL::URLWithString(asked->address);
        if (!url) return;
        // location.replace takes the place of the page's history entry.
        me->navigate(NSURLRequest::requestWithURL(url), UIWebViewNavigationTypeOther, me->index_,
                     asked->replace && me->index_ >= 0 ? std::optional(UIWebViewNavigationTypeReload) : std::nullopt);
    });
}

void UIWebView::pageScriptChanged() {
    // Many tree changes in one turn lead to one layout.
    if (relayoutScheduled_) return;
    relayoutScheduled_ = true;
    std::weak_ptr<UIWebView> weak = weakSelf<UIWebView>();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto me = weak.lock();
        if (!me) return;
        // Cleared before the layout, so a change that comes during it is scheduled again and not
        // lost.
        me->relayoutScheduled_ = false;
        me->relayoutScriptedPage();
    });
}

std::string UIWebView::pageScriptUserAgent() { return platform::webUserAgent(); }

// The page built again from its script tree when the tree moved on since the last layout.
void UIWebView::relayoutScriptedPage() {
    // Compares versions, since the tree may already have been laid out in its present form by
    // complete. The scroll offset is kept, unlike after a load.
    if (!script_ || !page_ || script_->version() == renderedVersion_) return;
    renderedHTML_ = script_->html();
    renderedVersion_ = script_->version();
    page_ = std::make_unique<platform::WebDocument>(renderedHTML_, pageURL_, resources(), viewport());
    laidOutWidth_ = viewport().width;
    showPage();
}

// Takes the first link whose text, written href or resolved address equals the argument. True
// means that such a link exists, even when a handler, the delegate or an unusable address keeps it
// from navigating.
bool UIWebView::clickLink(const std::string& textOrHref) {
    // links() returns a copy, so the link stays valid while a handler or a retry changes the page.
    for (const auto& link : links()) {
        if (link.text != textOrHref && link.href != textOrHref && link.address != textOrHref) continue;
        if (errorPage_) {
            retryFailedLoad();
            return true;
        }
        // The page's handlers first; one of them may keep the link from navigating.
        if (link.node && script_ && !script_->click(link.node)) return true;
        auto url = NSURL::URLWithString(link.address);
        if (!url) return true;  // a link to nowhere: a click that goes nowhere
        navigate(NSURLRequest::requestWithURL(url), UIWebViewNavigationTypeLinkClicked, -1);
        return true;
    }
    return false;
}

void UIWebView::navigateFromPage(const std::string& address) {
    // Resolved against the page last completed, whose address stays the base even while an error
    // page covers it.
    auto url = NSURL::URLWithString(platform::resolveWebReference(pageURL_, address));
    if (url) navigate(NSURLRequest::requestWithURL(url), UIWebViewNavigationTypeOther, -1);
}

// Expects page coordinates, not those of the view. Taps during a load are ignored, since the page
// under the finger is about to be replaced.
void UIWebView::tapAt(CGPoint point) {
    const platform::WebDocument* shown = shownDocument();
    if (!shown || loading_) return;
    auto link = shown->linkAt(point);
    // On an error page a link means retry, and its text outside the link does nothing; the script
    // of the covered page must not hear the tap.
    if (errorPage_) {
        if (link) retryFailedLoad();
        return;
    }
    // An element with handlers hears the tap first; a handler may keep a link from navigating.
    const std::uint32_t node = script_ ? shown->nodeAt(point) : 0;
    // Node 0 stands for no element. A false result from click means a handler has claimed the tap.
    if (node && !script_->click(node)) return;
    if (!link) return;
    if (auto url = NSURL::URLWithString(link->address)) {
        navigate(NSURLRequest::requestWithURL(url), UIWebViewNavigationTypeLinkClicked, -1);
    }
}

// ---- Showing ----

platform::WebViewport UIWebView::viewport() const {
    auto screen = UIScreen::mainScreen();
    platform::WebViewport v;
    // At least one point each way, so a view that has no size yet can still be laid out.
    v.width = std::max<CGFloat>(1, bounds().size.width);
    v.height = std::max<CGFloat>(1, bounds().size.height);
    v.device = screen->bounds().size;
    v.scale = screen->scale();
    return v;
}

// Brings the views in line with the shown document: the scrollable height, the accessibility
// elements and the drawn part. Call it after replacing or laying out a document. It leaves the
// scroll offset alone; complete and fail reset that themselves.
void UIWebView::showPage() {
    scrollView();
    const platform::WebDocument* shown = shownDocument();
    const CGSize size = shown ? shown->size() : CGSizeZero;
    // The content is as wide as the view even if the document is wider, so the page scrolls
    // vertically only.
    scrollView_->setContentSize(CGSizeMake(bounds().size.width, size.height));
    // Loops over a copy, because removing a view changes the list of subviews.
    for (const auto& view : std::vector<UIViewRef>(textLayer_->subviews())) view->removeFromSuperview();
    textLayer_->setFrame(CGRectMake(0, 0, size.width, size.height));
    if (shown) {
        auto add = [&](const std::string& text, const CGRect& frame) {
            if (text.empty() || CGRectIsEmpty(frame)) return;
            auto element = alloc<WebTextElement>();
            element->initWithFrame(frame);
            element->setUserInteractionEnabled(false);
            element->setIsAccessibilityElement(true);
            element->setAccessibilityLabel(text);
            textLayer_->addSubview(element);
        };
        const auto links = shown->links();
        for (const auto& text : shown->texts()) {
            // A block that says no more than a link in it is read, and tapped, as that link.
            const bool onlyALink = std::any_of(links.begin(), links.end(), [&](const platform::WebLink& link) {
                // The block is grown by one point on each side, so small rounding differences do
                // not matter: a block from 0 to 100 still contains a link that ends at 100.5.
                return link.text == text.text && CGRectContainsRect(CGRectInset(text.frame, -1, -1), link.frame);
            });
            if (!onlyALink) add(text.text, text.frame);
        }
        for (const auto& link : links) add(link.text, link.frame);
    }
    placePage();
}

void UIWebView::placePage() {
    if (!scrollView_ || !pageView_) return;
    // The bounds of a scroll view start at its content offset, so this frame covers just the
    // visible part. Scrolled to 300, the page view sits at y 300 in the content and needs no more
    // pixels than the screen area.
    pageView_->setFrame(scrollView_->bounds());
    // The size often stays the same while the content under it changes, so a redraw has to be
    // asked for.
    pageView_->setNeedsDisplay();
}

void UIWebView::pageScrolled() { placePage(); }

void UIWebView::drawPage(cairo_t* cr, CGRect rect) const {
    // Draws nothing before a first document exists.
    if (const platform::WebDocument* shown = shownDocument()) shown->draw(cr, rect);
}

void UIWebView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!scrollView_) return;
    const platform::WebViewport v = viewport();
    // Line breaks depend on the width, so a new width lays out both documents, the covered one
    // too, as it may be shown again. A change of height alone just moves the page view.
    if (v.width != laidOutWidth_) {
        laidOutWidth_ = v.width;
        if (page_) page_->layout(v);
        if (errorPage_) errorPage_->layout(v);
        showPage();
        return;
    }
    placePage();
}

// ---- Images and style sheets ----

std::shared_ptr<CGImage> UIWebView::webImage(const std::string& address) {
    // Answers at once. Null means loading or failed, and in both cases no second load is started;
    // when an image lands, resourcesArrived lays the page out again and the image is found here.
    if (auto it = images_.find(address); it != images_.end()) return it->second.image;
    if (!platform::MediaLoader::isLoadableURL(address)) return nullptr;
    if (images_.size() >= kWebViewCachedResources) {
        // Entries still loading are kept: their callbacks look them up and the load count depends
        // on them. With more than 300 loads running at once the cache therefore grows beyond the
        // limit.
        std::erase_if(images_, [](const auto& entry) { return entry.second.state != Resource::State::Loading; });
    }
    // Entered before the load starts, so the same picture used again in the page finds this entry.
    images_[address].state = Resource::State::Loading;
    webResourceStarted();
    std::weak_ptr<UIWebView> weak = weakSelf<UIWebView>();
    auto task = platform::MediaLoader::load(
        address, kWebImageMaximumLength, [weak, address](const std::optional<NSData>& data, const NSErrorPtr& error) {
            // Decoding takes a moment for large pictures: off the main queue.
            dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [weak, address, data, error] {
                std::shared_ptr<CGImage> image;
                if (!error && data) {
                    if (auto decoded = UIImage::imageWithData(*data)) image = decoded->CGImage();
                }
                // Back to the main queue, because the cache and the page are changed there.
                dispatch_async(dispatch_get_main_queue(), [weak, address, image] {
                    auto me = weak.lock();
                    if (!me) return;
                    auto it = me->images_.find(address);
                    if (it == me->images_.end() || it->second.state != Resource::State::Loading) return;
                    // Lowered after decoding and not on arrival, so the view still counts as busy
                    // until the picture can be shown.
                    webResourceLanded();
                    it->second.state = image ? Resource::State::Loaded : Resource::State::Failed;
                    it->second.image = image;
                    it->second.task.reset();
                    // A failed image changes nothing in the layout, so it starts no new one.
                    if (image) me->resourcesArrived();
                });
            });
        });
    images_[address].task = task;
    return nullptr;
}

std::optional<std::string> UIWebView::webStylesheet(const std::string& address) {
    // No value means the sheet is on its way and worth waiting for. A string, even an empty one,
    // is final: a failed or unloadable sheet counts as empty, so the page does not wait for it
    // forever.
    if (auto it = stylesheets_.find(address); it != stylesheets_.end()) {
        if (it->second.state == Resource::State::Loading) return std::nullopt;
        return it->second.text;
    }
    if (!platform::MediaLoader::isLoadableURL(address)) return std::string();
    if (stylesheets_.size() >= kWebViewCachedResources) {
        std::erase_if(stylesheets_, [](const auto& entry) { return entry.second.state != Resource::State::Loading; });
    }
    stylesheets_[address].state = Resource::State::Loading;
    webResourceStarted();
    std::weak_ptr<UIWebView> weak = weakSelf<UIWebView>();
    auto task = platform::MediaLoader::load(
        address, platform::kWebPageMaximumStyleLength,
        [weak, address](const std::optional<NSData>& data, const NSErrorPtr& error) {
            auto me = weak.lock();
            if (!me) return;
            auto it = me->stylesheets_.find(address);
            if (it == me->stylesheets_.end() || it->second.state != Resource::State::Loading) return;
            webResourceLanded();
            it->second.state = !error && data ? Resource::State::Loaded : Resource::State::Failed;
            it->second.text = !error && data ? data->string() : std::string();
            it->second.task.reset();
            // Told on failure too, unlike images: a page may be held back by this sheet and must
            // go on without it.
            me->resourcesArrived();
        });
    stylesheets_[address].task = task;
    return std::nullopt;
}

// Arrivals in one turn are taken together: the page is built again when its style sheets are
// all in, else laid out again with the images it has now, and drawn.
void UIWebView::resourcesArrived() {
    // A page with twenty pictures landing in one turn is laid out once, not twenty times.
    if (arrivalScheduled_) return;
    arrivalScheduled_ = true;
    std::weak_ptr<UIWebView> weak = weakSelf<UIWebView>();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto me = weak.lock();
        if (!me) return;
        me->arrivalScheduled_ = false;
        if (!me->page_) return;
        const bool sheetsLoading = std::any_of(me->stylesheets_.begin(), me->stylesheets_.end(), [](const auto& entry) {
            return entry.second.state == Resource::State::Loading;
        });
        if (me->page_->waitsForStylesheets()) {
            // The last sheet to land calls resourcesArrived again, and that turn builds the page.
            if (sheetsLoading) return;
            // A document its scripts have changed is built from their tree. The rendered HTML is
            // empty when the context was made later just to evaluate something, and then the HTML
            // as it arrived is used.
            me->page_ = std::make_unique<platform::WebDocument>(me->script_ && !me->renderedHTML_.empty() ? me->renderedHTML_ : me->pageHTML_,
                                                                me->pageURL_, me->resources(), me->viewport());
        } else {
            me->page_->relayout();
        }
        me->showPage();
    });
}

namespace platform {

// A second page for the same address or prefix replaces the first. The lookup happens when a load
// starts, so a load already under way keeps the answer it got.
void scriptWebPage(const std::string& addressOrPrefix, ScriptedWebPage page) {
    auto table = Singleton<WebPageScriptTable>::shared();
    std::lock_guard lock(table->mutex);
    table->pages[addressOrPrefix] = std::move(page);
}

void clearScriptedWebPages() {
    auto table = Singleton<WebPageScriptTable>::shared();
    std::lock_guard lock(table->mutex);
    table->pages.clear();
}

// A non-empty string under the "UserAgent" key of the user defaults overrides the built-in one. It
// is read on each call, so a change applies from the next request.
std::string webUserAgent() {
    const Value set = NSUserDefaults::standardUserDefaults()->objectForKey("UserAgent");
    if (const std::string* text = set.string(); text && !text->empty()) return *text;
    return webViewUserAgent();
}

// Visible windows are searched in order and a later one overrides an earlier one. Null when no web
// view is visible.
std::shared_ptr<UIWebView> topmostWebView() {
    std::shared_ptr<UIWebView> found;
    for (const auto& window : UIWindow::visibleWindows()) collectWebViews(window, found);
    return found;
}

}  // namespace platform
