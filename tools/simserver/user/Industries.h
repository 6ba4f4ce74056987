#pragma once
// "V3/User/getIndustries": the industries a profile can name, {"industries": [{"id", "name",
// "create_time"}]}, in the order of the world's "industries" (a scenario key); open to anyone,
// logged in or not.

namespace simserver {

struct ServerContext;

void registerIndustryRoutes(ServerContext& context);

}  // namespace simserver
