#pragma once
// HTTP header fields: names compare without regard to case (as HTTP says), the first
// spelling of a name is kept, and fields keep the order in which they were first set.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class HTTPHeaderFields {
public:
    using Field = std::pair<std::string, std::string>;

    HTTPHeaderFields() = default;
    HTTPHeaderFields(std::initializer_list<Field> fields);

    // Sets or replaces; a nullopt value removes the field.
    void set(std::string_view name, std::optional<std::string> value);
    // Appends to an existing field with ", " (the HTTP rule for repeated fields).
    void add(std::string_view name, std::string_view value);
    bool remove(std::string_view name);
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }

    std::size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }
    void clear() { fields_.clear(); }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

    friend bool operator==(const HTTPHeaderFields&, const HTTPHeaderFields&) = default;

private:
    const Field* find(std::string_view name) const;
    std::vector<Field> fields_;
};

// Case-insensitive ASCII comparison of header names, MIME types and schemes.
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);
std::string asciiLowercase(std::string_view text);

}  // namespace platform
