#pragma once
// A record's field table pinned row by row: one JSON object holding every row's key and value
// is read into the record, then each field is compared by property name and written back
// under its key. A wrong key, a wrong kind or a field left out of the table fails its row.

#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"
#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"

namespace kelotest {

struct FieldRow {
    const char* key;       // the JSON key
    const char* value;     // its value, as JSON text
    const char* property;  // the member it fills
    Value expected;        // what the member reads afterwards; nil: a nested record or list,
                           // whose value must be written back exactly as it came
};

// The object of every row's key and value.
Json fieldTableJson(const std::vector<FieldRow>& rows);
// Reads fieldTableJson(rows) into `record` and checks every row: the member's value, and the
// key written back by toDictionary. Also checks that the record has no field the rows miss.
void expectFieldTable(JSONModel& record, const std::vector<FieldRow>& rows);

}  // namespace kelotest
