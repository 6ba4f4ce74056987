/*
 * Forwards the render to a BaseRemoteDao made for this one call and keeps nothing itself.
 */
#include "core/store/HttpManager+DataControl.h"

#include "core/store/BaseRemoteDao.h"

namespace HttpManager_DataControl {

void getRemoteData(const std::shared_ptr<DataControlRender>& render) {
    alloc<BaseRemoteDao>()->getRemoteData(render);
}

}  // namespace HttpManager_DataControl
