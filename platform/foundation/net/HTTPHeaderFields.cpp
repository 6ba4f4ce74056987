/*
 * Keeps header fields in one flat vector and finds them by a linear scan that ignores ASCII case.
 * Setting, adding and reading share one lookup, while removal scans for itself because it needs an
 * iterator to erase. A new entry is appended only after the lookup misses, so a name holds at most
 * one entry.
 */
#include "platform/foundation/net/HTTPHeaderFields.h"

#include <algorithm>

namespace platform {

// Folds only A to Z, whatever the locale; bytes above 0x7F must match exactly.
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

HTTPHeaderFields::HTTPHeaderFields(std::initializer_list<Field> fields) {
    // Goes through set, so a name listed twice keeps its first position and takes the last value.
    for (const auto& [name, value] : fields) set(name, value);
}

const HTTPHeaderFields::Field* HTTPHeaderFields::find(std::string_view name) const {
    for (const auto& f : fields_) {
        if (equalsIgnoringASCIICase(f.first, name)) return &f;
    }
    return nullptr;
}

void HTTPHeaderFields::set(std::string_view name, std::optional<std::string> value) {
    if (!value) {
        remove(name);
        return;
    }
    if (auto* f = const_cast<Field*>(find(name))) {
        // Only the value is replaced, which keeps the stored spelling and position.
        f->second = std::move(*value);
        return;
    }
    fields_.emplace_back(std::string(name), std::move(*value));
}

void HTTPHeaderFields::add(std::string_view name, std::string_view value) {
    if (auto* f = const_cast<Field*>(find(name))) {
        // Adding "b" to a field holding "a" gives "a, b".
        f->second += ", ";
        f->second += value;
        return;
    }
    fields_.emplace_back(std::string(name), std::string(value));
}

bool HTTPHeaderFields::remove(std::string_view name) {
    auto it = std::find_if(fields_.begin(), fields_.end(),
                           [&](const Field& f) { return equalsIgnoringASCIICase(f.first, name); });
    if (it == fields_.end()) return false;
    fields_.erase(it);
    return true;
}

std::optional<std::string> HTTPHeaderFields::value(std::string_view name) const {
    if (const auto* f = find(name)) return f->second;
    return std::nullopt;
}

}  // namespace platform
