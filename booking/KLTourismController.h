#pragma once
// The tourism booking form ("周边游约车"): in a scroll view the one-way / round-trip departure
// tabs, the person count, the start and the destination (the tourist spot) and the function
// bar; fixed at the bottom the white panel (hidden until the presenter shows it) with the
// price ("含高速费及最高四十万保险") and the confirm button over it. The form only builds and
// lays out its views; its presenter (KLTourismProxy) is connected before the layout.
//
//   departure tabs  10 below the top, 100          persons        below them, 45
//   start           below the persons, 45          destination    below the start, 45
//   function bar    10 below, 75, >= 10 above the end
//   separators      0.5, grey 221, 15 in, under the tabs and under the persons
//   bottom panel 153, price 70 above the bottom (73), confirm 15 above it (40, 17 in)

#include <memory>

#include "booking/KLBookFormPresenter.h"
#include "booking/KLConfirmBookView.h"
#include "booking/KLEndAddressView.h"
#include "booking/KLFunctionView.h"
#include "booking/KLPersonCountView.h"
#include "booking/KLPriceView.h"
#include "booking/KLRoundTimeTabView.h"
#include "booking/KLStartAddressView.h"
#include "ui/screens/KLBaseController.h"

class UIScrollView;

inline constexpr const char* kTourismPriceTips = "含高速费及最高四十万保险";

class KLTourismController : public KLBaseController {
public:
    static constexpr CGFloat kTimeHeight = 100;
    static constexpr CGFloat kFieldHeight = 45;
    static constexpr CGFloat kFunctionHeight = 75;
    static constexpr CGFloat kBottomPanelHeight = 153;

    const KLBookFormPresenterRef& proxy() const { return proxy_; }
    void setProxy(const KLBookFormPresenterRef& proxy) { proxy_ = proxy; }

    void viewDidLoad() override;
    void p_setupLayout();

    const KLRoundTimeTabViewRef& timeView() const { return timeView_; }
    const KLPersonCountViewRef& personCountView() const { return personCountView_; }
    const KLStartAddressViewRef& startAddressView() const { return startAddressView_; }
    const KLEndAddressViewRef& endAddressView() const { return endAddressView_; }
    const KLFunctionViewRef& functionView() const { return functionView_; }
    const KLPriceViewRef& priceView() const { return priceView_; }
    const KLConfirmBookViewRef& confirmBookView() const { return confirmBookView_; }
    const UIViewRef& containerView() const { return containerView_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const UIViewRef& scrollContent() const { return scrollContent_; }
    const UIViewRef& firstSeparator() const { return separators_[0]; }
    const UIViewRef& secondSeparator() const { return separators_[1]; }

private:
    KLBookFormPresenterRef proxy_;
    KLRoundTimeTabViewRef timeView_;
    KLPersonCountViewRef personCountView_;
    KLStartAddressViewRef startAddressView_;
    KLEndAddressViewRef endAddressView_;
    KLFunctionViewRef functionView_;
    KLPriceViewRef priceView_;
    KLConfirmBookViewRef confirmBookView_;
    UIViewRef containerView_;
    std::shared_ptr<UIScrollView> scrollView_;
    UIViewRef scrollContent_;
    UIViewRef separators_[2];
};
using KLTourismControllerRef = std::shared_ptr<KLTourismController>;
