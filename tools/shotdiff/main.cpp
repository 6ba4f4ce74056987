// kelo-shotdiff: compares two screenshots of one screen.
//
//   kelo-shotdiff [--tolerance N] [--max-share F] [--diff OUT.png] A.png B.png
//
// Prints one JSON line: {"a", "b", "verdict", "differing", "total", "share", "diff", "problem"}.
// Exit 0 when at most the share F (default 0) of the pixels differ by more than N (default 0)
// in a channel; 1 when more do; 2 when the two cannot be compared (a file unreadable, sizes
// that differ); 64 for a bad command line.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/shotdiff/ShotDiff.h"

namespace {

int usage(const std::string& problem) {
    std::cerr << "kelo-shotdiff: " << problem << "\n"
              << "usage: kelo-shotdiff [--tolerance N] [--max-share F] [--diff OUT.png] A.png B.png\n";
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    shotdiff::Limits limits;
    std::string diff;
    std::string files[2];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tolerance" || arg == "--max-share" || arg == "--diff") {
            if (i + 1 >= argc) return usage(arg + " expects a value");
            const std::string value = argv[++i];
            char* end = nullptr;
            if (arg == "--diff") {
                diff = value;
            } else if (arg == "--tolerance") {
                const long n = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end || n < 0 || n > 255) return usage("--tolerance expects 0 to 255");
                limits.tolerance = static_cast<int>(n);
            } else {
                const double f = std::strtod(value.c_str(), &end);
                if (value.empty() || *end || !(f >= 0 && f <= 1)) return usage("--max-share expects 0 to 1");
                limits.maxShare = f;
            }
        } else if (count < 2) {
            files[count++] = arg;
        } else {
            return usage("two pictures, not more");
        }
    }
    if (count != 2) return usage("two pictures to compare");
    const auto result = shotdiff::compareFiles(files[0], files[1], limits, diff);
    nlohmann::json line{{"a", files[0]},
                        {"b", files[1]},
                        {"verdict", shotdiff::verdictName(result.verdict)},
                        {"differing", result.differing},
                        {"total", result.total},
                        {"share", result.share},
                        {"diff", result.total > 0 ? diff : std::string()},
                        {"problem", result.problem}};
    std::cout << line.dump() << std::endl;
    switch (result.verdict) {
        case shotdiff::Comparison::Verdict::Alike: return 0;
        case shotdiff::Comparison::Verdict::Different: return 1;
        default: return 2;
    }
}
