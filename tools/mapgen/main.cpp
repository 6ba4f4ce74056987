// kelo-mapgen: writes the synthetic map world.
//
//     kelo-mapgen [--cities resources/map/cities.json] [--input resources/map/mapgen.json]
//                 [--output resources/map/world.sqlite]
//     kelo-mapgen --digest FILE       prints the canonical digest of a world file

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/mapgen/MapGen.h"

// Turns the command line into one of two runs: writing a world, or printing the digest of an
// existing one. The default paths are relative, so without options it must be started in the
// repository root. Results go to stdout and errors to stderr, with exit code 0 for success, 1 for
// a failed run and 2 for wrong usage.
int main(int argc, char** argv) {
    std::string cities = "resources/map/cities.json", input = "resources/map/mapgen.json",
                output = "resources/map/world.sqlite", digestOf;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option in last place has no value, matches no branch below and ends in the usage
        // text, as an unknown word does.
        const bool hasValue = i + 1 < argc;
        if (arg == "--cities" && hasValue) cities = argv[++i];
        else if (arg == "--input" && hasValue) input = argv[++i];
        else if (arg == "--output" && hasValue) output = argv[++i];
        else if (arg == "--digest" && hasValue) digestOf = argv[++i];
        else {
            std::fprintf(stderr, "usage: kelo-mapgen [--cities FILE] [--input FILE] [--output FILE] | --digest FILE\n");
            return 2;
        }
    }
    // A digest request wins over the other options: nothing is generated, even if --output was
    // given.
    if (!digestOf.empty()) {
        std::string error;
        auto digest = mapgen::canonicalDigest(digestOf, &error);
        if (!digest) {
            std::fprintf(stderr, "kelo-mapgen: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", digest->c_str());
        return 0;
    }
    const mapgen::GenerateResult r = mapgen::generate(cities, input, output);
    if (!r.ok) {
        std::fprintf(stderr, "kelo-mapgen: %s\n", r.error.c_str());
        return 1;
    }
    std::printf("%s: %ld cities, %ld roads, %ld nodes, %ld edges, %ld blocks, %ld places\n", output.c_str(), r.cities,
                r.roads, r.nodes, r.edges, r.blocks, r.places);
    return 0;
}
