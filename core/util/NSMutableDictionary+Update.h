#pragma once
// Deep merge of dictionaries, for partial updates of a record (the current user): every key
// of the given dictionary, in its order, either merges into the receiver's dictionary under
// that key (the receiver has a value there by hasKey and both values are dictionaries) or
// replaces the receiver's value (a null included). Keys only the receiver has are kept.
// A present value that is no dictionary is replaced by a given dictionary as a whole.

#include "platform/foundation/values/Value.h"

namespace NSMutableDictionary_Update {

void updateEntitiesFromDictionary(ValueDictionary& receiver, const ValueDictionary& dictionary);

// The part of `dictionary` that would change `receiver` when merged into it as above: the keys
// the receiver lacks or holds with another value, and of two dictionaries under one key only
// their differing part (the key left out when nothing in it differs).
ValueDictionary changedEntries(const ValueDictionary& receiver, const ValueDictionary& dictionary);

}  // namespace NSMutableDictionary_Update
