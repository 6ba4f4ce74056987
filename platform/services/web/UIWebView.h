#pragma once
// The system web view, as the app uses it: it loads pages, tells its delegate, keeps a back
// and forward history and answers the few scripts the app evaluates in a page. No JavaScript
// engine is shipped: pages are read by a tolerant scanner (WebPageScanner.h), and the view
// draws the page's headings, text and links (links are buttons: a tap is a click).
//
// Loading. Every navigation asks the delegate first (webViewShouldStartLoadWithRequest...,
// no answer meaning yes): loadRequest and loadHTMLString with "Other", a link tapped or
// clicked with "LinkClicked", goBack/goForward with "BackForward", reload with "Reload", a
// navigation the page makes itself (its after-load declarations, navigateFromPage) with
// "Other". A refused navigation loads nothing and changes no history. An allowed one ends any
// load under way (silently), then reports webViewDidStartLoad on the next turn of the main run
// loop, and later webViewDidFinishLoad or webView:didFailLoadWithError:. Pages come from the
// scripted pages of tests (scriptWebPage) or over HTTP through the URL layer, certificate and
// host checked (a page whose server fails the check fails with -1202); other schemes fail with
// -1002 (unsupported URL). A page of any HTTP status is a loaded page, as in a browser.
//
// History. A finished load of a new navigation drops the forward entries and adds one; back
// and forward move in the list; a reload replaces the current entry.
//
// Scripts (stringByEvaluatingJavaScriptFromString) are answered from the page last loaded:
// "document.title", "window.location.href" (and "location.href", "document.URL"),
// "navigator.userAgent", the first image's src (kWebScriptFirstImageSource), the path of the
// first link to the host "n" (kWebScriptFirstLinkToHostN), and whatever the page declares for
// a script text (kelo-script-answer); anything else answers "".
//
// The driver reaches the web view on top of the screen with the hooks "web.click TEXT|HREF"
// (a link clicked) and "web.go URL" (the page navigates), and settle() waits while a page
// loads over the network.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/services/web/WebPageScanner.h"
#include "platform/uikit/view/UIView.h"

class UIWebView;
class UIScrollView;
class UIButton;

enum UIWebViewNavigationType : long {
    UIWebViewNavigationTypeLinkClicked = 0,
    UIWebViewNavigationTypeFormSubmitted = 1,
    UIWebViewNavigationTypeBackForward = 2,
    UIWebViewNavigationTypeReload = 3,
    UIWebViewNavigationTypeFormResubmitted = 4,
    UIWebViewNavigationTypeOther = 5,
};

// The scripts the app evaluates, as it writes them.
inline constexpr const char* kWebScriptFirstImageSource = "var img = document.getElementsByTagName('img')[0];img.src";
inline constexpr const char* kWebScriptFirstLinkToHostN =
    "var alllink=document.getElementsByTagName('a');var herf;for(var i=0;i < alllink.length;i ++){ var lk = "
    "alllink[i];if(lk.hostname=='n'){herf = lk.pathname;break;}}herf";

class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(const std::shared_ptr<UIWebView>& webView,
                                                                                const NSURLRequestPtr& request,
                                                                                UIWebViewNavigationType type) {
        (void)webView, (void)request, (void)type;
        return std::nullopt;
    }
    virtual void webViewDidStartLoad(const std::shared_ptr<UIWebView>& webView) { (void)webView; }
    virtual void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) { (void)webView; }
    virtual void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr& error) {
        (void)webView, (void)error;
    }
};

class UIWebView : public UIView {
public:
    UIWebView();
    ~UIWebView() override;
    void initWithFrame(const CGRect& frame) override;

    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIWebViewDelegate>& delegate) { delegate_ = delegate; }

    void loadRequest(const NSURLRequestPtr& request);
    // A page from text; its address is the base URL ("about:blank" without one).
    void loadHTMLStringBaseURL(const std::string& html, const NSURLPtr& baseURL);
    // The request of the load under way, else of the page shown; nullptr before any.
    NSURLRequestPtr request() const;
    void reload();
    void stopLoading();
    bool isLoading() const { return loading_; }
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < static_cast<long>(history_.size()); }
    void goBack();
    void goForward();

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }
    std::shared_ptr<UIScrollView> scrollView();

    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // ---- The page's side (the driver, tests) ----
    // Clicks the first link whose text or href is `textOrHref` (the href as written or
    // resolved); false when the page has none.
    bool clickLink(const std::string& textOrHref);
    // The page navigates by itself (a script setting the location).
    void navigateFromPage(const std::string& url);
    // What the page shown holds, and its address ("" before any).
    const platform::WebPageContent& page() const { return page_; }
    const std::string& pageURL() const { return pageURL_; }
    // The history's addresses and the current position (-1: empty).
    const std::vector<std::string>& history() const { return history_; }
    long historyIndex() const { return index_; }

    void layoutSubviews() override;

private:
    struct PendingLoad;
    void navigate(const NSURLRequestPtr& request, UIWebViewNavigationType type, long historyTarget);
    void start(const NSURLRequestPtr& request, UIWebViewNavigationType type, long historyTarget,
               std::optional<std::string> html);
    void finish(std::uint64_t generation, const std::string& url, const std::string& html);
    void fail(std::uint64_t generation, const NSErrorPtr& error);
    void rebuildPage();
    void linkTapped(const std::shared_ptr<UIButton>& button);

    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::vector<UIViewRef> pageViews_;
    bool scalesPageToFit_ = false;
    bool loading_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<PendingLoad> pending_;
    NSURLRequestPtr shownRequest_;
    platform::WebPageContent page_;
    std::string pageURL_;
    std::vector<std::string> history_;
    long index_ = -1;
};
using UIWebViewRef = std::shared_ptr<UIWebView>;

namespace platform {

// Pages tests script, consulted before the network: the reply to an address (exactly, or any
// address that starts with a pattern ending in "*").
struct ScriptedWebPage {
    enum class Outcome { Load, Fail, Never };
    std::string html;
    Outcome outcome = Outcome::Load;
    NSErrorPtr error;        // for Fail (default: -1004, cannot connect)
    std::string redirectTo;  // the address the page ends at, when the server redirects

    static ScriptedWebPage loading(std::string html) {
        ScriptedWebPage page;
        page.html = std::move(html);
        return page;
    }
};
void scriptWebPage(const std::string& addressOrPrefix, ScriptedWebPage page);
void clearScriptedWebPages();

// What web views send and report as their user agent: the "UserAgent" user default when the
// app set one, else the system web view's (WebViewUserAgent.h).
std::string webUserAgent();

// The web view on top of the visible windows (the last drawn), or nullptr.
std::shared_ptr<UIWebView> topmostWebView();

}  // namespace platform
