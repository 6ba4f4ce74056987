/*
 * Masks secrets in a request piece by piece, so that a log can show its URL, header fields and
 * body without the secret values. redactedRequestDescription() drives the rest: it masks the URL's
 * query, then the header fields, then the body according to its content type. Each of these paths
 * asks isSecretParameterName() about a name and puts log::kRedactedMark in place of the value. No
 * state is kept between calls; results are new values and the request stays as it was.
 */
#include "platform/foundation/net/RequestRedaction.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/foundation/logging/Redaction.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/values/JsonValue.h"

namespace platform {

namespace {

// Lowers ASCII letters by hand, so the result does not depend on the C locale and the bytes of
// multi-byte text pass unchanged.
std::string requestRedactionLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// "a=1&token=x" with the secret items' values masked; the rest as it was written.
std::string requestRedactionForm(std::string_view form) {
    std::string out;
    std::size_t from = 0;
    // "<=" lets the empty item after a trailing "&" be visited too, so "a=1&" comes back with its
    // "&". An empty form takes one round and gives an empty string.
    while (from <= form.size()) {
        std::size_t end = form.find('&', from);
        if (end == std::string_view::npos) end = form.size();
        std::string_view item = form.substr(from, end - from);
        if (!out.empty() || from > 0) out.push_back('&');
        const std::size_t eq = item.find('=');
        // Without "=" eq is npos, and substr takes the whole item as the name.
        std::string name(item.substr(0, eq));
        // Names are compared decoded ("%74oken" is "token").
        std::string decoded;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (name[i] == '%' && i + 2 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
                decoded.push_back(static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                decoded.push_back(name[i] == '+' ? ' ' : name[i]);
            }
        }
        // An item without "=" has no value to hide. A masked one keeps its name as it was spelled:
        // "%74oken=t0k" becomes "%74oken=***".
        if (eq != std::string_view::npos && isSecretParameterName(decoded)) {
            out += name + "=" + std::string(log::kRedactedMark);
        } else {
            out += item;
        }
        from = end + 1;
    }
    return out;
}

}  // namespace

bool isSecretParameterName(std::string_view name) {
    const std::string lowered = requestRedactionLowered(name);
    for (const auto& key : log::defaultSecretKeys()) {
        if (lowered == key) return true;
        // A longer name counts when a separator stands right before the key: "access_token"
        // matches "token", "mytoken" does not. The size test keeps the index below from going
        // under zero.
        if (lowered.size() > key.size() && lowered.ends_with(key)) {
            const char before = lowered[lowered.size() - key.size() - 1];
            if (before == '_' || before == '-' || before == '.') return true;
        }
    }
    return false;
}

Json redactedParameters(const Json& parameters) {
    if (parameters.is_array()) {
        Json out = Json::array();
        for (const auto& element : parameters) out.push_back(redactedParameters(element));
        return out;
    }
    if (!parameters.is_object()) return parameters;
    Json out = Json::object();
    for (const auto& [key, value] : parameters.items()) {
        // A secret key's value is replaced whole, without a look inside; other values are walked
        // recursively.
        out[key] = isSecretParameterName(key) ? Json(std::string(log::kRedactedMark)) : redactedParameters(value);
    }
    return out;
}

HTTPHeaderFields redactedHeaderFields(const HTTPHeaderFields& fields) {
    HTTPHeaderFields out;
    for (const auto& [name, value] : fields) {
        out.set(name, isSecretParameterName(name) ? std::string(log::kRedactedMark) : value);
    }
    return out;
}

std::string redactedURLString(const NSURL& url) {
    const std::string& text = url.absoluteString();
    const auto query = url.query();
    if (!query) return text;
    // Searched with its "?", so that equal text in the path is not taken for the query.
    const std::size_t at = text.find("?" + *query);
    if (at == std::string::npos) return text;
    return text.substr(0, at + 1) + requestRedactionForm(*query) + text.substr(at + 1 + query->size());
}

std::string redactedRequestDescription(const NSURLRequest& request) {
    std::string out = request.HTTPMethod() + " " + (request.URL() ? redactedURLString(*request.URL()) : "(no URL)");
    for (const auto& [name, value] : redactedHeaderFields(request.allHTTPHeaderFields())) out += "\n" + name + ": " + value;
    const auto& body = request.HTTPBody();
    if (!body) return out;
    const std::string type = requestRedactionLowered(request.valueForHTTPHeaderField("Content-Type").value_or(""));
    if (type.find("json") != std::string::npos) {
        // JSON that does not parse falls through to the last line, which gives the byte count
        // instead of the text.
        if (auto json = parseJson(*body)) return out + "\n\n" + jsonString(redactedParameters(*json));
    } else if (type.empty() || type.find("x-www-form-urlencoded") != std::string::npos) {
        return out + "\n\n" + requestRedactionForm(body->string());
    }
    return out + "\n\n(" + std::to_string(body->length()) + " bytes)";
}

}  // namespace platform
