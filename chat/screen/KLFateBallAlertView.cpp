/*
 * Shows a web page in a pop-up and turns a special link on that page into a native share screen.
 * The start address must be set before showView, which starts the animation, loads the page and
 * puts the pop-up on screen. The web view's callbacks drive the spinner and the retry button and
 * pass each navigation to handleURLRequest. A link whose host is "n" is not loaded: its path is
 * kept, decodeShareReq turns it into a share object, and shareToSNS presents the share screen with
 * it.
 */
#include "chat/screen/KLFateBallAlertView.h"

#include <nlohmann/json.hpp>

#include "core/api/NSString+Encoding.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/Log.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/text/Base64.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/routing/KLWebViewController.h"
#include "shell/share/KLShareActionController.h"
#include "shell/share/SNSShareObject.h"
#include "ui/UIView+Loading.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/ViewZoom.h"

KELO_CLASS(KLFateBallAlertView) {}

namespace {

// The pop-up's own layout (what its nib holds).
constexpr CGFloat kFateAlertWidth = 300;
constexpr CGFloat kFateAlertHeight = 440;
constexpr CGFloat kFateAlertTop = 40;  // the page frame starts below the close button and the figure
constexpr std::size_t kFateShareRequestPrefix = 9;  // "http://n/"

}  // namespace

// Gives back the alert already inside the view, found by its tag, so that a second one is not
// made; the cast rejects another kind of view with the same tag. With a null view a new alert is
// made each time. The new alert is not added to the view here.
std::shared_ptr<KLFateBallAlertView> KLFateBallAlertView::initWithView(const std::shared_ptr<UIView>& view) {
    if (view) {
        if (auto existing = std::dynamic_pointer_cast<KLFateBallAlertView>(view->viewWithTag(kTag))) return existing;
    }
    auto alert = alloc<KLFateBallAlertView>();
    alert->initWithFrame(CGRectMake(0, 0, kFateAlertWidth, kFateAlertHeight));
    alert->loadFromNib();
    alert->setTag(kTag);
    return alert;
}

// The order of adding sets what lies on top: the page comes first, the figure and the close button
// later. The page area takes the lower 400 of the 440 points, and the other two sit in the 40
// above it.
void KLFateBallAlertView::loadFromNib() {
    setBackgroundColor(UIColor::clearColor());
    webMainView_ = alloc<UIView>();
    webMainView_->initWithFrame(CGRectMake(0, kFateAlertTop, kFateAlertWidth, kFateAlertHeight - kFateAlertTop));
    webMainView_->setBackgroundColor(UIColor::whiteColor());
    addSubview(webMainView_);
    webView_ = alloc<UIWebView>();
    webView_->initWithFrame(webMainView_->bounds());
    webMainView_->addSubview(webView_);
    boxV_ = alloc<UIView>();
    boxV_->initWithFrame(CGRectZero);
    addSubview(boxV_);
    animationUIImageVIew_ = alloc<UIImageView>();
    animationUIImageVIew_->initWithFrame(CGRectMake(8, 0, 54, kFateAlertTop));
    animationUIImageVIew_->setContentMode(UIViewContentModeScaleAspectFit);
    addSubview(animationUIImageVIew_);
    closeBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // Starts at 266 and is 32 wide, so it ends at 298, 2 points short of the right edge.
    closeBtn_->setFrame(CGRectMake(kFateAlertWidth - 34, 2, 32, 32));
    closeBtn_->setAccessibilityLabel("关闭");
    closeBtn_->addTarget(self(), SEL("clickCloseBtn:", &KLFateBallAlertView::clickCloseBtn), UIControlEventTouchUpInside);
    addSubview(closeBtn_);
}

void KLFateBallAlertView::showView() {
    // Images that cannot be found are left out, so the list holds no null frame. With all twelve,
    // 1.5 seconds gives each 0.125 seconds, and a repeat count of 0 means without end.
    std::vector<UIImageRef> frames;
    for (int i = 1; i <= 12; ++i) {
        if (auto frame = UIImage::imageNamed("ios_figure_" + std::to_string(i)))
            frames.push_back(frame);
    }
    animationUIImageVIew_->setAnimationImages(frames);
    animationUIImageVIew_->setAnimationDuration(1.5);
    animationUIImageVIew_->setAnimationRepeatCount(0);
    animationUIImageVIew_->startAnimating();

    webView_->setScalesPageToFit(true);
    webView_->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(self()));
    // Built on the first call only; a later showView reuses the button and so does not add a
    // second one. The spinner below follows the same rule.
    if (!reloadBtn_) {
        reloadBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
        reloadBtn_->setFrame(CGRectMake(0, 0, 200, 60));
        for (UIControlState state : {UIControlStateNormal, UIControlStateHighlighted})
            reloadBtn_->setTitle("再戳我一下", state);
        reloadBtn_->setTitleColor(UIColor::darkGrayColor(), UIControlStateNormal);
        reloadBtn_->setTitleColor(UIColor::redColor(), UIControlStateHighlighted);
        reloadBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(20));
        reloadBtn_->titleLabel()->setNumberOfLines(2);
        reloadBtn_->addTarget(self(), SEL("reload", &KLFateBallAlertView::reload), UIControlEventTouchUpInside);
        reloadBtn_->setCenter(CGPointMake(bounds().size.width / 2, bounds().size.height / 2));
        addSubview(reloadBtn_);
    }
    // Stays hidden until webViewDidFailLoadWithError shows it.
    reloadBtn_->setHidden(true);
    if (!indicator_) {
        indicator_ = alloc<UIActivityIndicatorView>();
        indicator_->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
        indicator_->setCenter(CGPointMake(bounds().size.width / 2, bounds().size.height / 2));
        addSubview(indicator_);
    }
    indicator_->startAnimating();
    if (auto url = NSURL::URLWithString(startURLString_)) webView_->loadRequest(NSURLRequest::requestWithURL(url));

    ViewZoom::showPopupView(self<UIView>());
    webMainView_->layer()->setCornerRadius(4);
    webMainView_->setClipsToBounds(true);
    closeBtn_->setBackgroundImage(UIImage::imageNamed("icon_ball_close"), UIControlStateNormal);
    closeBtn_->setBackgroundImage(UIImage::imageNamed("icon_ball_close_press"), UIControlStateHighlighted);
}

// Takes the pop-up down before telling the delegate, so the delegate is called after the dismissal
// has been asked for.
void KLFateBallAlertView::clickCloseBtn() {
    ViewZoom::dismissPopView();
    if (auto d = delegate()) d->closeFateBallAlertView();
}

// Only takes the view out of its parent; unlike clickCloseBtn it does not tell the delegate.
void KLFateBallAlertView::dismissPopView() { removeFromSuperview(); }

// Repeats the current request if there is one with a usable address. After a first load that never
// got that far there may be none, so an address shorter than 9 characters counts as missing and
// the start address is loaded instead.
void KLFateBallAlertView::reload() {
    auto current = webView_->request();
    if (current && current->URL() && current->URL()->absoluteString().size() >= kFateShareRequestPrefix) {
        webView_->reload();
        return;
    }
    if (auto url = NSURL::URLWithString(startURLString_)) webView_->loadRequest(NSURLRequest::requestWithURL(url));
}

// ---- The page ----

std::optional<bool> KLFateBallAlertView::webViewShouldStartLoadWithRequestNavigationType(const UIWebViewRef&,
                                                                                         const NSURLRequestPtr& request,
                                                                                         UIWebViewNavigationType) {
    // The two answers are opposites: handleURLRequest says true when it has dealt with the link,
    // while the web view reads true as leave to load it.
    return !handleURLRequest(request);
}

void KLFateBallAlertView::webViewDidStartLoad(const UIWebViewRef&) {
    UIView_Loading::showLoading(self<UIView>(), "正在加载...");
    if (reloadBtn_) reloadBtn_->setHidden(true);
}

void KLFateBallAlertView::webViewDidFinishLoad(const UIWebViewRef&) {
    if (reloadBtn_) reloadBtn_->setHidden(true);
    if (indicator_) indicator_->stopAnimating();
    UIView_Loading::hideLoading(self<UIView>());
}

// The one callback that brings the retry button up; a new load or a finished one hides it again.
void KLFateBallAlertView::webViewDidFailLoadWithError(const UIWebViewRef&, const NSErrorPtr&) {
    if (reloadBtn_) reloadBtn_->setHidden(false);
    if (indicator_) indicator_->stopAnimating();
    UIView_Loading::hideLoading(self<UIView>());
}

// Judges the page now showing, not the link that was tapped. The scheme is lowercased before the
// comparison, and a missing scheme or host is treated as an empty string.
bool KLFateBallAlertView::showsOperatorPage() const {
    auto page = NSURL::URLWithString(webView_ ? webView_->pageURL() : std::string());
    if (!page) return false;
    const std::string scheme = NSString::lowercaseString(page->scheme().value_or(""));
    return (scheme == "http" || scheme == "https") && KLWebViewController::isKeloHost(page->host().value_or(""));
}

// Returns true when the link is used up and must not be loaded. That includes a share link from a
// page that showsOperatorPage turns down: it is logged and dropped, and lastShareReqURLString_
// stays as it was. A null request or any other host gives false, and the page loads normally.
bool KLFateBallAlertView::handleURLRequest(const NSURLRequestPtr& request) {
    auto url = request ? request->URL() : nullptr;
    if (!url || NSString::lowercaseString(url->host().value_or("")) != "n") return false;
    if (!showsOperatorPage()) {
        platform::log::info("fate ball: a share link from a page of another host is ignored");
        return true;
    }
    const std::string path = url->percentEncodedPath();
    // Drops the leading slash, so "/abc" is kept as "abc". The empty case is handled apart because
    // substr(1) on an empty string throws.
    lastShareReqURLString_ = path.empty() ? std::string() : path.substr(1);
    // Has to be set before shareToSNS, as it makes decodeShareReq read the kept link text instead
    // of returning shareObj_.
    isFromInternet_ = true;
    shareToSNS();
    return true;
}

std::shared_ptr<SNSShareObject> KLFateBallAlertView::decodeShareReq() {
    if (!isFromInternet_) return shareObj_;
    auto text = NSString_Encoding::decodeFromBase64(lastShareReqURLString_);
    // With false as the third argument, bad JSON gives a discarded value instead of an exception.
    // That value, the null used when decoding fails, and arrays or plain values are all turned
    // away by the is_object test.
    nlohmann::json payload = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!payload.is_object()) {
        platform::log::warn("fate ball: the share request is not Base64 of a JSON object");
        return nullptr;
    }
    // A missing key or a value that is not a string gives an empty string, so {"t": 5} leads to an
    // empty title and not to an exception.
    auto field = [&payload](const char* key) {
        auto it = payload.find(key);
        return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto object = alloc<SNSShareObject>();
    object->setTitle(field("t"));
    object->setDes(field("d"));
    object->setImgUrl(field("i"));
    object->setUrl(field("u"));
    // The address in "i" is used twice: it is stored as it is, and the page is asked for the
    // picture's bytes.
    object->setImgData(getImageDataFromWebView(field("i")));
    return object;
}

// Calls the page's own appGetImg function and decodes its answer as Base64. dump() adds the quotes
// and escapes, and throws on text that is not UTF-8; decodeShareReq passes a string taken from
// parsed JSON, where the parser has already checked this.
NSData KLFateBallAlertView::getImageDataFromWebView(const std::string& imageAddress) {
    // The address enters the script as a string literal, never as script text.
    const std::string script = "appGetImg(" + nlohmann::json(imageAddress).dump() + ");";
    const std::string answer = webView_ ? webView_->stringByEvaluatingJavaScriptFromString(script) : std::string();
    return platform::base64DecodeIgnoringUnknown(answer);
}

// Stops quietly if the request cannot be decoded or the storyboard gives no controller. The share
// object is handed over before the controller is presented, so it is there when the screen
// appears.
void KLFateBallAlertView::shareToSNS() {
    auto object = decodeShareReq();
    if (!object) return;
    auto board = UIStoryboard::storyboardWithName(KLShareActionController::kStoryboardName, nullptr);
    auto controller = board ? board->instantiateInitialViewController() : nullptr;
    if (!controller) return;
    if (auto share = std::dynamic_pointer_cast<KLShareActionController>(controller)) share->setShareObject(object);
    auto window = UIWindow::keyWindow();
    auto root = window ? std::dynamic_pointer_cast<UIViewController>(window->rootViewController()) : nullptr;
    UIViewController_ModalPresent::presentModalController(root, controller);
}
