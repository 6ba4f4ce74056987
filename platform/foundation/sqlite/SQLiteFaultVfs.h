#pragma once
// The file system layer (VFS) the wrapper opens its files through: SQLite's default one with
// a switch in front of its writes, so tests can make a disk full under a store that is open
// (setSQLiteDiskFullForTesting). With the switch off every call goes straight through.

namespace platform::sqlite_detail {

// The layer's registered name (registered by the first call); nullptr when it could not be
// registered, and then the default layer is used.
const char* faultVfsName();

}  // namespace platform::sqlite_detail
