#pragma once
// Secrets never reach a log. Every message passes the redactor before any logger sees it.
// The default one masks the values of the secret keys wherever a text names them
// ("?mpno=138...&sig=ab" -> "?mpno=***&sig=***", "\"token\": \"x\"" -> "\"token\": \"***\"",
// "password = abc;" -> "password = ***;") and every secret value registered by the app.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

inline constexpr std::string_view kRedactedMark = "***";

// "mpno", "password", "token", "sig", "klcinfo", "key_sign", "vkey", "new_phone", "checkcode".
const std::vector<std::string>& defaultSecretKeys();

// Masks the value after each key (case-insensitive, not inside a longer word such as
// "signature") that is followed by "=" or ":" -- URL queries, JSON, dictionary and header
// texts, also URL-encoded ("token%3D...", "%22token%22%3A%22...") and with the value on the
// next line. A quoted value is masked up to its closing quote (escaped quotes inside it do
// not close it), an array value up to its closing bracket. Where the request itself is at
// hand, redact its parts before they become text (net/RequestRedaction.h).
std::string redactSecrets(std::string_view text, const std::vector<std::string>& keys = defaultSecretKeys());

using Redactor = std::function<std::string(std::string_view)>;
// Replaces the redactor for every message; an empty function restores the default.
void setRedactor(Redactor redactor);
// Literal secrets (app keys, passwords read from the bundle) masked wherever they appear.
// Values shorter than 4 bytes are ignored: masking them would garble ordinary text. A value
// already registered is kept once.
void addSecretValue(std::string value);
// The registered values, in the order they came.
std::vector<std::string> secretValues();
void removeAllSecretValues();

// What the facility applies to each message: the secret values, then the redactor.
std::string redact(std::string_view text);

}  // namespace platform::log
