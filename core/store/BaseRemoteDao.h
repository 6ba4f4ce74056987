#pragma once
// The server step of one data-control request: signs the descriptor's parameters as they stand
// (reserved keys included), posts them to its address with the "klcinfo" client information,
// turns the reply (or the failure) into a result and hands the descriptor back to the
// dispatcher. It takes kDataControlRoad of core/api/ServerReply.h. It lives until its request
// has finished.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"

class DataControlRender;
class ErrorEntity;
class HttpModelClass;

class BaseRemoteDao : public NSObject {
public:
    // Sends the request (nothing without a requestName).
    void getRemoteData(const std::shared_ptr<DataControlRender>& render);

    // The reply's error: code 0 (or none) is success (code 0); no JSON object is 102.
    std::shared_ptr<ErrorEntity> checkResponseError(const std::optional<Json>& reply) const;
    // The error of a request that failed: 101 not connected, 103 timed out, 102 otherwise.
    std::shared_ptr<ErrorEntity> receivedDataFailToParser(const NSErrorPtr& error) const;
    // The record made from the reply, or an error (104) when it cannot be made.
    std::shared_ptr<NSObject> receivedDataSuccessToParser(const Json& reply, const HttpModelClass& cls) const;
    // Finishes the request: code 205 ends the session, anything else goes back to the
    // dispatcher in the descriptor.
    void resultObjectReturn(const std::shared_ptr<DataControlRender>& render, const std::shared_ptr<NSObject>& result);

    const std::shared_ptr<DataControlRender>& requestRender() const { return requestRender_; }

private:
    std::shared_ptr<DataControlRender> requestRender_;
    std::uint64_t session_ = 0;  // the session the request was sent under
};
