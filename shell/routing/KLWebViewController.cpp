/*
 * Shows web pages inside the app and turns certain navigations into native actions. An address
 * goes through setWebUrl, which signs it for the operator's hosts, and then to the web view, whose
 * should-start callback lets a load proceed, diverts it to a pre-connection, or consumes it as an
 * app link, a share or a link for another app. The first https load is declined and repeated as a
 * plain connection; its response sets hasAuth_ and hands the request back to the web view. App
 * links and share payloads act only while the page on show belongs to one of the operator's hosts.
 * The discovery tab reuses all this but keeps its own page, opening clicked web links elsewhere
 * and signing its address again whenever the session changes.
 */
#include "shell/routing/KLWebViewController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLBundleSettings.h"
#include "core/api/KLServerConfig.h"
#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/NSString+Encoding.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/logging/Redaction.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/Base64.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/TextSanitizer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "shell/routing/KLURLHandler.h"
#include "shell/share/KLShareActionController.h"
#include "shell/share/SNSShareObject.h"
#include "ui/KLBarButtonItem.h"
#include "ui/UIViewController+ModalPresent.h"

// Writing the property by name goes through setWebUrl, so a value set this way is signed and, once
// the view is loaded, requested exactly as after a direct call.
KELO_CLASS(KLWebViewController) {
    cls.property("webUrl", [](Self& c) { return c.webUrl(); }, [](Self& c, std::string url) { c.setWebUrl(url); });
}
KELO_CLASS(KLStaticWebController) {}

namespace {

// The constant exists only for the side effect of its initializer, which registers both scenes
// during static initialization. "WebView" is what an initial instantiation gives; the tab has to
// be asked for as "StaticWeb".
[[maybe_unused]] const bool kWebViewStoryboardRegistered = [] {
    platform::registerStoryboard(KLWebViewController::kStoryboardName)
        .scene("WebView", [] { return alloc<KLWebViewController>(); })
        .scene("StaticWeb", [] { return alloc<KLStaticWebController>(); })
        .initialScene("WebView");
    return true;
}();

// The scripts the screen evaluates in its page, as the app writes them.
constexpr const char* kWebScriptFirstImageSource = "var img = document.getElementsByTagName('img')[0];img.src";
// The loop stops at the first link whose host is exactly "n", and the trailing herf makes that
// link's path the script's result. Without such a link herf stays undefined, and shareWeb goes on
// to describe the page itself.
constexpr const char* kWebScriptFirstLinkToHostN =
    "var alllink=document.getElementsByTagName('a');var herf;for(var i=0;i < alllink.length;i ++){ var lk = "
    "alllink[i];if(lk.hostname=='n'){herf = lk.pathname;break;}}herf";

// Gives an empty string both for text that is no URL and for a URL without a host, so callers must
// test for empty before comparing.
std::string webHostOf(const std::string& address) {
    auto url = NSURL::URLWithString(address);
    return url ? NSString::lowercaseString(url->host().value_or("")) : std::string();
}

std::string webOperatorDomain() { return NSString::lowercaseString(KLBundleSettings::infoString("KeloOperatorDomain")); }

std::string webAppHost() { return NSString::lowercaseString(KLBundleSettings::infoString("KeloWebAppHost")); }

// The salt is registered with the log as a secret on every read, before a caller gets it, so it
// must not be read from the settings by another way.
std::string webSignSalt() {
    std::string salt = KLBundleSettings::infoString("KeloWebSignSalt");
    platform::log::addSecretValue(salt);
    return salt;
}

// Compares exactly, so the scheme must already be in lower case; the same holds for
// webSchemeIsInert.
bool webSchemeIsHTTP(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// Schemes a page may never hand to the system, confirmed or not.
bool webSchemeIsInert(const std::string& scheme) {
    // An empty scheme counts as inert too, so a URL without one never gets as far as the
    // confirmation alert.
    return scheme.empty() || scheme == "javascript" || scheme == "file" || scheme == "data" || scheme == "about" ||
           scheme == "blob";
}

std::shared_ptr<KLBarButtonItem> webImageItem(const char* image, const char* label, const std::shared_ptr<NSObject>& target,
                                              const SEL& action) {
    auto item = alloc<KLBarButtonItem>();
    auto picture = UIImage::imageNamed(image);
    // The original rendering mode keeps the picture's own colours instead of the bar's tint. A
    // missing picture still yields an item, only without an image.
    item->initWithImage(picture ? picture->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal) : nullptr, 0, target,
                        action);
    // The item shows no text, so this label is all a screen reader has to announce.
    if (item->realButton()) item->realButton()->setAccessibilityLabel(label);
    return item;
}

}  // namespace

// ---- Addresses ----

bool KLWebViewController::isKeloHost(const std::string& host) {
    // Decides which hosts get the signature and whose pages may use the bridge, so widening it
    // widens both. An empty host never matches, and an unset operator domain skips the suffix test
    // instead of matching everything.
    const std::string lower = NSString::lowercaseString(host);
    if (lower.empty()) return false;
    const std::string domain = webOperatorDomain();
    if (!domain.empty()) {
        if (lower == domain) return true;
        // A subdomain needs the domain as its ending, a dot right before it and at least one
        // character before the dot. For the domain "a.com" (5 characters), "x.a.com" (7) passes
        // because the character at 7 - 5 - 1 = 1 is the dot, while "bba.com" has a "b" there and
        // fails.
        if (lower.size() > domain.size() + 1 && lower.compare(lower.size() - domain.size(), domain.size(), domain) == 0 &&
            lower[lower.size() - domain.size() - 1] == '.')
            return true;
    }
    // The configured web and API servers count as well, even outside the operator domain, but only
    // by exact host; their subdomains do not.
    const std::string web = webHostOf(KLServerConfig::WebHost());
    const std::string api = webHostOf(KLServerConfig::ApiHost());
    return (!web.empty() && lower == web) || (!api.empty() && lower == api);
}

// The order of id, token and salt and the lower-case hex form all shape the result; changing any
// of them gives a different signature for the same user.
std::string KLWebViewController::keySign(const std::string& cid, const std::string& token) {
    return NSString::lowercaseString(NSString_Encoding::md5String(cid + token + webSignSalt()));
}

// Returns the address untouched when it is no URL, belongs to another host, or nobody is logged
// in, so the user's id and signature are added for the operator's hosts alone. An address that is
// already signed would get a second suffix; pass the plain one.
std::string KLWebViewController::signedAddress(const std::string& address) {
    auto url = NSURL::URLWithString(address);
    if (!url || !isKeloHost(url->host().value_or("")) || !KLAuth::isLoggedIn()) return address;
    const std::string cid = KLAuth::userCid().value_or("");
    const std::string token = KLAuth::token().value_or("");
    if (cid.empty()) return address;
    // The token enters only through the hash; the address itself carries the id and the signature.
    const std::string suffix = "cid=" + cid + "&key_sign=" + keySign(cid, token);
    // The operator's server reads the suffix as it always came, after a fragment too.
    const bool hasQuery = !url->query().value_or("").empty();
    // "/p?a=1" becomes "/p?a=1&cid=7&key_sign=…", and "/p" becomes "/p?cid=7&key_sign=…".
    return address + (hasQuery ? "&" : "?") + suffix;
}

// Undoes signedAddress for links that leave the app: both share paths run their URL through it so
// that a shared link does not carry the sender's id and signature. The host is not looked at, so
// these two keys go from any address.
std::string KLWebViewController::unsignedAddress(const std::string& address) {
    const std::size_t question = address.find('?');
    if (question == std::string::npos) return address;
    // The search starts at the question mark, so a "#" before it is left in the part that is
    // copied unchanged. "/p#s?cid=7&key_sign=x" therefore takes the query path and comes out as
    // "/p#s".
    std::size_t end = address.find('#', question);
    std::string tail;
    if (end == std::string::npos) {
        end = address.size();
    } else {
        tail = address.substr(end);
    }
    std::string kept;
    for (const std::string& pair : NSString::componentsSeparatedByString(address.substr(question + 1, end - question - 1), "&")) {
        const std::string key = pair.substr(0, pair.find('='));
        // Empty pairs go as well, which tidies doubled separators: "a=1&&cid=7&b" is kept as
        // "a=1&b". A pair without "=" is its own key.
        if (key == "cid" || key == "key_sign" || pair.empty()) continue;
        kept += (kept.empty() ? "" : "&") + pair;
    }
    // A signature appended after a fragment sits in the fragment's text.
    for (const char* name : {"&cid=", "?cid="}) {
        // The fragment is cut only if "key_sign=" follows the id, so a fragment that merely
        // mentions a cid survives. "/p?a=1#s&cid=7&key_sign=x" gives "/p?a=1#s".
        const std::size_t at = tail.find(name);
        if (at != std::string::npos && tail.find("key_sign=", at) != std::string::npos) tail = tail.substr(0, at);
    }
    return address.substr(0, question) + (kept.empty() ? "" : "?" + kept) + tail;
}

// May be called before the view exists: the signed address is then only stored, and viewDidLoad
// requests it. webUrl_ holds the signed form, not the text that was given.
void KLWebViewController::setWebUrl(const std::string& address) {
    std::string text = address;
    auto given = NSURL::URLWithString(text);
    if (!given || given->scheme().value_or("").empty()) text = "http://" + text;
    webUrl_ = signedAddress(text);
    if (isViewLoaded()) loadWebUrl();
}

void KLWebViewController::loadWebUrl() {
    auto url = NSURL::URLWithString(webUrl_);
    if (!url || !webview_) {
        // The address is left out of the message, since it may carry the user's id and signature.
        if (!webUrl_.empty() && !url) platform::log::warn("web page: the address is no URL; nothing is loaded");
        return;
    }
    webview_->loadRequest(NSURLRequest::requestWithURL(url));
}

// ---- Screen ----

void KLWebViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    // A web view that is already set is kept; one is built to fill the content view only when
    // there is none.
    if (!webview_) {
        webview_ = alloc<UIWebView>();
        webview_->initWithFrame(contentView()->bounds());
        webview_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        contentView()->addSubview(webview_);
    }
    // The delegate has to be in place before the first request below, otherwise that load would
    // bypass the should-start callback and with it the pre-connection and the bridge.
    webview_->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(self<KLWebViewController>()));
    webview_->setScalesPageToFit(true);
    setLeftItem(webImageItem("f5_icon_arrow_left", "返回", self<NSObject>(), SEL("goBack", &KLWebViewController::goBack)));
    if (!webUrl_.empty()) loadWebUrl();
}

// Walks back through the page history first and leaves the screen only when there is none left;
// without a navigation controller the base class decides how to leave.
void KLWebViewController::goBack() {
    if (webview_ && webview_->canGoBack()) {
        webview_->goBack();
        return;
    }
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    } else {
        KLBaseController::goBack();
    }
}

// Leaves at once, whatever history the page has, unlike goBack.
void KLWebViewController::close() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Called from the bridge's "menu" link, so the page itself decides whether it offers sharing.
void KLWebViewController::setShareItemShown(bool shown) {
    if (!shown) {
        setRightItem(nullptr);
        return;
    }
    auto item = alloc<KLBarButtonItem>();
    item->initWithTitle("分享", 0, self<NSObject>(), SEL("shareWeb:", &KLWebViewController::shareWeb));
    if (auto button = item->realButton()) {
        // A plain title item is drawn in the bar's accent, greyed while the page loads.
        button->setTitleColor(UIColor::colorWithRed(1.0, 139 / 255.0, 15 / 255.0, 1), UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithRed(179 / 255.0, 179 / 255.0, 179 / 255.0, 1), UIControlStateDisabled);
    }
    // A page may ask for the item in the middle of a load, so its first state is taken from the
    // web view; the start and finish callbacks switch it from then on.
    item->setEnable(!(webview_ && webview_->isLoading()));
    setRightItem(item);
}

// The title is text chosen by the page, so it is reduced to one line of limited length before it
// reaches the navigation bar or a shared object.
std::string KLWebViewController::pageTitle() const {
    if (!webview_) return {};
    return platform::sanitizedText(webview_->stringByEvaluatingJavaScriptFromString("document.title"),
                                   {.multiLine = false, .maxLength = kKLWebTitleMaximumLength});
}

void KLWebViewController::showPageTitle() {
    const std::string title = pageTitle();
    setTitle(title.empty() ? kKLWebDefaultTitle : title);
}

// Judges the page the web view reports now, not the URL being requested: what matters is who is
// asking. Pages that are not http or https never qualify, whatever their host.
bool KLWebViewController::pageIsTrusted() const {
    if (!webview_) return false;
    auto page = NSURL::URLWithString(webview_->pageURL());
    return page && webSchemeIsHTTP(NSString::lowercaseString(page->scheme().value_or(""))) &&
           isKeloHost(page->host().value_or(""));
}

// ---- Page events ----

void KLWebViewController::webViewDidStartLoad(const UIWebViewRef&) {
    setTitle(kKLWebLoadingTitle);
    if (rightItem()) rightItem()->setEnable(false);
}

void KLWebViewController::webViewDidFinishLoad(const UIWebViewRef& webView) {
    // Lets allowAppRoute log a dropped link once more for the newly loaded page.
    appRoutesDropped_ = false;
    if (rightItem()) rightItem()->setEnable(true);
    showPageTitle();
    // As soon as there is history, back only steps through pages, so a close item is added as the
    // direct way out. The count test keeps the pair from being rebuilt after every load.
    if (webView && webView->canGoBack() && navigationItem()->leftBarButtonItems().size() < 2) {
        auto back = webImageItem("f5_icon_arrow_left", "返回", self<NSObject>(), SEL("goBack", &KLWebViewController::goBack));
        auto close = webImageItem("webview_icon_close", "关闭", self<NSObject>(), SEL("close", &KLWebViewController::close));
        navigationItem()->setLeftBarButtonItems({back, close});
    }
}

// Also called by the pre-connection when it fails, so both kinds of failure replace the loading
// title in the same way.
void KLWebViewController::webViewDidFailLoadWithError(const UIWebViewRef&, const NSErrorPtr& error) {
    platform::log::info("web page: a load failed ({})", error ? error->code() : 0);
    showPageTitle();
}

// ---- The bridge ----

void KLWebViewController::confirmOutsideURL(const std::shared_ptr<NSURL>& url) {
    // The URL waits here until the alert is answered; the tag set below is how alertDissmissedBy
    // recognises this alert.
    pendingOutsideURL_ = url;
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string("提示"));
    // The whole URL is shown so that the user can see what the page wants opened.
    alert->setContent("页面请求打开“" + url->absoluteString() + "”，是否允许？");
    alert->setConfirmText(std::string("打开"));
    alert->setTag(kExternalURLAlertTag);
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self<KLWebViewController>()));
    alert->show();
}

void KLWebViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) {
    if (!alert || alert->tag() != kExternalURLAlertTag) return;
    // Taking the URL out before testing the answer clears it on refusal too, so one request can
    // open it at most once. Only index 1 opens it.
    auto url = std::exchange(pendingOutsideURL_, nullptr);
    if (index == 1 && url) UIApplication::sharedApplication()->openURL(url);
}

// Handles every URL that is not http or https. It returns false on each path because the URL is
// consumed here and the web view must not try to load it.
bool KLWebViewController::handleBridgeURL(const std::shared_ptr<NSURL>& url) {
    const std::string scheme = NSString::lowercaseString(url->scheme().value_or(""));
    if (scheme == kKLAppURLScheme) {
        if (!pageIsTrusted()) {
            platform::log::info("web page: an app link from a page of another host is ignored");
            return false;
        }
        // "menu" is answered before allowAppRoute, so showing or hiding the share item does not
        // use up the page's allowance of app links.
        if (NSString::lowercaseString(url->host().value_or("")) == "menu") {
            const ValueDictionary query = NSDictionary_URLEncoding::decodeString(url->query().value_or(""));
            const Value* hide = query.find("hide");
            // A missing or empty "hide" leaves the item as it is: "hide=1" removes it and "hide=0"
            // shows it.
            if (hide && hide->isString() && !hide->stringValue().value_or("").empty()) setShareItemShown(!hide->boolValue());
            return false;
        }
        if (!allowAppRoute()) return false;
        KLURLHandler::sharedHandler()->handlerUrl(url);
        return false;
    }
    // Inert schemes are refused before the system is asked at all; what remains must have an app
    // able to open it and still needs the user's consent.
    if (webSchemeIsInert(scheme) || !UIApplication::sharedApplication()->canOpenURL(url)) {
        platform::log::info("web page: a link of the scheme {} is ignored", scheme);
        return false;
    }
    confirmOutsideURL(url);
    return false;
}

// Lets one app link through per interval, so a page cannot open screens in a rapid stream.
bool KLWebViewController::allowAppRoute() {
    const std::int64_t now = platform::Clock::monotonicNanos();
    const std::uint64_t era = platform::Clock::era();
    // Time runs from the last link let through, as dropped ones do not update lastAppRoute_. With
    // an interval of one second, links at 0, 0.4 and 1.1 seconds give pass, drop, pass.
    if (lastAppRoute_ && platform::Clock::nanosSince(lastAppRoute_->first, lastAppRoute_->second) <
                             platform::secondsToNanos(kKLWebAppRouteInterval)) {
        if (!appRoutesDropped_) {
            appRoutesDropped_ = true;
            platform::log::info("web page: app links come faster than one a second; the others are dropped");
        }
        return false;
    }
    // Two readings of different eras cannot be compared: a switch of clocks starts afresh.
    lastAppRoute_ = std::make_pair(now, era);
    return true;
}

// The order of the tests matters: other schemes go to the bridge, the first https load to the
// pre-connection, and only then are the special hosts compared. A false result means the web view
// does not load the URL, though it may have been dealt with here.
std::optional<bool> KLWebViewController::webViewShouldStartLoadWithRequestNavigationType(const UIWebViewRef&,
                                                                                         const NSURLRequestPtr& request,
                                                                                         UIWebViewNavigationType) {
    auto url = request ? request->URL() : nullptr;
    if (!url) return false;
    const std::string scheme = NSString::lowercaseString(url->scheme().value_or(""));
    if (!webSchemeIsHTTP(scheme)) return handleBridgeURL(url);
    if (scheme == "https" && !hasAuth_) {
        // Only the newest address matters, so an earlier pre-connection is cancelled before it can
        // answer and load its own page.
        if (connection_) connection_->cancel();
        connection_ = NSURLConnection::connectionWithRequest(
            NSURLRequest::requestWithURL(url), std::dynamic_pointer_cast<NSURLConnectionDataDelegate>(self<KLWebViewController>()));
        return false;
    }
    const std::string host = NSString::lowercaseString(url->host().value_or(""));
    // The host "n" marks a share link whose path is the payload; it is never loaded as a page.
    if (host == "n") {
        if (pageIsTrusted()) {
            shareWithBase64(url->percentEncodedPath());
        } else {
            platform::log::info("web page: a share link from a page of another host is ignored");
        }
        return false;
    }
    // A link to the web app's own host leads back to the app's root screen instead of loading. The
    // empty test keeps an unset setting from matching URLs without a host.
    if (!host.empty() && host == webAppHost()) {
        if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
        return false;
    }
    return true;
}

// ---- The https pre-connection ----

void KLWebViewController::connectionWillSendRequestForAuthenticationChallenge(
    const std::shared_ptr<NSURLConnection>& connection, const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) {
    // The URL layer asks only once the server's certificate and host name were verified; a
    // server that fails ends in connectionDidFailWithError instead.
    if (challenge->protectionSpace()->authenticationMethod() == NSURLAuthenticationMethodServerTrust &&
        challenge->protectionSpace()->serverTrust()) {
        challenge->sender()->useCredentialForAuthenticationChallenge(
            NSURLCredential::credentialForTrust(challenge->protectionSpace()->serverTrust()), challenge);
        return;
    }
    (void)connection;
    // Other kinds of challenge, such as a password request, go on without a credential. Each
    // challenge needs an answer, or the connection would keep waiting.
    challenge->sender()->continueWithoutCredentialForAuthenticationChallenge(challenge);
}

void KLWebViewController::connectionDidReceiveResponse(const std::shared_ptr<NSURLConnection>& connection,
                                                       const NSHTTPURLResponsePtr&) {
    // Must be set before loadRequest below: that load passes through the should-start callback
    // again and would otherwise start another pre-connection without end.
    hasAuth_ = true;
    // Read before cancelling. After redirects the current request is the one that was finally
    // answered, so the web view starts from there.
    auto current = connection ? connection->currentRequest() : nullptr;
    if (connection) connection->cancel();
    // A connection that has since been replaced must not clear its successor.
    if (connection == connection_) connection_.reset();
    if (current && webview_) webview_->loadRequest(current);
}

void KLWebViewController::connectionDidFailWithError(const std::shared_ptr<NSURLConnection>& connection,
                                                     const NSErrorPtr& error) {
    // hasAuth_ stays as it was, so after a failed first attempt the next https load goes through a
    // pre-connection again.
    if (connection == connection_) connection_.reset();
    // A server that failed verification (or never answered) is a failed load.
    webViewDidFailLoadWithError(webview_, error);
}

// ---- Sharing ----

void KLWebViewController::presentShare(const std::shared_ptr<SNSShareObject>& object) {
    lastShare_ = object;
    auto board = UIStoryboard::storyboardWithName(KLShareActionController::kStoryboardName, nullptr);
    auto controller = board ? board->instantiateInitialViewController() : nullptr;
    if (!controller) return;
    // The object is handed over before the controller is presented, so the share screen has its
    // content when it appears.
    if (auto share = std::dynamic_pointer_cast<KLShareActionController>(controller)) share->setShareObject(object);
    UIViewController_ModalPresent::presentModalController(self<UIViewController>(), controller);
}

// Prefers the page's own share link and builds an object from title, address and first image only
// when there is none.
void KLWebViewController::shareWeb() {
    if (!webview_ || webview_->isLoading()) return;
    const std::string path = webview_->stringByEvaluatingJavaScriptFromString(kWebScriptFirstLinkToHostN);
    if (!path.empty()) {
        // A page of another host that contains such a link shares nothing; it does not fall back
        // to the plain page share.
        if (pageIsTrusted()) shareWithBase64(path);
        return;
    }
    auto object = alloc<SNSShareObject>();
    object->setTitle(pageTitle());
    object->setUrl(unsignedAddress(webview_->stringByEvaluatingJavaScriptFromString("window.location.href")));
    const std::string image = webview_->stringByEvaluatingJavaScriptFromString(kWebScriptFirstImageSource);
    if (!image.empty()) object->setImgUrl(image);
    presentShare(object);
}

// Expects a slash followed by base64 of a JSON object, as a link path has it: "/eyJ0IjoiSGkifQ=="
// decodes to {"t":"Hi"} and shares the title "Hi". Anything that does not decode to an object is
// ignored silently.
void KLWebViewController::shareWithBase64(const std::string& path) {
    if (path.size() < 2) return;
    auto text = NSString_Encoding::decodeFromBase64(path.substr(1));
    if (!text) return;
    // With exceptions switched off, malformed text gives a discarded value, which the object test
    // below turns away.
    nlohmann::json payload = nlohmann::json::parse(*text, nullptr, false);
    if (!payload.is_object()) return;
    // Missing fields and fields that are not strings read as empty, so a wrong type in the payload
    // cannot throw.
    auto field = [&payload](const char* key) {
        auto it = payload.find(key);
        return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto object = alloc<SNSShareObject>();
    object->setTitle(field("t"));
    object->setDes(field("d"));
    object->setUrl(unsignedAddress(field("u")));
    if (!field("i").empty()) object->setImgUrl(field("i"));
    // The page may supply a picture through its own appGetImg function; an empty result leaves the
    // object with just the image URL, if there was one.
    const std::string image = webview_ ? webview_->stringByEvaluatingJavaScriptFromString("appGetImg();") : std::string();
    if (!image.empty()) object->setImgData(platform::base64DecodeIgnoringUnknown(image));
    presentShare(object);
}

// ---- The discovery tab ----

KLStaticWebController::~KLStaticWebController() {
    if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// baseUrl_ keeps the address unsigned so that it can be signed afresh later. Both fields are set
// before the base call, which may start loading at once.
void KLStaticWebController::setWebUrl(const std::string& address) {
    baseUrl_ = address;
    finishLoad_ = false;
    KLWebViewController::setWebUrl(address);
}

void KLStaticWebController::viewDidLoad() {
    KLWebViewController::viewDidLoad();
    setHideNavigationBar(false);
    // Removes the back item the base class has just set, because a tab's first screen has nowhere
    // to go back to.
    setLeftItem(nullptr);
    if (auto scroll = webview_->scrollView()) {
        scroll->setContentInset(UIEdgeInsetsMake(0, 0, 45, 0));
        scroll->setScrollIndicatorInsets(UIEdgeInsetsMake(0, 0, 45, 0));
    }
    // Covers a controller whose awakeFromNib did not run; if it did, this call does nothing.
    observeSession();
}

void KLStaticWebController::awakeFromNib() {
    KLWebViewController::awakeFromNib();
    // From its creation, not its view's loading: a tab never opened still follows the session.
    observeSession();
}

void KLStaticWebController::observeSession() {
    // The flag keeps a second call from adding a second observer, which would reload the page
    // twice per change, and tells the destructor whether there is one to remove.
    if (observing_) return;
    observing_ = true;
    NSNotificationCenter::defaultCenter()->addObserver(
        self<NSObject>(), SEL("authStateChanged", &KLStaticWebController::authStateChanged), kAuthStateChangedNotification, nullptr);
}

// Signing the plain address again gives the new user's signature after a login and none after a
// logout; starting from webUrl_ would keep the old user's.
void KLStaticWebController::authStateChanged() { setWebUrl(baseUrl_); }

void KLStaticWebController::viewWillAppear(bool animated) {
    KLWebViewController::viewWillAppear(animated);
    // Tries again on each appearance until a load has finished, so a tab that failed while offline
    // recovers when reopened. A load still running is left alone.
    if (!finishLoad_ && !webUrl_.empty() && webview_ && !webview_->isLoading()) loadWebUrl();
    UsageAnalytics::primary()->beginLogPageView("Discovery");
}

void KLStaticWebController::viewDidDisappear(bool animated) {
    KLWebViewController::viewDidDisappear(animated);
    UsageAnalytics::primary()->endLogPageView("Discovery");
}

void KLStaticWebController::webViewDidFinishLoad(const UIWebViewRef& webView) {
    KLWebViewController::webViewDidFinishLoad(webView);
    finishLoad_ = true;
    // Has to follow the base call, which may have added back and close items.
    setLeftItem(nullptr);
}

// Only clicked links are treated differently; the tab's own loads, redirects and script
// navigations follow the base rules, including the pre-connection.
std::optional<bool> KLStaticWebController::webViewShouldStartLoadWithRequestNavigationType(const UIWebViewRef& webView,
                                                                                           const NSURLRequestPtr& request,
                                                                                           UIWebViewNavigationType type) {
    if (type != UIWebViewNavigationTypeLinkClicked) {
        return KLWebViewController::webViewShouldStartLoadWithRequestNavigationType(webView, request, type);
    }
    auto url = request ? request->URL() : nullptr;
    if (!url) return false;
    const std::string scheme = NSString::lowercaseString(url->scheme().value_or(""));
    if (!webSchemeIsHTTP(scheme)) return handleBridgeURL(url);
    if (NSString::lowercaseString(url->host().value_or("")) == "n") {
        if (pageIsTrusted()) shareWithBase64(url->percentEncodedPath());
        return false;
    }
    // Another page opens as a screen of its own; the tab keeps its page.
    KLURLHandler::sharedHandler()->handlerUrl(url);
    return false;
}
