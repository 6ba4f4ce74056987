#pragma once
// The generator of the synthetic map world (resources/map/world.sqlite) from the city list
// (cities.json) and the generator's input (mapgen.json).
//
// The same inputs give the same rows on every machine: one seeded SplitMix64 stream per city,
// no standard distributions, no unordered containers, sorts with total orders, arithmetic that
// IEEE rounds the same everywhere (+ - * / and sqrt; the one cosine is a fixed series), every
// stored number an integer (coordinates in micro-degrees, lengths in decimetres), no clock and
// no locale. SQLite's own bytes may still differ between its versions, so the check compares
// canonicalDigest(), a hash of the ordered rows.
//
// Coordinates are BD-09, the map's system.

#include <optional>
#include <string>

namespace mapgen {

struct GenerateResult {
    bool ok = false;
    std::string error;
    // Counts for the report.
    long cities = 0, roads = 0, nodes = 0, edges = 0, places = 0, blocks = 0;
};

// Reads the two inputs and writes a new world to outputPath (replacing any file there).
GenerateResult generate(const std::string& citiesPath, const std::string& inputPath, const std::string& outputPath);

// SHA-256 (hex) over every table's rows in primary-key order, each value written with its type;
// nullopt (and the reason in error) when the file cannot be read.
std::optional<std::string> canonicalDigest(const std::string& worldPath, std::string* error = nullptr);

}  // namespace mapgen
