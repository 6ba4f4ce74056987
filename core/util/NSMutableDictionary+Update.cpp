#include "core/util/NSMutableDictionary+Update.h"

#include "core/util/NSDictionary+Nullable.h"

namespace NSMutableDictionary_Update {

void updateEntitiesFromDictionary(ValueDictionary& receiver, const ValueDictionary& dictionary) {
    for (const auto& [key, value] : dictionary) {
        if (const ValueDictionary* given = value.dictionary(); given && NSDictionary_Nullable::hasKey(receiver, key)) {
            if (ValueDictionary* mine = receiver.find(key)->dictionary()) {
                updateEntitiesFromDictionary(*mine, *given);
                continue;
            }
        }
        receiver.set(key, value);
    }
}

}  // namespace NSMutableDictionary_Update
