#pragma once
// Where tests leave what a person may want to look at afterwards (screenshots of screens and
// widgets): the folder named by KELO_TEST_OUTPUT, else "test-output" under the working
// directory (ctest runs the tests in the build folder). Files go into a sub-folder per area
// ("ui", "shell", ...), made on demand; a file of the same name is overwritten.

#include <string>

namespace kelotest {

// The path of a file of the area's output folder (the folder exists afterwards).
std::string testOutputPath(const std::string& area, const std::string& file);

}  // namespace kelotest
