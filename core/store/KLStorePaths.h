#pragma once
// The stores of the app, and which one to use for what:
//
// - Object database (KLRealmService, Documents/<cid>/"realmdb.realm"): the logged-in user's
//   records that are queried: friends and user records, recent chats, private notices, cached
//   posts, blacklisted users. Per user, schema-versioned, transactional.
// - Chat message store (CoreDataManager, Caches/"ZizIzuzudeMessages.sqlite"): chat messages,
//   one store for the device, every operation ordered on one serial queue.
// - Request cache (DataBaseManager / CacheDataDao, Documents/"tamu.sqlite"): the replies of the
//   data-control layer by cache key, wiped when the build changes.
// - File cache (KLLocalCache, "_cach_maps.plist" in Caches or a domain folder below it): small
//   data and values by key with an optional expiry; KLCahedPhpClient's replies live here.
// - Reply cache (HttpManager, Caches/HttpManager/<user>/): the older client's replies as
//   property lists, aged by their files' modification time.
// - Common configuration (KLCommonConfigsManager, in user defaults): the server's settings, read
//   by every screen from the stored copy.
// - User defaults (NSUserDefaults, Library/Preferences): small settings and state: the session,
//   the role, tips already shown, drafts, the API host record.
//
// This header: folder names made from user ids and cache domains.
//
// An id reaches the file system only as one folder name of ASCII letters, digits and "_".
// Anything else (a dot, a slash, a space, a non-ASCII letter) is replaced by a name made
// from the id's MD5, so no id can point outside its parent folder and two ids keep two
// folders.

#include <string>
#include <string_view>

namespace KLStorePaths {

// Whether the name is made only of ASCII letters, digits and "_" (and is not empty).
bool isPlainFolderName(std::string_view name);
// The name itself when plain, else "_" followed by the 32 upper-case hex digits of the MD5 of
// its UTF-8 bytes. Empty stays empty.
std::string folderName(std::string_view name);

}  // namespace KLStorePaths
