#pragma once
// Compares two screenshots (PNG files of one screen) pixel by pixel: a pixel differs when any
// of its colour channels or its alpha differs by more than a tolerance. Writes a difference
// image: the first picture faded to grey, with the differing pixels in red.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shotdiff {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, top row first
};

// The picture of a PNG file; nullopt with the reason when it cannot be read.
std::optional<Picture> readPicture(const std::string& path, std::string& problem);
// Writes an RGBA PNG; false with the reason.
bool writePicture(const Picture& picture, const std::string& path, std::string& problem);

struct Limits {
    int tolerance = 0;      // per channel, 0-255
    double maxShare = 0;    // of all pixels that may differ, 0-1
};

struct Comparison {
    enum class Verdict { Alike, Different, SizesDiffer, CannotCompare };
    Verdict verdict = Verdict::CannotCompare;
    std::int64_t differing = 0;
    std::int64_t total = 0;
    double share = 0;  // differing / total
    std::string problem;  // why not: a file unreadable, the sizes, the difference image unwritable
};

// Compares two pictures; `difference`, when given, receives the difference image.
Comparison compare(const Picture& a, const Picture& b, const Limits& limits, Picture* difference = nullptr);
// Reads and compares two files; writes the difference image to `differencePath` when it is
// not empty and the two could be compared.
Comparison compareFiles(const std::string& a, const std::string& b, const Limits& limits,
                        const std::string& differencePath = {});

// "alike", "different", "sizes differ", "cannot compare".
const char* verdictName(Comparison::Verdict verdict);

}  // namespace shotdiff
