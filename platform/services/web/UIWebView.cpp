#include "platform/services/web/UIWebView.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/net/URLError.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/device/WebViewUserAgent.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIWindow.h"

KELO_CLASS(UIWebView) {
    cls.property("scalesPageToFit", &Self::scalesPageToFit, &Self::setScalesPageToFit);
    cls.readonly("loading", &Self::isLoading);
    cls.readonly("canGoBack", &Self::canGoBack);
    cls.readonly("canGoForward", &Self::canGoForward);
}

namespace {

constexpr CGFloat kWebPageMargin = 12;
constexpr CGFloat kWebPageSpacing = 8;

struct WebPageScriptTable : NSObject {
    std::mutex mutex;
    std::map<std::string, platform::ScriptedWebPage> pages;
};

// Loads over the network that have not ended (a scripted page that never answers is not one),
// and those of them that go out on the real network rather than to a scripted transport.
struct WebNetworkLoads : NSObject {
    std::atomic<int> count{0};
    std::atomic<int> onNetwork{0};
};

std::optional<platform::ScriptedWebPage> scriptedPageFor(const std::string& address) {
    auto table = platform::Singleton<WebPageScriptTable>::shared();
    std::lock_guard lock(table->mutex);
    if (auto it = table->pages.find(address); it != table->pages.end()) return it->second;
    std::optional<platform::ScriptedWebPage> best;
    std::size_t bestLength = 0;
    for (const auto& [pattern, page] : table->pages) {
        if (pattern.empty() || pattern.back() != '*') continue;
        const std::string prefix = pattern.substr(0, pattern.size() - 1);
        if (address.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
            best = page;
            bestLength = prefix.size();
        }
    }
    return best;
}

std::string webLowerScheme(const NSURLPtr& url) {
    auto scheme = url ? url->scheme() : std::nullopt;
    return scheme ? NSString::lowercaseString(*scheme) : std::string();
}

std::string webHostOf(const std::string& address) {
    auto url = NSURL::URLWithString(address);
    auto host = url ? url->host() : std::nullopt;
    return host ? NSString::lowercaseString(*host) : std::string();
}

std::string webTrim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

void collectWebViews(const UIViewRef& view, std::shared_ptr<UIWebView>& found) {
    if (!view || view->isHidden() || view->alpha() < 0.01) return;
    if (auto web = std::dynamic_pointer_cast<UIWebView>(view)) found = web;
    for (const auto& sub : view->subviews()) collectWebViews(sub, found);
}

platform::DriverCommandResult webHookClick(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("web.click expects the text or href of a link");
    auto web = platform::topmostWebView();
    if (!web) return platform::DriverCommandResult::failed("web.click: no web view is shown");
    if (web->isLoading()) return platform::DriverCommandResult::notYet("web.click: the page is still loading");
    if (!web->clickLink(args[0])) {
        std::string known;
        for (const auto& link : web->page().links()) known += "\n  " + link.text + " -> " + link.href;
        return platform::DriverCommandResult::failed("web.click: the page has no link \"" + args[0] + "\"; its links:" +
                                                     (known.empty() ? std::string(" none") : known));
    }
    return platform::DriverCommandResult::done();
}

platform::DriverCommandResult webHookGo(const std::vector<std::string>& args) {
    if (args.size() != 1) return platform::DriverCommandResult::failed("web.go expects a URL");
    auto web = platform::topmostWebView();
    if (!web) return platform::DriverCommandResult::failed("web.go: no web view is shown");
    web->navigateFromPage(args[0]);
    return platform::DriverCommandResult::done();
}

[[maybe_unused]] const bool kWebViewDriverHooks = platform::registerBootHook("UIWebView.driverHooks", 0, [] {
    platform::registerDriverCommand("web.click", "web.click TEXT|HREF", webHookClick);
    platform::registerDriverCommand("web.go", "web.go URL", webHookGo);
    platform::registerBusyCheck(
        "web", [] { return platform::Singleton<WebNetworkLoads>::shared()->count.load() > 0; },
        [] { return platform::Singleton<WebNetworkLoads>::shared()->onNetwork.load() > 0; });
});

}  // namespace

struct UIWebView::PendingLoad {
    NSURLRequestPtr request;
    UIWebViewNavigationType type = UIWebViewNavigationTypeOther;
    long historyTarget = -1;  // the entry a back/forward load lands on
    std::shared_ptr<platform::URLLoad> load;
    bool counted = false;
    bool onNetwork = false;

    // Leaves the loads under way (once).
    void uncount() {
        auto loads = platform::Singleton<WebNetworkLoads>::shared();
        if (counted) loads->count--;
        if (onNetwork) loads->onNetwork--;
        counted = onNetwork = false;
    }
};

UIWebView::UIWebView() = default;

UIWebView::~UIWebView() {
    if (pending_ && pending_->load) pending_->load->cancel();
    if (pending_) pending_->uncount();
}

void UIWebView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    scrollView();
}

std::shared_ptr<UIScrollView> UIWebView::scrollView() {
    if (!scrollView_) {
        scrollView_ = alloc<UIScrollView>();
        scrollView_->initWithFrame(bounds());
        scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(scrollView_);
    }
    return scrollView_;
}

NSURLRequestPtr UIWebView::request() const { return pending_ ? pending_->request : shownRequest_; }

void UIWebView::loadRequest(const NSURLRequestPtr& request) {
    if (request) navigate(request, UIWebViewNavigationTypeOther, -1);
}

void UIWebView::loadHTMLStringBaseURL(const std::string& html, const NSURLPtr& baseURL) {
    auto url = baseURL ? baseURL : NSURL::URLWithString("about:blank");
    auto request = NSURLRequest::requestWithURL(url);
    auto me = self<UIWebView>();
    if (auto d = delegate()) {
        if (!d->webViewShouldStartLoadWithRequestNavigationType(me, request, UIWebViewNavigationTypeOther).value_or(true)) return;
    }
    start(request, UIWebViewNavigationTypeOther, -1, html);
}

void UIWebView::reload() {
    if (shownRequest_) navigate(shownRequest_, UIWebViewNavigationTypeReload, index_);
}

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

void UIWebView::stopLoading() {
    if (!pending_) return;
    if (pending_->load) pending_->load->cancel();
    pending_->uncount();
    pending_.reset();
    ++generation_;
    loading_ = false;
}

void UIWebView::navigate(const NSURLRequestPtr& request, UIWebViewNavigationType type, long historyTarget) {
    if (!request || !request->URL()) return;
    auto me = self<UIWebView>();
    if (auto d = delegate()) {
        if (!d->webViewShouldStartLoadWithRequestNavigationType(me, request, type).value_or(true)) return;
    }
    start(request, type, historyTarget, std::nullopt);
}

void UIWebView::start(const NSURLRequestPtr& request, UIWebViewNavigationType type, long historyTarget,
                      std::optional<std::string> html) {
    stopLoading();
    const std::uint64_t generation = ++generation_;
    auto pending = std::make_shared<PendingLoad>();
    pending->request = request;
    pending->type = type;
    pending->historyTarget = historyTarget;
    pending_ = pending;
    loading_ = true;
    std::weak_ptr<UIWebView> weak = weakSelf<UIWebView>();
    const std::string address = request->URL()->absoluteString();
    const std::string scheme = webLowerScheme(request->URL());

    // The start is told on the next turn, before any end.
    dispatch_async(dispatch_get_main_queue(), [weak, generation] {
        auto me = weak.lock();
        if (!me || me->generation_ != generation) return;
        if (auto d = me->delegate()) d->webViewDidStartLoad(me);
    });

    auto later = [weak](std::function<void(UIWebView&)> work) {
        dispatch_async(dispatch_get_main_queue(), [weak, work = std::move(work)] {
            if (auto me = weak.lock()) work(*me);
        });
    };
    if (html) {
        later([generation, address, page = *html](UIWebView& me) { me.finish(generation, address, page); });
        return;
    }
    if (scheme == "about") {
        later([generation, address](UIWebView& me) { me.finish(generation, address, ""); });
        return;
    }
    if (auto scripted = scriptedPageFor(address)) {
        switch (scripted->outcome) {
            case platform::ScriptedWebPage::Outcome::Load:
                later([generation, address, page = *scripted](UIWebView& me) {
                    me.finish(generation, page.redirectTo.empty() ? address : page.redirectTo, page.html);
                });
                break;
            case platform::ScriptedWebPage::Outcome::Fail: {
                auto error = scripted->error ? scripted->error
                                             : platform::urlError(NSURLErrorCannotConnectToHost, request->URL());
                later([generation, error](UIWebView& me) { me.fail(generation, error); });
                break;
            }
            case platform::ScriptedWebPage::Outcome::Never: break;
        }
        return;
    }
    if (scheme != "http" && scheme != "https") {
        auto error = platform::urlError(NSURLErrorUnsupportedURL, request->URL());
        later([generation, error](UIWebView& me) { me.fail(generation, error); });
        return;
    }

    auto get = request->mutableCopy();
    get->setHTTPMethod("GET");
    get->setHTTPBody(std::nullopt);
    get->setRequestKind(platform::URLRequestKind::Media);
    if (!get->valueForHTTPHeaderField("User-Agent")) get->setValueForHTTPHeaderField(platform::webUserAgent(), "User-Agent");
    auto loads = platform::Singleton<WebNetworkLoads>::shared();
    loads->count++;
    pending->counted = true;
    auto client = std::make_shared<platform::CollectingLoadClient>(
        [weak, generation, address](NSHTTPURLResponsePtr response, std::optional<NSData> body, NSErrorPtr error) {
            dispatch_async(dispatch_get_main_queue(), [weak, generation, address, response, body, error] {
                auto me = weak.lock();
                if (!me || me->generation_ != generation) return;
                if (me->pending_) me->pending_->uncount();
                if (!body || error) {
                    me->fail(generation, error ? error : platform::urlError(NSURLErrorBadServerResponse, nullptr));
                    return;
                }
                const std::string finalURL = response && response->URL() ? response->URL()->absoluteString() : address;
                me->finish(generation, finalURL, body->string());
            });
        });
    pending->load = platform::startURLLoad(get, client);
    if (pending->load && pending->load->isOnNetwork()) {
        loads->onNetwork++;
        pending->onNetwork = true;
    }
}

void UIWebView::finish(std::uint64_t generation, const std::string& url, const std::string& html) {
    if (generation != generation_ || !pending_) return;
    auto pending = std::move(pending_);
    loading_ = false;
    page_ = platform::scanWebPage(html);
    pageURL_ = url;
    shownRequest_ = pending->request;
    if (url != pending->request->URL()->absoluteString()) {
        if (auto final = NSURL::URLWithString(url)) shownRequest_ = NSURLRequest::requestWithURL(final);
    }
    if (pending->type == UIWebViewNavigationTypeBackForward && pending->historyTarget >= 0 &&
        pending->historyTarget < static_cast<long>(history_.size())) {
        index_ = pending->historyTarget;
        history_[index_] = url;
    } else if (pending->type == UIWebViewNavigationTypeReload && index_ >= 0) {
        history_[index_] = url;
    } else {
        history_.resize(static_cast<std::size_t>(index_ + 1));
        history_.push_back(url);
        index_ = static_cast<long>(history_.size()) - 1;
    }
    rebuildPage();
    auto me = self<UIWebView>();
    if (auto d = delegate()) d->webViewDidFinishLoad(me);
    // What the page's own script would do once loaded.
    if (generation_ != generation) return;
    std::weak_ptr<UIWebView> weak = me;
    for (const std::string& target : page_.afterLoad) {
        const std::string resolved = platform::resolveWebReference(pageURL_, target);
        dispatch_async(dispatch_get_main_queue(), [weak, generation, resolved] {
            auto view = weak.lock();
            if (view && view->generation_ == generation) view->navigateFromPage(resolved);
        });
    }
}

void UIWebView::fail(std::uint64_t generation, const NSErrorPtr& error) {
    if (generation != generation_ || !pending_) return;
    pending_.reset();
    loading_ = false;
    auto me = self<UIWebView>();
    if (auto d = delegate()) d->webViewDidFailLoadWithError(me, error);
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    if (auto it = page_.scriptAnswers.find(script); it != page_.scriptAnswers.end()) return it->second;
    const std::string code = webTrim(script);
    if (auto it = page_.scriptAnswers.find(code); it != page_.scriptAnswers.end()) return it->second;
    if (code == "document.title" || code == "document.title;") return page_.title;
    if (code == "window.location.href" || code == "location.href" || code == "document.URL") return pageURL_;
    if (code == "navigator.userAgent") return platform::webUserAgent();
    if (code == kWebScriptFirstImageSource) {
        auto images = page_.images();
        return images.empty() ? std::string() : platform::resolveWebReference(pageURL_, images.front().href);
    }
    if (code == kWebScriptFirstLinkToHostN) {
        for (const auto& link : page_.links()) {
            const std::string resolved = platform::resolveWebReference(pageURL_, link.href);
            if (webHostOf(resolved) != "n") continue;
            auto url = NSURL::URLWithString(resolved);
            return url ? url->percentEncodedPath() : std::string();
        }
        return {};
    }
    return {};
}

bool UIWebView::clickLink(const std::string& textOrHref) {
    for (const auto& link : page_.links()) {
        const std::string resolved = platform::resolveWebReference(pageURL_, link.href);
        if (link.text != textOrHref && link.href != textOrHref && resolved != textOrHref) continue;
        auto url = NSURL::URLWithString(resolved);
        if (!url) return true;  // a link to nowhere: a click that goes nowhere
        navigate(NSURLRequest::requestWithURL(url), UIWebViewNavigationTypeLinkClicked, -1);
        return true;
    }
    return false;
}

void UIWebView::navigateFromPage(const std::string& address) {
    auto url = NSURL::URLWithString(platform::resolveWebReference(pageURL_, address));
    if (url) navigate(NSURLRequest::requestWithURL(url), UIWebViewNavigationTypeOther, -1);
}

void UIWebView::linkTapped(const std::shared_ptr<UIButton>& button) {
    if (!button) return;
    const auto links = page_.links();
    const auto index = static_cast<std::size_t>(button->tag());
    if (index < links.size()) clickLink(links[index].href.empty() ? links[index].text : links[index].href);
}

void UIWebView::rebuildPage() {
    auto scroll = scrollView();
    for (const auto& view : pageViews_) view->removeFromSuperview();
    pageViews_.clear();
    long linkIndex = 0;
    for (const auto& item : page_.items) {
        UIViewRef view;
        switch (item.kind) {
            case platform::WebPageItem::Kind::Heading:
            case platform::WebPageItem::Kind::Text: {
                auto label = alloc<UILabel>();
                label->initWithFrame(CGRectZero);
                label->setNumberOfLines(0);
                const bool heading = item.kind == platform::WebPageItem::Kind::Heading;
                label->setFont(heading ? UIFont::boldSystemFontOfSize(18) : UIFont::systemFontOfSize(15));
                label->setTextColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
                label->setText(item.text);
                view = label;
                break;
            }
            case platform::WebPageItem::Kind::Link: {
                auto button = UIButton::buttonWithType(UIButtonTypeCustom);
                button->initWithFrame(CGRectZero);
                button->setTitle(item.text.empty() ? item.href : item.text, UIControlStateNormal);
                button->setTitleColor(UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1), UIControlStateNormal);
                button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
                button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
                button->setTag(linkIndex++);
                button->addTarget(self<NSObject>(), SEL("linkTapped:", &UIWebView::linkTapped), UIControlEventTouchUpInside);
                view = button;
                break;
            }
            case platform::WebPageItem::Kind::Image: continue;
        }
        scroll->addSubview(view);
        pageViews_.push_back(view);
    }
    scroll->setContentOffset(CGPointZero);
    setNeedsLayout();
}

void UIWebView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!scrollView_) return;
    const CGFloat width = std::max<CGFloat>(0, bounds().size.width - 2 * kWebPageMargin);
    CGFloat y = kWebPageMargin;
    for (const auto& view : pageViews_) {
        CGSize size = view->sizeThatFits(CGSizeMake(width, 100000));
        if (std::dynamic_pointer_cast<UIButton>(view)) size.height = std::max<CGFloat>(size.height, 36);
        view->setFrame(CGRectMake(kWebPageMargin, y, width, size.height));
        y += size.height + kWebPageSpacing;
    }
    scrollView_->setContentSize(CGSizeMake(bounds().size.width, y + kWebPageMargin));
}

namespace platform {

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

std::string webUserAgent() {
    const Value set = NSUserDefaults::standardUserDefaults()->objectForKey("UserAgent");
    if (const std::string* text = set.string(); text && !text->empty()) return *text;
    return webViewUserAgent();
}

std::shared_ptr<UIWebView> topmostWebView() {
    std::shared_ptr<UIWebView> found;
    for (const auto& window : UIWindow::visibleWindows()) collectWebViews(window, found);
    return found;
}

}  // namespace platform
