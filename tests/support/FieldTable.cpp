/*
 * Checks a record against its rows in both directions: the rows become one JSON object that the
 * record reads and writes back, then the record's schema is walked to find fields that no row
 * named. The second pass relies on the set of properties gathered by the first.
 */
#include "tests/support/FieldTable.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

namespace kelotest {

Json fieldTableJson(const std::vector<FieldRow>& rows) {
    Json object = Json::object();
    // Of two rows with the same key, the later value replaces the earlier one in the object.
    for (const auto& row : rows) object[row.key] = Json::parse(row.value);
    return object;
}

void expectFieldTable(JSONModel& record, const std::vector<FieldRow>& rows) {
    const Json object = fieldTableJson(rows);
    NSErrorPtr error;
    // A failed ASSERT returns from this function alone; the calling test carries on after it.
    ASSERT_TRUE(record.initWithString(object.dump(), &error)) << (error ? error->localizedDescription() : "");
    const Json written = record.toDictionary();
    std::set<std::string> covered;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " -> " + row.property);
        const auto* entry = record.modelSchema().entryForProperty(row.property);
        ASSERT_TRUE(entry) << "no such field";
        EXPECT_EQ(entry->key, row.key);
        covered.insert(row.property);
        ASSERT_TRUE(written.contains(row.key)) << "written back under another key";
        if (row.expected.isNil()) {
            EXPECT_EQ(written[row.key], object[row.key]);
        } else {
            EXPECT_EQ(record.valueForKey(row.property), row.expected);
        }
    }
    for (const auto& entry : record.modelSchema().entries()) {
        EXPECT_TRUE(covered.count(entry.field.property)) << "field " << entry.field.property << " has no row";
    }
}

}  // namespace kelotest
