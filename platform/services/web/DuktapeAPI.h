#pragma once
// The Duktape API as this build compiles the engine: its config (generated from the package's
// own, with the interrupt counter and C++ exceptions on) before the API header. For .cpp files
// only: keep it out of headers.

#include "kelo_duk_config.h"

#include <duktape.h>
