#pragma once
// The goods-delivery form: pick-up time, goods, start and destination, the function bar (no
// message column) in a scroll view, and at the bottom the price panel and the confirm button
// over a white panel that stays hidden until the presenter shows it. The form only builds and
// lays out its views; its presenter wires them (connectWithUIController) before the layout.

#include <memory>

#include "booking/KLAddressView.h"
#include "booking/KLBookFormPresenter.h"
#include "booking/KLConfirmBookView.h"
#include "booking/KLFunctionView.h"
#include "booking/KLItemView.h"
#include "booking/KLPriceView.h"
#include "booking/KLTimeView.h"
#include "ui/screens/KLBaseController.h"

class UIScrollView;

inline constexpr const char* kTransportPriceTips = "车主不方便停车，请您将物品送至车内";

class KLTransportController : public KLBaseController {
public:
    static constexpr CGFloat kFieldHeight = 52;
    static constexpr CGFloat kAddressHeight = 104;
    static constexpr CGFloat kFunctionHeight = 75;
    static constexpr CGFloat kBottomPanelHeight = 153;

    const KLBookFormPresenterRef& proxy() const { return proxy_; }
    void setProxy(const KLBookFormPresenterRef& proxy) { proxy_ = proxy; }

    void viewDidLoad() override;
    void p_setupLayout();

    const KLTimeViewRef& timeView() const { return timeView_; }
    const KLItemViewRef& itemView() const { return itemView_; }
    const KLAddressViewRef& addressView() const { return addressView_; }
    const KLFunctionViewRef& functionView() const { return functionView_; }
    const KLPriceViewRef& priceView() const { return priceView_; }
    const KLConfirmBookViewRef& confirmBookView() const { return confirmBookView_; }
    const UIViewRef& containerView() const { return containerView_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const UIViewRef& scrollContent() const { return scrollContent_; }

private:
    KLBookFormPresenterRef proxy_;
    KLTimeViewRef timeView_;
    KLItemViewRef itemView_;
    KLAddressViewRef addressView_;
    KLFunctionViewRef functionView_;
    KLPriceViewRef priceView_;
    KLConfirmBookViewRef confirmBookView_;
    UIViewRef containerView_;
    std::shared_ptr<UIScrollView> scrollView_;
    UIViewRef scrollContent_;
};
using KLTransportControllerRef = std::shared_ptr<KLTransportController>;
