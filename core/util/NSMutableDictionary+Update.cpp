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

ValueDictionary changedEntries(const ValueDictionary& receiver, const ValueDictionary& dictionary) {
    ValueDictionary out;
    for (const auto& [key, value] : dictionary) {
        const Value* held = receiver.find(key);
        if (const ValueDictionary* given = value.dictionary();
            given && held && held->dictionary() && NSDictionary_Nullable::hasKey(receiver, key)) {
            ValueDictionary inner = changedEntries(*held->dictionary(), *given);
            if (!inner.empty()) out.set(key, std::move(inner));
            continue;
        }
        if (!held || *held != value) out.set(key, value);
    }
    return out;
}

}  // namespace NSMutableDictionary_Update
