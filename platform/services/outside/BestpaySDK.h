#pragma once
// The wallet-payment SDK as the app uses it here: paying a server-made order, and the payment
// result coming back through the app's URL scheme "ezfkelo". Calls are written to the service
// journal ("bestpay" ...).
//
// The order information is the server's "KEY=value" pairs joined by "&"; "ORDERSEQ" is the
// server's reference and "ORDERAMOUNT" the amount. The payment goes through the outside apps'
// hand-over (OutsideApps.h); the wallet comes back with "<scheme>://pay?resultStatus=00" (00
// paid, 01 cancelled, 02 failed) through the application's open-URL path.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"

class NSURL;
class UIViewController;

class BestpayNativeModel : public NSObject {
public:
    std::string orderInfo;
    int launchType = 0;  // 0: the wallet app
    std::string scheme;  // the app's callback scheme
};

class BestpaySDK {
public:
    // (result: the URL's query items, "resultStatus" among them when the wallet sent one).
    using StandbyCallback = std::function<void(const ValueDictionary& result)>;
    static void processOrderWithPaymentResult(const std::shared_ptr<NSURL>& url, StandbyCallback callback);
    static int processedCount();

    // Hands the order to the wallet; the callback is the SDK's own report, not called by the
    // wallet app's return.
    static void payWithOrder(const std::shared_ptr<BestpayNativeModel>& order,
                             const std::shared_ptr<UIViewController>& from, StandbyCallback callback);
};
