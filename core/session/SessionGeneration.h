#pragma once
// Which login session is current (KLAuth.h): a number that changes whenever a session is kept
// or ended, logged out counting as a session of its own. A request records it when it is sent,
// so that a late reply can tell whether the session it speaks of is still the current one.

#include <cstdint>

std::uint64_t KLAuthSessionGeneration();
