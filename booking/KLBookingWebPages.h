#pragma once
// The operator's pages the booking screens open: the web base address of the environment with
// "static" appended and a page path, shown in the "WebView" storyboard's page pushed on the
// given navigation controller.

#include <memory>
#include <string>

class UINavigationController;

inline constexpr const char* kBillingPage = "/h5/zhuanche/billing.html";
inline constexpr const char* kInterCityBillingPage = "/h5/zhuanche/billing_rule/index_cj.html";
inline constexpr const char* kGoodsRulePage = "/h5/zhuanche/shunlu/sls.html";
inline constexpr const char* kGoodsAgreementPage = "/h5/zhuanche/shunlu/sls_xy.html";
inline constexpr const char* kInsuranceRulePage = "/h5/zhuanche/vidadu/html/bxrule.html";
inline constexpr const char* kMultiRideRulePage = "/h5/zhuanche/duopin/rule.html";
inline constexpr const char* kServedAreaPage = "/h5/zhuanche/vidadu/html/ktqy.html";

namespace KLBookingWebPages {

// The page's address: WebHost + "/static" + path.
std::string address(const std::string& path);
// Pushes the web page of the address; nothing without a navigation controller.
void open(const std::shared_ptr<UINavigationController>& navigation, const std::string& path);

}  // namespace KLBookingWebPages
