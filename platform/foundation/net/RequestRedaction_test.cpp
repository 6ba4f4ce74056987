/*
 * Checks the masking from both ends: whole requests turned into their log text, and the name test
 * and JSON walk called directly. The request cases share one helper that adds the same secret
 * header field and the same harmless one, so each case varies in its URL, content type and body.
 */
#include "platform/foundation/net/RequestRedaction.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/net/NSURLRequest.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// An empty contentType leaves the field unset by this helper, while the body is set even when it
// is empty.
NSMutableURLRequestPtr redactionRequest(const std::string& url, const std::string& contentType, const std::string& body) {
    auto r = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
    r->setHTTPMethod("POST");
    if (!contentType.empty()) r->setValueForHTTPHeaderField(contentType, "Content-Type");
    r->setHTTPBody(NSData::fromString(body));
    r->setValueForHTTPHeaderField("eyJ1aWQiOjF9", "klcinfo");
    r->setValueForHTTPHeaderField("Kelo/4.4", "User-Agent");
    return r;
}

// Each form a secret may take in a request, masked from the request's own parts; what is
// not secret stays readable.
TEST(RequestRedaction, SecretsAreMaskedInTheRequestsOwnParts) {
    // None of the secrets may occur in the description, and each string in kept must.
    struct Case {
        const char* name;
        NSMutableURLRequestPtr request;
        std::vector<std::string> secrets;
        std::vector<std::string> kept;
    };
    // The JSON token holds a quote, so its secret is written in escaped form, as JSON text would
    // show it. The multipart body is 3 + 2 + 12 + 2 + 5 = 24 bytes long.
    const Case cases[] = {
        {"query", redactionRequest("http://h/V3/x?mpno=13800138000&access_token=zz9&v=1", "", ""),
         {"13800138000", "zz9", "eyJ1aWQiOjF9"}, {"v=1", "Kelo/4.4", "mpno=***"}},
        {"form body", redactionRequest("http://h/V3/x", "application/x-www-form-urlencoded",
                              "password=p%40ss&vkey=0a1b2c&%74oken=t0k&name=%E5%BC%A0"),
         {"p%40ss", "0a1b2c", "t0k"}, {"name=%E5%BC%A0", "vkey=***"}},
        {"JSON body", redactionRequest("http://h/V3/x", "application/json; charset=utf-8",
                              R"({"password":["a1","b2"],"user":{"token":"t\"0k","name":"x"},"list":[{"sig":"s1"}]})"),
         {"a1", "b2", "t\\\"0k", "s1"}, {"\"name\":\"x\""}},
        {"other body", redactionRequest("http://h/V3/up", "multipart/form-data; boundary=b", "--b\r\ntoken=secret\r\n--b--"),
         {"secret"}, {"(24 bytes)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = platform::redactedRequestDescription(*c.request);
        for (const auto& secret : c.secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
        for (const auto& kept : c.kept) EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
        EXPECT_NE(text.find("klcinfo: ***"), std::string::npos);
    }
}

TEST(RequestRedaction, SecretNamesAndParameterTables) {
    struct Row {
        const char* name;
        bool secret;
    };
    // The false rows mark the limits of the suffix rule: "tokens" goes on after the key, and
    // "mytoken" has no separator before it.
    const Row rows[] = {{"token", true},   {"Token", true},      {"access_token", true}, {"x-klcinfo", true},
                        {"vkey", true},    {"key_sign", true},   {"tokens", false},      {"signature", false},
                        {"name", false},   {"mytoken", false}};
    for (const auto& row : rows) EXPECT_EQ(platform::isSecretParameterName(row.name), row.secret) << row.name;

    // The object under "password" becomes one mark, while the walk still reaches "mpno" inside the
    // list and leaves the number beside it alone.
    auto parameters = platform::parseJson(R"({"a":1,"password":{"x":1},"list":[{"mpno":"138"},2]})");
    ASSERT_TRUE(parameters);
    EXPECT_EQ(platform::jsonString(platform::redactedParameters(*parameters)),
              R"({"a":1,"password":"***","list":[{"mpno":"***"},2]})");
}

}  // namespace
