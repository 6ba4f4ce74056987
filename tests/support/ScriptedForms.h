#pragma once
// The API as the scripted transport answers it, for fixtures that drive the app's requests:
// a path's JSON reply (code 0 and an empty message unless given) and the form fields of each
// request sent to a path. Header-only.

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "platform/foundation/net/ScriptedTransport.h"

namespace kelotest {

using FormFields = std::map<std::string, std::string>;

inline std::string formDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') out += ' ';
        else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += text[i];
    }
    return out;
}

inline FormFields formOf(const std::string& body) {
    FormFields fields;
    std::size_t at = 0;
    while (at <= body.size()) {
        const std::size_t amp = body.find('&', at);
        const std::string pair = body.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        const std::size_t eq = pair.find('=');
        if (!pair.empty()) fields[formDecode(pair.substr(0, eq))] = eq == std::string::npos ? "" : formDecode(pair.substr(eq + 1));
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    return fields;
}

// The path answers with the reply (code 0 unless it says otherwise).
inline platform::ScriptedRule& answerJson(const std::string& path, nlohmann::json reply) {
    if (!reply.contains("code")) reply["code"] = 0;
    if (!reply.contains("message")) reply["message"] = "";
    auto& rule = platform::ScriptedTransport::shared()->on("POST", "*" + path + "*");
    rule.reply(200, reply.dump()).header("Content-Type", "text/html");
    return rule;
}

// The form fields of every request to the path, in the order they were sent.
inline std::vector<FormFields> sentForms(const std::string& path) {
    std::vector<FormFields> out;
    for (const auto& r : platform::ScriptedTransport::shared()->requestLog()) {
        if (r.url.find(path) != std::string::npos) out.push_back(formOf(r.bodyString()));
    }
    return out;
}

}  // namespace kelotest
