#pragma once
// The wallet-payment SDK as the app uses it here: the payment result coming back through the
// app's URL scheme "ezfkelo". Calls are written to the service journal ("bestpay" ...).

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/values/Value.h"

class NSURL;

class BestpaySDK {
public:
    // (result: the URL's query items, "resultStatus" among them when the wallet sent one).
    using StandbyCallback = std::function<void(const ValueDictionary& result)>;
    static void processOrderWithPaymentResult(const std::shared_ptr<NSURL>& url, StandbyCallback callback);
    static int processedCount();
};
