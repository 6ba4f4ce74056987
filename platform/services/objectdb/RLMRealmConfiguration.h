#pragma once
// How to open a database: its file, its schema version, what runs when the file was written
// with a lower version, and which stored classes it holds.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class RLMMigration;

class RLMRealmConfiguration {
public:
    using MigrationBlock = std::function<void(RLMMigration& migration, std::uint64_t oldSchemaVersion)>;
    using MigrationStep = std::function<void(RLMMigration& migration)>;

    // "default.realm" in the Documents folder, version 0, every stored class.
    static RLMRealmConfiguration defaultConfiguration();
    // What defaultConfiguration() gives from now on (tests and the app's setup).
    static void setDefaultConfiguration(const RLMRealmConfiguration& configuration);
    static void resetDefaultConfiguration();

    // The SQLite file.
    std::string path;
    // When set, a private in-memory database of that name instead of a file (it lives while
    // a realm of it is open).
    std::string inMemoryIdentifier;
    std::uint64_t schemaVersion = 0;
    // Runs inside the opening write transaction when the file's version is lower (never for a
    // new file), after new classes and properties were added with their defaults.
    MigrationBlock migrationBlock;
    // Migration steps by version: after the block, every step whose number lies from the
    // file's old version through the new version, inclusive, runs in ascending order.
    std::map<std::uint64_t, MigrationStep> migrationSteps;
    // The stored classes by name; empty: every defined stored class.
    std::vector<std::string> objectClasses;
};
