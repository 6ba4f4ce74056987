/*
 * Puts a thin layer between SQLite and its default file system layer, so tests can make writes
 * fail as on a full disk and list files written but not yet synced. faultVfsName registers the
 * layer once; from then on SQLite calls faultOpen for connections that name it, and the file
 * methods reach the default layer's file through FaultFile. Apart from the two switches and the
 * list of unsynced names, calls are forwarded with their results unchanged or given a fallback
 * where the default layer lacks a method. The switches are global and affect every file opened
 * through the layer.
 */
#include "platform/foundation/sqlite/SQLiteFaultVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/sqlite/SQLiteDatabase.h"

namespace platform {

namespace {

// Atomic because SQLite may write on one thread while a test flips the switch on another.
std::atomic<bool> diskFull{false};

// Files written and not synced since (by path), while tracked.
std::atomic<bool> trackingSyncs{false};
// Guards the map below. The tracking flag is checked before taking it, so writes do not contend
// for the lock while tracking is off.
std::mutex unsyncedLock;
// The map is created on first use and never destroyed, so a database still writing while static
// objects are torn down at exit finds it intact.
std::map<std::string, bool, std::less<>>& unsyncedFiles() {
    static auto* files = new std::map<std::string, bool, std::less<>>;
    return *files;
}

// A file of the layer: its own header, then the default layer's file right behind it.
struct FaultFile {
    // Must stay first: SQLite holds a sqlite3_file pointer to this object, and the casts below
    // turn the same address back into a FaultFile.
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;  // SQLite keeps it while the file is open; may be null (a temporary file)
};

// Files are told apart by path, so a database and its journal have separate entries. Files without
// a name are skipped, as there is no path to report.
void noteSynced(sqlite3_file* f, bool synced) {
    const char* name = reinterpret_cast<FaultFile*>(f)->name;
    if (!trackingSyncs.load() || !name) return;
    std::lock_guard lock(unsyncedLock);
    if (synced) unsyncedFiles().erase(name);
    else unsyncedFiles()[name] = true;
}

sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }
// The default layer's functions must receive their own sqlite3_vfs, not this one, because they
// read their private data from it.
sqlite3_vfs* realVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// Frees no memory, since SQLite owns the block holding both files. An unsynced entry outlives the
// close, so the file is still reported afterwards.
int faultClose(sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); }
int faultRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), out, amount, offset);
}
int faultWrite(sqlite3_file* f, const void* bytes, int amount, sqlite3_int64 offset) {
    // Refused before the file is noted, so a rejected write does not make it look unsynced. Reads
    // and syncs still work, as on a disk that is merely full.
    if (diskFull.load()) return SQLITE_FULL;
    // Noted before the real write, so a write that fails partway also counts as unsynced.
    noteSynced(f, false);
    return realOf(f)->pMethods->xWrite(realOf(f), bytes, amount, offset);
}
int faultTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (diskFull.load()) return SQLITE_FULL;
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int faultSync(sqlite3_file* f, int flags) {
    const int rc = realOf(f)->pMethods->xSync(realOf(f), flags);
    // A failed sync keeps the entry, because the data may not have reached the disk.
    if (rc == SQLITE_OK) noteSynced(f, true);
    return rc;
}
int faultFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int faultLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int faultUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int faultCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int faultFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int faultSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int faultDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
// Shared memory (write-ahead log) and memory mapping: versions 2 and 3 of the methods.
int faultShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    // kFaultMethods announces version 3 whatever the default layer offers, so each method from
    // here on has to check the real version before touching its pointer. Older tables do not have
    // these fields at all.
    auto* m = realOf(f)->pMethods;
    return m->iVersion >= 2 && m->xShmMap ? m->xShmMap(realOf(f), page, size, extend, out) : SQLITE_IOERR_SHMMAP;
}
int faultShmLock(sqlite3_file* f, int offset, int n, int flags) {
    auto* m = realOf(f)->pMethods;
    return m->iVersion >= 2 && m->xShmLock ? m->xShmLock(realOf(f), offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}
void faultShmBarrier(sqlite3_file* f) {
    auto* m = realOf(f)->pMethods;
    if (m->iVersion >= 2 && m->xShmBarrier) m->xShmBarrier(realOf(f));
}
int faultShmUnmap(sqlite3_file* f, int deleteFlag) {
    auto* m = realOf(f)->pMethods;
    // With no shared memory support nothing was mapped, so there is nothing to undo and success is
    // the right answer.
    return m->iVersion >= 2 && m->xShmUnmap ? m->xShmUnmap(realOf(f), deleteFlag) : SQLITE_OK;
}
int faultFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    auto* m = realOf(f)->pMethods;
    // A null page with SQLITE_OK tells SQLite that mapping is not available here, and it falls
    // back to xRead.
    if (m->iVersion >= 3 && m->xFetch) return m->xFetch(realOf(f), offset, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}
int faultUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    auto* m = realOf(f)->pMethods;
    return m->iVersion >= 3 && m->xUnfetch ? m->xUnfetch(realOf(f), offset, page) : SQLITE_OK;
}

// Filled by position, so the order must match sqlite3_io_methods exactly.
const sqlite3_io_methods kFaultMethods = {
    3,
    faultClose,
    faultRead,
    faultWrite,
    faultTruncate,
    faultSync,
    faultFileSize,
    faultLock,
    faultUnlock,
    faultCheckReservedLock,
    faultFileControl,
    faultSectorSize,
    faultDeviceCharacteristics,
    faultShmMap,
    faultShmLock,
    faultShmBarrier,
    faultShmUnmap,
    faultFetch,
    faultUnfetch,
};

int faultOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* own = reinterpret_cast<FaultFile*>(file);
    // SQLite allocates szOsFile bytes per file; the default layer's part begins right after this
    // header.
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    // Cleared first, so that an open which fails before setting the methods leaves null here and
    // not leftover memory.
    own->real->pMethods = nullptr;
    own->name = name;
    const int rc = realVfs(vfs)->xOpen(realVfs(vfs), name, own->real, flags, outFlags);
    // SQLite closes a file whose methods are set, even after a failed open.
    own->base.pMethods = own->real->pMethods ? &kFaultMethods : nullptr;
    return rc;
}
// A deleted file, such as a journal after a commit, has nothing left to sync, so its name is
// dropped from the list.
int faultDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    if (trackingSyncs.load() && name) {
        std::lock_guard lock(unsyncedLock);
        unsyncedFiles().erase(name);
    }
    return realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir);
}
int faultAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, out);
}
int faultFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
}
void* faultDlOpen(sqlite3_vfs* vfs, const char* name) { return realVfs(vfs)->xDlOpen(realVfs(vfs), name); }
void faultDlError(sqlite3_vfs* vfs, int size, char* out) { realVfs(vfs)->xDlError(realVfs(vfs), size, out); }
void (*faultDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
}
void faultDlClose(sqlite3_vfs* vfs, void* handle) { realVfs(vfs)->xDlClose(realVfs(vfs), handle); }
int faultRandomness(sqlite3_vfs* vfs, int size, char* out) { return realVfs(vfs)->xRandomness(realVfs(vfs), size, out); }
int faultSleep(sqlite3_vfs* vfs, int micros) { return realVfs(vfs)->xSleep(realVfs(vfs), micros); }
int faultCurrentTime(sqlite3_vfs* vfs, double* out) { return realVfs(vfs)->xCurrentTime(realVfs(vfs), out); }
int faultGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return realVfs(vfs)->xGetLastError ? realVfs(vfs)->xGetLastError(realVfs(vfs), size, out) : 0;
}
// Gives Julian time in milliseconds. Without the integer version the day count is scaled by
// 86400000: day 2440587.5, the start of 1970, becomes 210866760000000.
int faultCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* real = realVfs(vfs);
    if (real->iVersion >= 2 && real->xCurrentTimeInt64) return real->xCurrentTimeInt64(real, out);
    double days = 0;
    const int rc = real->xCurrentTime(real, &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

}  // namespace

void setSQLiteDiskFullForTesting(bool full) { diskFull.store(full); }

// Turning tracking on or off also empties the list, so a test sees just the writes made after its
// own call.
void trackUnsyncedSQLiteWritesForTesting(bool on) {
    std::lock_guard lock(unsyncedLock);
    unsyncedFiles().clear();
    trackingSyncs.store(on);
}

// Returns a copy made under the lock, sorted by path because the map is ordered.
std::vector<std::string> unsyncedSQLiteFilesForTesting() {
    std::lock_guard lock(unsyncedLock);
    std::vector<std::string> names;
    for (const auto& [name, unsynced] : unsyncedFiles())
        if (unsynced) names.push_back(name);
    return names;
}

namespace sqlite_detail {

// The static initialiser runs once, even with several threads calling, and its result is kept,
// including a nullptr after a failure.
const char* faultVfsName() {
    static const char* name = [] () -> const char* {
        sqlite3_initialize();
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        if (!real) return nullptr;
        // Static because SQLite keeps the pointer after registration and does not copy the struct.
        static sqlite3_vfs vfs{};
        // Version 2 is what makes SQLite look at xCurrentTimeInt64.
        vfs.iVersion = 2;
        // Room for both parts of a file. With 8-byte pointers the header takes 24 bytes, and the
        // default layer's size is added to that.
        vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = "kelo-fault";
        vfs.pAppData = real;
        vfs.xOpen = faultOpen;
        vfs.xDelete = faultDelete;
        vfs.xAccess = faultAccess;
        vfs.xFullPathname = faultFullPathname;
        vfs.xDlOpen = faultDlOpen;
        vfs.xDlError = faultDlError;
        vfs.xDlSym = faultDlSym;
        vfs.xDlClose = faultDlClose;
        vfs.xRandomness = faultRandomness;
        vfs.xSleep = faultSleep;
        vfs.xCurrentTime = faultCurrentTime;
        vfs.xGetLastError = faultGetLastError;
        vfs.xCurrentTimeInt64 = faultCurrentTimeInt64;
        // The 0 keeps the default layer as the default; a connection has to ask for this one by
        // name.
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return name;
}

}  // namespace sqlite_detail

}  // namespace platform
