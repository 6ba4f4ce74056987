/*
 * Static helpers over the default file manager and the sandbox folders, with no state kept between
 * calls. An empty path or an unsafe folder name is answered with false or nullopt before the file
 * manager is asked.
 */
#include "core/store/FileUtil.h"

#include "platform/foundation/storage/NSFileManager.h"
#include "platform/foundation/storage/NSPath.h"
#include "platform/foundation/storage/Sandbox.h"

bool FileUtil::checkFileExist(const std::string& path) {
    return !path.empty() && NSFileManager::defaultManager()->fileExistsAtPath(path);
}

bool FileUtil::removeFileWithPath(const std::string& path) {
    return !path.empty() && NSFileManager::defaultManager()->removeItemAtPath(path);
}

std::string FileUtil::documentsDirectoryPath() { return platform::documentsDirectory(); }

std::optional<std::string> FileUtil::createDirectoryInTemporaryWithName(const std::string& name) {
    if (!platform::isSafePathComponent(name)) return std::nullopt;
    const std::string path = NSPath::stringByAppendingPathComponent(platform::temporaryDirectory(), name);
    auto files = NSFileManager::defaultManager();
    bool isDirectory = false;
    if (files->fileExistsAtPath(path, &isDirectory)) {
        // A plain file that already holds the name blocks the folder, so the caller gets nullopt
        // rather than a path that cannot hold files.
        if (isDirectory) return path;
        return std::nullopt;
    }
    if (!files->createDirectoryAtPath(path, true)) return std::nullopt;
    return path;
}
