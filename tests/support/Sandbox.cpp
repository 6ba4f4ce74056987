/*
 * Makes a uniquely named temporary folder and deletes it with its contents.
 */
#include "tests/support/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace kelotest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace kelotest
