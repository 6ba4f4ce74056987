#pragma once
// The web page screen (storyboard "WebView"): one page in a web view, signed for the user where
// the page is the operator's, with the small URL bridge pages use to talk to the app (the
// share item by "kelorusomi://menu?hide=0|1", a share payload by a link to the pseudo-host
// "n", links of the app's own scheme), back through the page's history before the screen, and
// the share of the page.
//
// The page's title reaches the bar and the share cleaned and bounded (pageTitle()).
//
// The app links of the screen's pages open at most one screen a second (kKLWebAppRouteInterval);
// the others are dropped, and logged once a page, so that a page asking for screens in a loop
// cannot bury the app under them.
//
// Only the operator's pages are trusted: a host that equals the host of the web or API base
// address, or is the operator's domain or one of its subdomains (isKeloHost). Only they get the
// user's "cid" and "key_sign", and only while such a page is shown does the bridge act; other
// schemes ("tel:", "sms:", ...) open after the user confirms, and signed addresses are never
// logged or shared.
//
// KLStaticWebController is the discovery tab: it stays in its tab, signs its page again when
// the session changes, and hands every tapped link to the app.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/net/NSURLConnection.h"
#include "platform/services/web/UIWebView.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class NSURL;
class SNSShareObject;
class KLBarButtonItem;

inline constexpr const char* kKLWebDefaultTitle = "可洛拼车";
inline constexpr const char* kKLWebLoadingTitle = "加载中...";
inline constexpr double kKLWebAppRouteInterval = 1.0;  // seconds
// The page's title as the bar shows it and the share carries it, in UTF-16 units.
inline constexpr std::size_t kKLWebTitleMaximumLength = 64;

class KLWebViewController : public KLBaseController,
                            public UIWebViewDelegate,
                            public NSURLConnectionDataDelegate,
                            public KLAlertDelegate {
public:
    // Its storyboard, whose first scene is this page.
    static constexpr const char* kStoryboardName = "WebView";
    static constexpr long kExternalURLAlertTag = 0x5EB;

    const UIWebViewRef& webview() const { return webview_; }
    void setWebview(const UIWebViewRef& webview) { webview_ = webview; }
    // The address as loaded (scheme added, signed where it may be).
    const std::string& webUrl() const { return webUrl_; }
    // Adds "http://" to an address without a scheme, signs it where it may be, keeps it and
    // loads it when the view exists (else when the view loads).
    virtual void setWebUrl(const std::string& address);
    bool hasAuth() const { return hasAuth_; }

    // The operator's hosts: the web and API base addresses' hosts, the operator's domain and
    // its subdomains. Case does not matter; empty and look-alike hosts are not the operator's.
    static bool isKeloHost(const std::string& host);
    // The address with the signature of the logged-in user appended when its host is the
    // operator's; else unchanged. The query format ("cid=..&key_sign=..") is the server's.
    static std::string signedAddress(const std::string& address);
    // The address without the "cid" and "key_sign" query items (for sharing).
    static std::string unsignedAddress(const std::string& address);
    // The lower-case MD5 of cid, token and the web signature salt.
    static std::string keySign(const std::string& cid, const std::string& token);

    // Bar items.
    void goBack() override;
    void close();
    void shareWeb();
    // The share payload of a link to the pseudo-host "n": "/" then Base64 of a JSON object.
    void shareWithBase64(const std::string& path);
    // The share payload last handed to the share screen (tests, scripts).
    const std::shared_ptr<SNSShareObject>& lastShareObject() const { return lastShare_; }

    void viewDidLoad() override;

    // Web view delegate.
    std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(const UIWebViewRef& webView,
                                                                        const NSURLRequestPtr& request,
                                                                        UIWebViewNavigationType type) override;
    void webViewDidStartLoad(const UIWebViewRef& webView) override;
    void webViewDidFinishLoad(const UIWebViewRef& webView) override;
    void webViewDidFailLoadWithError(const UIWebViewRef& webView, const NSErrorPtr& error) override;

    // The https pre-connection.
    void connectionWillSendRequestForAuthenticationChallenge(
        const std::shared_ptr<NSURLConnection>& connection,
        const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) override;
    void connectionDidReceiveResponse(const std::shared_ptr<NSURLConnection>& connection,
                                      const NSHTTPURLResponsePtr& response) override;
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>& connection, const NSErrorPtr& error) override;

    // The confirmation of an outside URL.
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

protected:
    // Whether the page shown now is the operator's (the bridge acts only then).
    bool pageIsTrusted() const;
    // The bridge's part for URLs of other schemes than http(s); always false (no navigation).
    bool handleBridgeURL(const std::shared_ptr<NSURL>& url);
    // Whether an app link may open its screen now (at most one a second).
    bool allowAppRoute();
    // Asks the user before another app opens the URL.
    void confirmOutsideURL(const std::shared_ptr<NSURL>& url);
    // The page's title cleaned (TextSanitizer.h: one line, no controls, directions closed)
    // and cut to kKLWebTitleMaximumLength at a character's end; "" without one.
    std::string pageTitle() const;
    // The title after a load: the page's title, else the default.
    void showPageTitle();
    void loadWebUrl();
    void setShareItemShown(bool shown);
    void presentShare(const std::shared_ptr<SNSShareObject>& object);

    UIWebViewRef webview_;
    std::string webUrl_;
    bool hasAuth_ = false;
    std::shared_ptr<NSURLConnection> connection_;
    std::shared_ptr<NSURL> pendingOutsideURL_;
    std::shared_ptr<SNSShareObject> lastShare_;
    std::optional<std::pair<std::int64_t, std::uint64_t>> lastAppRoute_;  // monotonic nanoseconds and the clock's era
    bool appRoutesDropped_ = false;                                        // logged once a page
};
using KLWebViewControllerRef = std::shared_ptr<KLWebViewController>;

class KLStaticWebController : public KLWebViewController {
public:
    ~KLStaticWebController() override;
    void setWebUrl(const std::string& address) override;
    bool finishLoad() const { return finishLoad_; }
    const std::string& baseUrl() const { return baseUrl_; }

    void awakeFromNib() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void webViewDidFinishLoad(const UIWebViewRef& webView) override;
    std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(const UIWebViewRef& webView,
                                                                        const NSURLRequestPtr& request,
                                                                        UIWebViewNavigationType type) override;
    // "AUTH_STATE_CHANGED": the page again, signed for the new session.
    void authStateChanged();

private:
    // Listens to "AUTH_STATE_CHANGED" (once).
    void observeSession();

    bool finishLoad_ = false;
    bool observing_ = false;
    std::string baseUrl_;
};
