#pragma once
// The screen each of the app's URL routes opens (see KLURLHandler), installed at start-up.

#include <map>
#include <string>

#include "shell/routing/KLURLHandler.h"

namespace KLAppRoutes {

// By route host; every route of KLURLHandler::routes() has one.
std::map<std::string, KLURLHandler::RouteScreen> screens();

}  // namespace KLAppRoutes
