#pragma once
// The payment app's SDK as the app uses it: paying a server-signed order text with the app's
// callback scheme and a callback block. Calls are written to the service journal ("alipay"
// ...).
//
// The order text is the server's "key=\"value\"" pairs joined by "&"; "out_trade_no" is the
// server's reference and "total_fee" the amount. The payment goes through the outside apps'
// hand-over (OutsideApps.h): with the payment app installed the app leaves for it, else the
// SDK's own page plays in the app. The user comes back through the callback block, given the
// result {"resultStatus": "9000" paid, "6001" cancelled, "4000" failed, "memo"}.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class AlipaySDK : public NSObject {
public:
    using CompletionBlock = std::function<void(const ValueDictionary& result)>;

    static std::shared_ptr<AlipaySDK> defaultService();

    void payOrder(const std::string& orderString, const std::string& scheme, CompletionBlock callback);
    // The schemes the payments named (for tests of the app's URL types).
    const std::string& lastScheme() const { return lastScheme_; }

private:
    std::string lastScheme_;
};
