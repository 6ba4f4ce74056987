#pragma once
// Folder names made from user ids and cache domains.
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
