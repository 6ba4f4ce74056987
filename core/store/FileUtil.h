#pragma once
// File and folder helpers of the stores and the voice recorder.

#include <optional>
#include <string>

class FileUtil {
public:
    static bool checkFileExist(const std::string& path);
    static bool removeFileWithPath(const std::string& path);
    // The Documents folder (made when missing).
    static std::string documentsDirectoryPath();
    // The folder of that name in the temporary folder, made when missing; nullopt when the
    // name is not a safe path component or the folder cannot be made.
    static std::optional<std::string> createDirectoryInTemporaryWithName(const std::string& name);
};
