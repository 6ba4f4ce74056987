/*
 * Writes a dictionary as JSON on one line. appendDictionary and appendValue call each other for
 * nested values, and a value that is no string, dictionary or array is left out by its container.
 */
#include "ui/NSString+JSON.h"

#include <nlohmann/json.hpp>

namespace {

void appendQuoted(std::string& out, const std::string& text) {
    // Bytes that are not valid UTF-8 become the replacement character instead of throwing; Chinese
    // text stays unescaped.
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool appendValue(std::string& out, const Value& value);

void appendDictionary(std::string& out, const ValueDictionary& dictionary) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : dictionary) {
        // The value is written aside first, so a refused one leaves neither its key nor a comma
        // behind.
        std::string entry;
        if (!appendValue(entry, value)) continue;
        if (!first) out += ',';
        first = false;
        appendQuoted(out, key);
        out += ':';
        out += entry;
    }
    out += '}';
}

bool appendValue(std::string& out, const Value& value) {
    if (const std::string* text = value.string()) {
        appendQuoted(out, *text);
    } else if (const ValueDictionary* dictionary = value.dictionary()) {
        appendDictionary(out, *dictionary);
    } else if (const ValueArray* array = value.array()) {
        out += '[';
        bool first = true;
        for (const Value& element : *array) {
            std::string item;
            // A skipped element leaves no null, so later elements move up one place.
            if (!appendValue(item, element)) continue;
            if (!first) out += ',';
            first = false;
            out += item;
        }
        out += ']';
    } else {
        // Nothing has been added to the output at this point.
        return false;
    }
    return true;
}

}  // namespace

namespace NSString_JSON {

std::string jsonStringWithDictionary(const ValueDictionary& dictionary) {
    std::string out;
    appendDictionary(out, dictionary);
    return out;
}

}  // namespace NSString_JSON
