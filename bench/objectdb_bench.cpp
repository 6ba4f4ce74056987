// The object database against the same work done with SQLite directly:
//  - add-or-update of 10,000 small objects in one write transaction (half of them new, half
//    already stored), objects made inside the timed loop as the app makes them;
//  - a sorted query by predicate that matches 20 of 100,000 objects, every property read.
// Both sides use the same file settings (write-ahead log, normal syncing) and the same table
// and index. The ratio of the two times is the figure to watch (goal: at most 1.5); the
// *Ratio benchmarks run both in turns and report it.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/services/objectdb/RLMRealm.h"

namespace {

// Times two storage paths over rows built from the same id formulas: raw SQLite calls through
// RawDb, and RLMRealm with BenchItem objects. Each benchmark works on database files of its own
// from freshFile, so it starts with empty ones. The upsert benchmarks slide a window of ids
// forward between iterations, while the query benchmarks load their rows before the timed loop and
// then step through the groups. The paired benchmarks keep two clocks of their own, because the
// library's time covers both sides together. A prepared statement has to be finalized before its
// RawDb closes.
class BenchItem : public RLMObject {
    RLM_OBJECT(BenchItem)
};

RLM_OBJECT_DEFINE(BenchItem, RLMObject) {
    // Has to stay in step with the CREATE TABLE and CREATE INDEX text in RawDb, or the two sides
    // no longer do the same work. The property names are also the keys used by setValue, get and
    // the predicate below.
    schema.integer("ID").primaryKey("ID").text("name", "").integer("group").indexed("group").doubleNumber("score");
}

constexpr int kBatch = 10000;
constexpr int kRows = 100000;
// 100,000 / 20 = 5,000 groups. Rows get group id % 5,000, so group 7 holds ids 7, 5007 and so on
// up to 95007, which is 20 rows.
constexpr int kGroups = kRows / 20;

// A temporary folder for the files, removed when the program ends.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "objectdb-bench-XXXXXX").string();
        // mkdtemp fills in the X characters inside pattern's own buffer and returns that buffer,
        // or null on failure; path then falls back to the current folder.
        const char* made = mkdtemp(pattern.data());
        path = made ? made : ".";
    }
    ~BenchFolder() {
        std::error_code ignored;
        // The "." fallback is the working folder, not one made here, so it must not be deleted.
        if (path != ".") std::filesystem::remove_all(path, ignored);
    }
};

std::string freshFile(const std::string& name) {
    // Made on the first call and destroyed at program exit, so all the database files share one
    // folder.
    static const BenchFolder folder;
    std::string path = folder.path + "/" + name;
    // SQLite keeps its write-ahead log and shared memory beside the database under these suffixes;
    // a log left behind would be picked up by the next database of that name. Removing a file that
    // does not exist is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    return path;
}

RLMRealmPtr openRealm(const std::string& name) {
    RLMRealmConfiguration configuration;
    configuration.path = freshFile(name);
    configuration.objectClasses = {"BenchItem"};
    return RLMRealm::realmWithConfiguration(configuration);
}

std::string nameFor(int id) {
    return "item-" + std::to_string(id);
}

double scoreFor(int id) {
    // Depends on the id alone, so both sides store equal scores and an update writes the value
    // already there. For id 7: 55433 % 1000 = 433, giving 43.3.
    return static_cast<double>((id * 7919) % 1000) / 10.0;
}

// ---- Raw SQLite ------------------------------------------------------------------------------

struct RawDb {
    sqlite3* db = nullptr;
    explicit RawDb(const std::string& name) {
        sqlite3_open(freshFile(name).c_str(), &db);
        // The plain CREATE statements need an empty file, which freshFile provides. "group" is an
        // SQL keyword and has to stay quoted.
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "CREATE TABLE \"BenchItem\" (\"ID\" INTEGER PRIMARY KEY, \"name\" TEXT, \"group\" INTEGER,"
                     " \"score\" DOUBLE);"
                     "CREATE INDEX \"BenchItem_group_index\" ON \"BenchItem\" (\"group\");",
                     nullptr, nullptr, nullptr);
    }
    ~RawDb() { sqlite3_close(db); }
    // The caller owns the statement and must finalize it before this RawDb is destroyed, as
    // sqlite3_close refuses to close a connection that still has statements. The result is null if
    // the SQL does not compile.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        return st;
    }
};

// A clash on ID updates the stored row in place, with excluded standing for the row that was to be
// inserted. The four placeholders are bound by position in rawUpsertBatch, so their order matters.
const char* kRawUpsert =
    "INSERT INTO \"BenchItem\" (\"ID\", \"name\", \"group\", \"score\") VALUES (?, ?, ?, ?)"
    " ON CONFLICT (\"ID\") DO UPDATE SET \"name\" = excluded.\"name\", \"group\" = excluded.\"group\","
    " \"score\" = excluded.\"score\"";

// The statement must have been prepared on raw's connection, since the transaction opened here
// covers only that one. Rows first to first + 9,999 share a single commit.
void rawUpsertBatch(RawDb& raw, sqlite3_stmt* upsert, int first) {
    sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int id = first; id < first + kBatch; ++id) {
        const std::string name = nameFor(id);
        sqlite3_bind_int64(upsert, 1, id);
        // SQLITE_TRANSIENT makes SQLite copy the text. The binding survives the reset below, while
        // name is gone at the end of each turn.
        sqlite3_bind_text(upsert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(upsert, 3, id % kGroups);
        sqlite3_bind_double(upsert, 4, scoreFor(id));
        sqlite3_step(upsert);
        // A statement that has been stepped must be reset before it can be bound again.
        sqlite3_reset(upsert);
    }
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_RawSQLiteAddOrUpdate10k(benchmark::State& state) {
    RawDb raw("raw-upsert.sqlite");
    sqlite3_stmt* upsert = raw.prepare(kRawUpsert);
    // The first batch is ids 0 to 9,999, all new. The second is 5,000 to 14,999, of which the
    // lower half is already stored.
    int first = 0;
    for (auto _ : state) {
        rawUpsertBatch(raw, upsert, first);
        first += kBatch / 2;  // half new, half updated next time
    }
    sqlite3_finalize(upsert);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void objectDbUpsertBatch(RLMRealm& realm, int first) {
    realm.beginWriteTransaction();
    for (int id = first; id < first + kBatch; ++id) {
        auto item = std::make_shared<BenchItem>();
        item->setValue("ID", id);
        item->setValue("name", nameFor(id));
        item->setValue("group", id % kGroups);
        item->setValue("score", scoreFor(id));
        realm.addOrUpdateObject(item);
    }
    realm.commitWriteTransaction();
}

void BM_ObjectDbAddOrUpdate10k(benchmark::State& state) {
    auto realm = openRealm("objectdb-upsert.realm");
    int first = 0;
    for (auto _ : state) {
        objectDbUpsertBatch(*realm, first);
        first += kBatch / 2;
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_AddOrUpdateRatio(benchmark::State& state) {
    RawDb raw("raw-upsert-paired.sqlite");
    sqlite3_stmt* upsert = raw.prepare(kRawUpsert);
    auto realm = openRealm("objectdb-upsert-paired.realm");
    using Clock = std::chrono::steady_clock;
    // The braces start both totals at zero; without them the sums would begin from indeterminate
    // values.
    Clock::duration rawTime{}, objectDbTime{};
    int first = 0;
    for (auto _ : state) {
        // Both sides get the same ids in the same iteration, and t1 ends one measurement and
        // starts the other.
        auto t0 = Clock::now();
        rawUpsertBatch(raw, upsert, first);
        auto t1 = Clock::now();
        objectDbUpsertBatch(*realm, first);
        auto t2 = Clock::now();
        rawTime += t1 - t0;
        objectDbTime += t2 - t1;
        first += kBatch / 2;
    }
    sqlite3_finalize(upsert);
    const double n = static_cast<double>(state.iterations());
    state.counters["raw_ms"] = std::chrono::duration<double, std::milli>(rawTime).count() / n;
    state.counters["objectdb_ms"] = std::chrono::duration<double, std::milli>(objectDbTime).count() / n;
    // A ratio of the totals, not a mean of ratios per iteration: 30 ms against 20 ms gives 1.5.
    state.counters["ratio"] = std::chrono::duration<double>(objectDbTime).count() /
                              std::chrono::duration<double>(rawTime).count();
}

// ---- Sorted query of 20 out of 100,000 -------------------------------------------------------

struct RawQuery {
    // Declared before query and so destroyed after the destructor body, which lets the statement
    // be finalized while the connection is still open.
    RawDb raw{"raw-query.sqlite"};
    sqlite3_stmt* query = nullptr;
    RawQuery() {
        sqlite3_stmt* upsert = raw.prepare(kRawUpsert);
        // Ten batches that do not overlap, ids 0 to 99,999. kRows has to stay a multiple of
        // kBatch, or this side would load more rows than ObjectDbQuery.
        for (int first = 0; first < kRows; first += kBatch) rawUpsertBatch(raw, upsert, first);
        sqlite3_finalize(upsert);
        query = raw.prepare("SELECT \"ID\", \"name\", \"group\", \"score\" FROM \"BenchItem\" WHERE \"group\" = ?"
                            " ORDER BY \"score\" DESC");
    }
    ~RawQuery() { sqlite3_finalize(query); }
    // Every property of the matching rows; the count of rows.
    int run(int group, double& sum) {
        sqlite3_bind_int64(query, 1, group);
        int rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            sum += static_cast<double>(sqlite3_column_int64(query, 0));
            // The column's memory is only valid until the next step, so the text is copied. Every
            // column feeds sum, which keeps the reads from being dropped as unused.
            std::string name(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)),
                             static_cast<std::size_t>(sqlite3_column_bytes(query, 1)));
            sum += static_cast<double>(sqlite3_column_int64(query, 2)) + sqlite3_column_double(query, 3) +
                   static_cast<double>(name.size());
            ++rows;
        }
        // Ends the read and readies the statement for the next run's bind.
        sqlite3_reset(query);
        return rows;
    }
};

struct ObjectDbQuery {
    RLMRealmPtr realm = openRealm("objectdb-query.realm");
    ObjectDbQuery() {
        realm->beginWriteTransaction();
        for (int id = 0; id < kRows; ++id) {
            realm->createOrUpdateObject(
                "BenchItem", {{"ID", id}, {"name", nameFor(id)}, {"group", id % kGroups}, {"score", scoreFor(id)}});
        }
        realm->commitWriteTransaction();
    }
    int run(int group, double& sum) {
        // The predicate is passed as text on each run, whereas RawQuery prepares its SQL once. The
        // false asks for descending order, to match ORDER BY DESC.
        auto results = realm->objectsWhere<BenchItem>("group = %@", group)->sortedResultsUsingProperty("score", false);
        int rows = 0;
        for (const auto& item : *results) {
            sum += static_cast<double>(item->get<std::int64_t>("ID"));
            sum += static_cast<double>(item->get<std::int64_t>("group")) + item->get<double>("score") +
                   static_cast<double>(item->get<std::string>("name").size());
            ++rows;
        }
        return rows;
    }
};

// Query needs a default constructor that loads the rows and a run(group, sum) that returns the row
// count. Loading happens in the constructor, outside the timed loop.
template <class Query>
void sortedQuery(benchmark::State& state) {
    Query q;
    int group = 0;
    for (auto _ : state) {
        double sum = 0;
        // 20 is kRows / kGroups; the check keeps a query that finds too little from passing as a
        // fast one.
        if (q.run(group, sum) != 20) state.SkipWithError("the query did not match 20 rows");
        benchmark::DoNotOptimize(sum);
        // 997 shares no factor with 5,000, so every group is visited once before any repeats: 0,
        // 997, 1994, 2991, 3988, 4985, 982.
        group = (group + 997) % kGroups;
    }
}

void BM_RawSQLiteSortedQuery20of100k(benchmark::State& state) {
    sortedQuery<RawQuery>(state);
}

void BM_ObjectDbSortedQuery20of100k(benchmark::State& state) {
    sortedQuery<ObjectDbQuery>(state);
}

// Both queries in turns, timed apart: the ratio holds up on a busy machine, where two
// separate runs meet different loads.
void BM_SortedQueryRatio(benchmark::State& state) {
    // Both sides finish loading before the first iteration, so neither clock includes it.
    RawQuery raw;
    ObjectDbQuery objectDb;
    using Clock = std::chrono::steady_clock;
    Clock::duration rawTime{}, objectDbTime{};
    int group = 0;
    for (auto _ : state) {
        double sum = 0;
        auto t0 = Clock::now();
        raw.run(group, sum);
        auto t1 = Clock::now();
        objectDb.run(group, sum);
        auto t2 = Clock::now();
        rawTime += t1 - t0;
        objectDbTime += t2 - t1;
        benchmark::DoNotOptimize(sum);
        group = (group + 997) % kGroups;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["raw_us"] = std::chrono::duration<double, std::micro>(rawTime).count() / n;
    state.counters["objectdb_us"] = std::chrono::duration<double, std::micro>(objectDbTime).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(objectDbTime).count() /
                              std::chrono::duration<double>(rawTime).count();
}

}  // namespace

BENCHMARK(BM_RawSQLiteAddOrUpdate10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectDbAddOrUpdate10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddOrUpdateRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSQLiteSortedQuery20of100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectDbSortedQuery20of100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortedQueryRatio)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
