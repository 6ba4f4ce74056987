#include "platform/foundation/logging/Redaction.h"

#include <mutex>
#include <shared_mutex>

namespace platform::log {

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool matchesAt(std::string_view text, std::size_t at, std::string_view key) {
    if (at + key.size() > text.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (lower(text[at + i]) != lower(key[i])) return false;
    return true;
}

bool endsBareValue(char c) {
    switch (c) {
        case '&': case ',': case ';': case '}': case ']': case ')': case '"': case '\'': case '#': case '<':
        case '>': case '\\': case ' ': case '\t': case '\r': case '\n': return true;
        default: return false;
    }
}

// When a secret key starts at `at`, the range of its value; {npos, npos} otherwise.
std::pair<std::size_t, std::size_t> valueAfterKey(std::string_view text, std::size_t at, std::size_t keyLength) {
    constexpr auto none = std::pair{std::string_view::npos, std::string_view::npos};
    if (at > 0 && isWordChar(text[at - 1])) return none;
    std::size_t i = at + keyLength;
    // A key may close its own quotes first: "token": or \"token\":
    while (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '\\')) ++i;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i >= text.size() || (text[i] != '=' && text[i] != ':')) return none;
    ++i;
    while (i < text.size() && isSpace(text[i])) ++i;
    // A quoted value runs to the same quote (escaped or not) that opened it.
    std::size_t quoteStart = i;
    while (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '\\')) ++i;
    std::string_view quote = text.substr(quoteStart, i - quoteStart);
    std::size_t start = i;
    std::size_t end = start;
    if (!quote.empty() && quote.back() != '\\') {
        end = text.find(quote, start);
        if (end == std::string_view::npos) end = text.size();
    } else {
        while (end < text.size() && !endsBareValue(text[end])) ++end;
    }
    if (end == start) return none;
    return {start, end};
}

struct State {
    std::shared_mutex mutex;
    Redactor redactor;
    std::vector<std::string> secretValues;
};

State& redactionState() {
    static State* s = new State();
    return *s;
}

}  // namespace

const std::vector<std::string>& defaultSecretKeys() {
    static const std::vector<std::string> keys = {"mpno", "password", "token", "sig", "klcinfo", "key_sign"};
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
            if (!key.empty() && matchesAt(text, i, key)) {
                value = valueAfterKey(text, i, key.size());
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
    State& s = redactionState();
    std::unique_lock lock(s.mutex);
    s.redactor = std::move(redactor);
}

void addSecretValue(std::string value) {
    if (value.size() < 4) return;
    State& s = redactionState();
    std::unique_lock lock(s.mutex);
    s.secretValues.push_back(std::move(value));
}

void removeAllSecretValues() {
    State& s = redactionState();
    std::unique_lock lock(s.mutex);
    s.secretValues.clear();
}

std::string redact(std::string_view text) {
    State& s = redactionState();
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
