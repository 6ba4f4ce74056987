/*
 * Defines the industry list's mapped field and fetches the list through the shared HTTP manager,
 * handing it on only when the reply is usable.
 */
#include "core/model/IndustyEntityList.h"

#include "core/api/HttpManager.h"
#include "core/model/IndustryEntity.h"

KL_MODEL_DEFINE(IndustyEntityList, KL_FIELD(industries))

void IndustyEntityList::requestCached(std::function<void(const std::vector<std::shared_ptr<IndustryEntity>>&)> loaded) {
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getIndustries", {}, true, 86400,
        [loaded](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto list = std::dynamic_pointer_cast<IndustyEntityList>(model);
            // A reply without a status counts as success; an empty `loaded` must stop here,
            // because calling an empty std::function throws.
            if ((status && status->code() != 0) || !list || !loaded) return;
            loaded(list->industries);
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr&) {}, HttpModelClass::of<IndustyEntityList>());
}
