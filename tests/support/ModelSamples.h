#pragma once
// Server records for tests that cover every record class at once: the registered model
// classes, and sample replies built from a class's own field table.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

namespace kelotest {

// The names of every registered class that is a JSON model, sorted.
std::vector<std::string> modelClassNames();
// A new empty record of the named class; nullptr when there is no such model class.
std::shared_ptr<JSONModel> makeModel(const std::string& className);

// A JSON object with a value of the right kind under every key of the table: texts name
// their property ("sample <property>"), integers 7, reals 1.5, bools true, dates an ISO text,
// plain arrays [1, "x"], dictionaries {"k": 1}. Records nest depth levels deep; below that
// only their required keys are filled (an array of records is then empty).
Json sampleJson(const platform::model::ModelSchema& schema, int depth = 3);
// The same keys, each holding a value of a kind its field cannot read.
Json mistypedJson(const platform::model::ModelSchema& schema);
// The same keys, each holding the given value.
Json uniformJson(const platform::model::ModelSchema& schema, const Json& value);

}  // namespace kelotest
