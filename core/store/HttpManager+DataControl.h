#pragma once
// The older client's entry to the data-control layer's server step.

#include <memory>

class DataControlRender;

namespace HttpManager_DataControl {

// A new BaseRemoteDao sends the descriptor's request.
void getRemoteData(const std::shared_ptr<DataControlRender>& render);

}  // namespace HttpManager_DataControl
