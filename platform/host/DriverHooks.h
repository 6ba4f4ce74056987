#pragma once
// The driver's commands and busy checks live in the foundation, so that the services below
// the host can register theirs.
#include "platform/foundation/base/DriverHooks.h"
