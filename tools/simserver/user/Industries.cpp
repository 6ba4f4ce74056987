/*
 * Answers with the world's stored "industries" setting, or with an empty array when that is unset
 * or not an array, so the reply always carries a list.
 */
#include "tools/simserver/user/Industries.h"

#include <nlohmann/json.hpp>

#include "tools/simserver/core/ServerContext.h"

namespace simserver {

void registerIndustryRoutes(ServerContext& ctx) {
    ctx.router.add("V3/User/getIndustries", Access::OptionalUser, [&ctx](ApiRequest&) {
        nlohmann::json industries = nlohmann::json::array();
        if (auto stored = ctx.world.setting("industries"); stored && stored->is_array()) industries = *stored;
        return Reply::ok("成功", {{"industries", industries}});
    });
}

}  // namespace simserver
