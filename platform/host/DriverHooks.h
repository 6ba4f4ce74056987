#pragma once
// The driver's hooks live with the foundation, so that the services below the host can
// register theirs; the host's driver and scripts reach them through this header.

#include "platform/foundation/base/DriverHooks.h"
