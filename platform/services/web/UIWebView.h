#pragma once
// The system web view, as the app uses it: it loads pages, lays them out and draws them as a
// phone's browser engine would (WebDocument.h: litehtml over this layer's graphics), runs their
// scripts (WebPageScript.h: a JavaScript context of its own per loaded page), tells its
// delegate, keeps a back and forward history and evaluates the scripts the app gives it.
//
// Loading. Every navigation asks the delegate first (webViewShouldStartLoadWithRequest...,
// no answer meaning yes): loadRequest and loadHTMLString with "Other", a link tapped or
// clicked with "LinkClicked", goBack/goForward with "BackForward", reload with "Reload", a
// navigation the page makes itself (its scripts setting the location, navigateFromPage) with
// "Other", and a script's location.reload() with "Reload". A refused navigation loads nothing
// and changes no history. An allowed one ends any load under way (silently), then reports
// webViewDidStartLoad on the next turn of the main run loop, and later webViewDidFinishLoad or
// webView:didFailLoadWithError:. Pages come from the
// scripted pages of tests (scriptWebPage) or over HTTP through the URL layer, certificate and
// host checked (a page whose server fails the check fails with -1202); other schemes (file:,
// data:, javascript:, the app's own) fail with -1002 (unsupported URL). A page of more than
// kWebPageMaximumLength bytes fails with -1103. A page of any HTTP status is a loaded page, as
// in a browser.
//
// Showing. The page is laid out at the view's width and shown in the scroll view (content
// height = the page's), again when the view's size changes; only the part on screen is drawn,
// again as the content scrolls. A tap is hit-tested through the page: on a link it is a click.
// The page's images load through the media loader (MediaLoader.h, the image bound) and stay
// cached by address for the view's life; the page is drawn at once, without them, and again as
// they arrive (an image that fails draws nothing). Linked style sheets load the same way; the
// page is built again once they are all in. A load that fails (other than by cancellation),
// and a reply with an error status (400 and up) that is no HTML page, show the platform's
// plain error page instead: its title, the reason, and a link that tries the load again (told
// to the delegate as "Reload"). The page's texts and links are accessibility elements (views
// labelled with their text, over where they are shown), so a reader of the screen finds them.
//
// History. A finished load of a new navigation drops the forward entries and adds one; back
// and forward move in the list; a reload replaces the current entry.
//
// Scripts. A page's scripts (inline, and src= on the page's own host, loaded through the media
// loader within kWebPageMaximumScriptLength) run in order once the page and they have arrived,
// before it is laid out and before webViewDidFinishLoad; a page without a script element or
// an inline handler attribute (onclick=...) is laid out from its markup as it came, and its
// taps never reach a script. What a script changes in the tree (texts, attributes,
// style.display, the title) lays the page out again and draws it, on the next turn of the main
// run loop. The navigations a page's scripts ask for (locations set, reloads) coalesce: the
// last asked before the next turn goes through the delegate then, like any other, and the
// others are dropped (logged once a page). Each loaded page has a context of its own: it ends, with
// every timer it set, when another page has loaded in its place or the view goes; a page that
// failed to load leaves the last loaded one's context (and its answers) in place.
// stringByEvaluatingJavaScriptFromString evaluates a text in the context of the page last
// loaded (an empty page before any) and answers its result as text: "" for undefined, null or
// an error. A tap is a click on the element under the finger (a text's: the element holding
// it), told to its handlers and those above it; one that prevents the default keeps a link from
// navigating. javascript: addresses are never run, as links or as locations.
//
// The driver reaches the web view on top of the screen with the hooks "web.click TEXT|HREF"
// (a link clicked) and "web.go URL" (the page navigates), and settle() waits while a page or
// its images load over the network.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/services/web/WebDocument.h"
#include "platform/services/web/WebPageScript.h"
#include "platform/uikit/view/UIView.h"

class UIWebView;
class UIScrollView;
class NSURLSessionDataTask;
typedef struct _cairo cairo_t;

enum UIWebViewNavigationType : long {
    UIWebViewNavigationTypeLinkClicked = 0,
    UIWebViewNavigationTypeFormSubmitted = 1,
    UIWebViewNavigationTypeBackForward = 2,
    UIWebViewNavigationTypeReload = 3,
    UIWebViewNavigationTypeFormResubmitted = 4,
    UIWebViewNavigationTypeOther = 5,
};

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

class UIWebView : public UIView, private platform::WebResources, private platform::WebPageScriptHost {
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
    // Clicks the first link shown whose text or href is `textOrHref` (the href as written or
    // resolved); false when the page has none.
    bool clickLink(const std::string& textOrHref);
    // The page navigates by itself (a script setting the location).
    void navigateFromPage(const std::string& url);
    // The page shown: the page last loaded, or the error page; nullptr before any.
    const platform::WebDocument* shownDocument() const;
    // The page last loaded (scripts run in it) and its address ("" before any).
    const platform::WebDocument* document() const { return page_.get(); }
    // The scripts of the page last loaded; nullptr for a page without scripts until the app
    // evaluates one in it.
    platform::WebPageScript* pageScript() const { return script_.get(); }
    const std::string& pageURL() const { return pageURL_; }
    // Whether the error page is shown.
    bool showsErrorPage() const { return errorPage_ != nullptr; }
    // The links of the page shown.
    std::vector<platform::WebLink> links() const;
    // The history's addresses and the current position (-1: empty).
    const std::vector<std::string>& history() const { return history_; }
    long historyIndex() const { return index_; }

    void layoutSubviews() override;
    // Draws the part `rect` (content coordinates) of the page shown into the context, with
    // the rect's origin at the context's origin.
    void drawPage(cairo_t* cr, CGRect rect) const;
    // The content scrolled: the part on screen is drawn again.
    void pageScrolled();
    // A tap at a point of the content.
    void tapAt(CGPoint point);

private:
    struct PendingLoad;
    struct Resource;
    struct PageNavigation {
        std::string address;
        bool replace = false;
        bool reload = false;
    };
    void askPageNavigation(PageNavigation navigation);
    void navigate(const NSURLRequestPtr& request, UIWebViewNavigationType type, long historyTarget,
                  std::optional<UIWebViewNavigationType> historyKind = std::nullopt);
    void start(const NSURLRequestPtr& request, UIWebViewNavigationType type, long historyTarget,
               std::optional<std::string> html, std::optional<UIWebViewNavigationType> historyKind = std::nullopt);
    void finish(std::uint64_t generation, const std::string& url, const std::string& html, bool errorStatus,
                const std::string& statusText);
    bool loadPageScripts(std::uint64_t generation);
    void complete(const std::string& url, const std::string& html, bool errorStatus, const std::string& statusText,
                  std::unique_ptr<platform::WebPageScript> script);
    platform::WebPageScript& ensurePageScript();
    void replacePageScript(std::unique_ptr<platform::WebPageScript> script);
    void relayoutScriptedPage();
    void fail(std::uint64_t generation, const NSErrorPtr& error);
    void showErrorPage(const std::string& reason, const std::string& address);
    void retryFailedLoad();
    void showPage();
    void placePage();
    platform::WebViewport viewport() const;
    void resourcesArrived();

    platform::WebResources& resources() { return *this; }
    platform::WebPageScriptHost& scriptHost() { return *this; }
    // platform::WebResources
    std::shared_ptr<CGImage> webImage(const std::string& address) override;
    std::optional<std::string> webStylesheet(const std::string& address) override;
    // platform::WebPageScriptHost
    void pageScriptNavigates(const std::string& address, bool replace) override;
    void pageScriptReloads() override;
    void pageScriptChanged() override;
    std::string pageScriptUserAgent() override;

    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::shared_ptr<UIScrollView> scrollView_;
    UIViewRef pageView_;   // the size of the visible part, kept over it
    UIViewRef textLayer_;  // the page's texts and links, as accessibility elements
    bool scalesPageToFit_ = false;
    bool loading_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<PendingLoad> pending_;
    NSURLRequestPtr shownRequest_;
    std::string pageHTML_;
    std::unique_ptr<platform::WebPageScript> script_;
    std::uint64_t scriptEpoch_ = 0;  // counts the contexts replaced: a late request of an old one is dropped
    std::optional<PageNavigation> pageNavigation_;  // the last a script asked, made on the next turn
    bool pageNavigationsDropped_ = false;           // logged once a page
    std::string renderedHTML_;       // the script tree's markup the page was laid out from
    std::uint64_t renderedVersion_ = 0;
    bool relayoutScheduled_ = false;
    std::unique_ptr<platform::WebDocument> page_;
    std::unique_ptr<platform::WebDocument> errorPage_;
    NSURLRequestPtr failedRequest_;
    UIWebViewNavigationType failedKind_ = UIWebViewNavigationTypeOther;
    long failedHistoryTarget_ = -1;
    std::string pageURL_;
    std::vector<std::string> history_;
    long index_ = -1;
    std::map<std::string, Resource> images_;
    std::map<std::string, Resource> stylesheets_;
    bool arrivalScheduled_ = false;
    CGFloat laidOutWidth_ = -1;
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
