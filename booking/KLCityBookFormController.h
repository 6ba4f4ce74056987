#pragma once
// The twin booking forms of same-city and intercity rides (KLSameCityController,
// KLInterCityController): a scroll view with the banner, the departure, the person count, the
// address pair and the function bar, and fixed at the bottom the white panel with the price
// and the confirm button over it. The form only builds and lays out its views; the presenter
// it holds wires them (connectWithUIController, before the layout).
//
//   banner         top of the scroll content, full width, height 0 (the presenter sets 50)
//   time           10 below the banner, 45          person count   below it, 45
//   address pair   below it, 90                     function bar   10 below, 75, >= 10 above the end
//   bottom panel   bottom of the content, 153       price          70 above the bottom, 73
//   confirm        15 above the bottom, 17 in from both sides, 40
//   scroll view    down to the bottom panel; its content always one point taller

#include <memory>
#include <string>

#include "booking/KLAddressView.h"
#include "booking/KLBookFormPresenter.h"
#include "booking/KLConfirmBookView.h"
#include "booking/KLFunctionView.h"
#include "booking/KLPersonCountView.h"
#include "booking/KLPriceView.h"
#include "booking/KLTimeView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/screens/KLBaseController.h"

class KLAdView;
class UIScrollView;

class KLCityBookFormController : public KLBaseController {
public:
    static constexpr CGFloat kFieldHeight = 45;
    static constexpr CGFloat kAddressHeight = 90;
    static constexpr CGFloat kFunctionHeight = 75;
    static constexpr CGFloat kBottomPanelHeight = 153;
    static constexpr CGFloat kAdHeight = 50;

    const KLBookFormPresenterRef& proxy() const { return proxy_; }
    void setProxy(const KLBookFormPresenterRef& proxy) { proxy_ = proxy; }

    void viewDidLoad() override;
    void p_setupLayout();
    // The banner's height (0 until an ad arrives).
    void setAdViewHeight(CGFloat height);

    const std::shared_ptr<KLAdView>& adView() const { return adView_; }
    const KLTimeViewRef& timeView() const { return timeView_; }
    const KLPersonCountViewRef& personCountView() const { return personCountView_; }
    const KLAddressViewRef& addressView() const { return addressView_; }
    const KLFunctionViewRef& functionView() const { return functionView_; }
    const KLPriceViewRef& priceView() const { return priceView_; }
    const KLConfirmBookViewRef& confirmBookView() const { return confirmBookView_; }
    const UIViewRef& containerView() const { return containerView_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const UIViewRef& scrollContent() const { return scrollContent_; }

protected:
    // The price panel's small print.
    virtual std::string priceTips() const = 0;
    // Whether the bottom panel starts hidden.
    virtual bool hidesBottomPanelAtFirst() const { return false; }

private:
    KLBookFormPresenterRef proxy_;
    std::shared_ptr<KLAdView> adView_;
    KLTimeViewRef timeView_;
    KLPersonCountViewRef personCountView_;
    KLAddressViewRef addressView_;
    KLFunctionViewRef functionView_;
    KLPriceViewRef priceView_;
    KLConfirmBookViewRef confirmBookView_;
    UIViewRef containerView_;
    std::shared_ptr<UIScrollView> scrollView_;
    UIViewRef scrollContent_;
    cb::ConstraintRef adHeight_;
};
using KLCityBookFormControllerRef = std::shared_ptr<KLCityBookFormController>;
