#include "platform/foundation/logging/Redaction.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <shared_mutex>

namespace platform::log {

namespace {

char redactionLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool redactionIsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Between a key, its separator and its value: blanks, and line breaks (a value on the next line).
bool redactionIsGap(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool redactionIsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool redactionMatchesAt(std::string_view text, std::size_t at, std::string_view key) {
    if (at + key.size() > text.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (redactionLower(text[at + i]) != redactionLower(key[i])) return false;
    return true;
}

// A percent escape at `at` of one of the given characters ("%3D" for '=').
bool redactionEscapeAt(std::string_view text, std::size_t at, std::string_view chars) {
    if (at + 3 > text.size() || text[at] != '%' || !redactionIsHex(text[at + 1]) || !redactionIsHex(text[at + 2])) return false;
    const int value = std::stoi(std::string(text.substr(at + 1, 2)), nullptr, 16);
    return chars.find(static_cast<char>(value)) != std::string_view::npos;
}

bool redactionEndsBareValue(char c) {
    switch (c) {
        case '&': case ',': case ';': case '}': case ']': case ')': case '"': case '\'': case '#': case '<':
        case '>': case '\\': case ' ': case '\t': case '\r': case '\n': return true;
        default: return false;
    }
}

// The end of a bare value: a delimiter, or an escaped one in URL-encoded text.
std::size_t redactionBareValueEnd(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && !redactionEndsBareValue(text[end]) && !redactionEscapeAt(text, end, "&,;}]\"' \r\n"))
        ++end;
    return end;
}

// The closing quote of a value opened by a quote after `backslashes` backslashes: the same
// quote after a run of backslashes that escapes nothing more at this level of quoting.
std::size_t redactionQuotedValueEnd(std::string_view text, std::size_t start, char quote, std::size_t backslashes) {
    for (std::size_t at = text.find(quote, start); at != std::string_view::npos; at = text.find(quote, at + 1)) {
        std::size_t run = 0;
        while (run < at - start && text[at - 1 - run] == '\\') ++run;
        if (run % (2 * backslashes + 2) == backslashes) return at - backslashes;
    }
    return text.size();
}

// The end of an array value: its closing bracket, outside quotes.
std::size_t redactionArrayValueEnd(std::string_view text, std::size_t start) {
    int depth = 0;
    char quote = 0;
    for (std::size_t at = start; at < text.size(); ++at) {
        const char c = text[at];
        if (quote) {
            if (c == '\\') ++at;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']' && --depth == 0) {
            return at;
        }
    }
    return text.size();
}

// When a secret key starts at `at`, the range of its value; {npos, npos} otherwise.
std::pair<std::size_t, std::size_t> redactionValueAfterKey(std::string_view text, std::size_t at, std::size_t keyLength) {
    constexpr auto none = std::pair{std::string_view::npos, std::string_view::npos};
    // Not inside a longer word, unless what comes before is a percent escape ("%22token").
    if (at > 0 && redactionIsWordChar(text[at - 1]) && !(at >= 3 && redactionEscapeAt(text, at - 3, "\"'&?{,; ")))
        return none;
    std::size_t i = at + keyLength;
    if (i < text.size() && redactionIsWordChar(text[i])) return none;
    // A key may close its own quotes first: "token": or \"token\": or %22token%22%3A
    for (;;) {
        if (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '\\')) ++i;
        else if (redactionEscapeAt(text, i, "\"'")) i += 3;
        else break;
    }
    while (i < text.size() && redactionIsGap(text[i])) ++i;
    if (i < text.size() && (text[i] == '=' || text[i] == ':')) {
        ++i;
    } else if (redactionEscapeAt(text, i, "=:")) {
        i += 3;
    } else {
        return none;
    }
    while (i < text.size() && redactionIsGap(text[i])) ++i;
    if (i < text.size() && text[i] == '[') {
        const std::size_t end = redactionArrayValueEnd(text, i);
        return end > i + 1 ? std::pair{i + 1, end} : none;
    }
    // A quoted value runs to the quote that closes it; quotes escaped inside it do not.
    std::size_t backslashes = 0;
    while (i + backslashes < text.size() && text[i + backslashes] == '\\') ++backslashes;
    std::size_t start, end;
    if (i + backslashes < text.size() && (text[i + backslashes] == '"' || text[i + backslashes] == '\'')) {
        start = i + backslashes + 1;
        end = redactionQuotedValueEnd(text, start, text[i + backslashes], backslashes);
    } else if (redactionEscapeAt(text, i, "\"'")) {
        start = i + 3;
        end = redactionBareValueEnd(text, start);
    } else {
        start = i + backslashes;
        end = redactionBareValueEnd(text, start);
    }
    if (end <= start) return none;
    return {start, end};
}

struct RedactionState {
    std::shared_mutex mutex;
    Redactor redactor;
    std::vector<std::string> secretValues;
};

RedactionState& redactionState() {
    static RedactionState* s = new RedactionState();
    return *s;
}

}  // namespace

const std::vector<std::string>& defaultSecretKeys() {
    static const std::vector<std::string> keys = {"mpno", "password", "token", "sig", "klcinfo", "key_sign", "vkey",
                                                  "new_phone", "checkcode"};
    return keys;
}

std::string redactSecrets(std::string_view text, const std::vector<std::string>& keys) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::pair<std::size_t, std::size_t> value{std::string_view::npos, std::string_view::npos};
        for (const auto& key : keys) {
            if (!key.empty() && redactionMatchesAt(text, i, key)) {
                value = redactionValueAfterKey(text, i, key.size());
                if (value.first != std::string_view::npos) break;
            }
        }
        if (value.first == std::string_view::npos) {
            ++i;
            continue;
        }
        out.append(text.substr(copied, value.first - copied));
        out.append(kRedactedMark);
        copied = i = value.second;
    }
    out.append(text.substr(copied));
    return out;
}

void setRedactor(Redactor redactor) {
    RedactionState& s = redactionState();
    std::unique_lock lock(s.mutex);
    s.redactor = std::move(redactor);
}

void addSecretValue(std::string value) {
    if (value.size() < 4) return;
    RedactionState& s = redactionState();
    std::unique_lock lock(s.mutex);
    // Callers register a value each time they read it: keep one copy, or every message
    // scans more of them.
    if (std::find(s.secretValues.begin(), s.secretValues.end(), value) != s.secretValues.end()) return;
    s.secretValues.push_back(std::move(value));
}

std::vector<std::string> secretValues() {
    RedactionState& s = redactionState();
    std::shared_lock lock(s.mutex);
    return s.secretValues;
}

void removeAllSecretValues() {
    RedactionState& s = redactionState();
    std::unique_lock lock(s.mutex);
    s.secretValues.clear();
}

std::string redact(std::string_view text) {
    RedactionState& s = redactionState();
    std::shared_lock lock(s.mutex);
    std::string out(text);
    for (const auto& secret : s.secretValues) {
        for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at)) {
            out.replace(at, secret.size(), kRedactedMark);
            at += kRedactedMark.size();
        }
    }
    return s.redactor ? s.redactor(out) : redactSecrets(out);
}

}  // namespace platform::log
