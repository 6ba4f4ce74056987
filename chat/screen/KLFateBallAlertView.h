#pragma once
// The fate ball's pop-up (tag 8888): the ride's match page in a rounded frame over a dimming
// shadow, a looping figure animation, a close button, and "再戳我一下" when a load fails.
//
// The page's bridge: a navigation to the pseudo-host "n" is never loaded; while the pop-up
// shows a page of the operator's hosts, the rest of its address after the leading "/" is read
// as Base64 of a JSON object ("t" title, "d" description, "i" image, "u" page) and handed to
// the share screen with the picture the page's "appGetImg" gives for "i" (the address passed
// as a JSON string literal). A payload that is not Base64 of a JSON object opens nothing
// (logged). Links to the host "n" from pages of other hosts are ignored; those pages still load.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/NSData.h"
#include "platform/services/web/UIWebView.h"
#include "platform/uikit/view/UIView.h"

class SNSShareObject;
class UIActivityIndicatorView;
class UIButton;
class UIImageView;

class KLFateBallAlertViewDelegate {
public:
    virtual ~KLFateBallAlertViewDelegate() = default;
    virtual void closeFateBallAlertView() {}
};

class KLFateBallAlertView : public UIView, public UIWebViewDelegate {
public:
    static constexpr long kTag = 8888;

    // The view's subview tagged 8888 when it has one, else a new pop-up tagged 8888 (not added).
    static std::shared_ptr<KLFateBallAlertView> initWithView(const std::shared_ptr<UIView>& view);

    const std::string& startURLString() const { return startURLString_; }
    void setStartURLString(const std::string& address) { startURLString_ = address; }
    std::shared_ptr<KLFateBallAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLFateBallAlertViewDelegate>& delegate) { delegate_ = delegate; }
    const std::string& lastShareReqURLString() const { return lastShareReqURLString_; }
    bool isFromInternet() const { return isFromInternet_; }
    const std::shared_ptr<SNSShareObject>& shareObj() const { return shareObj_; }

    const std::shared_ptr<UIView>& webMainView() const { return webMainView_; }
    const UIWebViewRef& webView() const { return webView_; }
    const std::shared_ptr<UIButton>& closeBtn() const { return closeBtn_; }
    const std::shared_ptr<UIImageView>& animationUIImageVIew() const { return animationUIImageVIew_; }
    const std::shared_ptr<UIButton>& reloadBtn() const { return reloadBtn_; }
    const std::shared_ptr<UIActivityIndicatorView>& indicator() const { return indicator_; }

    void showView();
    void clickCloseBtn();
    void reload();
    void dismissPopView();

    // True when the request was the bridge's (and so not loaded).
    bool handleURLRequest(const NSURLRequestPtr& request);
    // The share object of the last bridge request (nullptr when it does not read), or shareObj.
    std::shared_ptr<SNSShareObject> decodeShareReq();
    NSData getImageDataFromWebView(const std::string& imageAddress);
    void shareToSNS();

    std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(const UIWebViewRef& webView,
                                                                        const NSURLRequestPtr& request,
                                                                        UIWebViewNavigationType type) override;
    void webViewDidStartLoad(const UIWebViewRef& webView) override;
    void webViewDidFinishLoad(const UIWebViewRef& webView) override;
    void webViewDidFailLoadWithError(const UIWebViewRef& webView, const NSErrorPtr& error) override;

private:
    void loadFromNib();
    bool showsOperatorPage() const;

    std::string startURLString_;
    std::string lastShareReqURLString_;
    bool isFromInternet_ = false;
    std::shared_ptr<SNSShareObject> shareObj_;
    std::weak_ptr<KLFateBallAlertViewDelegate> delegate_;
    std::shared_ptr<UIView> webMainView_;
    UIWebViewRef webView_;
    std::shared_ptr<UIButton> closeBtn_;
    std::shared_ptr<UIImageView> animationUIImageVIew_;
    std::shared_ptr<UIView> boxV_;
    std::shared_ptr<UIButton> reloadBtn_;
    std::shared_ptr<UIActivityIndicatorView> indicator_;
};
