/*
 * Checks how parameters become query strings, form bodies and multipart bodies, and how replies
 * become JSON objects or errors. The cases sit in tables of input and exact expected output, and
 * SCOPED_TRACE names the failing row. The request tests build requests through
 * HTTPRequestSerializer and read back URL, headers and body. The response tests feed
 * JSONResponseSerializer with replies made by the local helper reply(), so nothing is sent over a
 * network.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/net/HTTPRequestSerializer.h"
#include "platform/foundation/net/HTTPResponseSerializer.h"
#include "platform/foundation/values/Value.h"

namespace {

// Fixes the exact encoded text, for JSON parameters and for a ValueDictionary alike.
TEST(HTTPRequestSerializer, FormEncodingKeepsOrderAndEscapes) {
    struct Case {
        const char* parameters;  // JSON text
        const char* expected;
    };
    // The first row puts "z" before "a", so pairs must come out in the order given, not sorted.
    // Booleans turn into 1 and 0, null gives a bare key without "=", while an empty string keeps
    // the "=". Nested objects add "[x]" to the key and arrays add "[]" for each element. Square
    // brackets stay unescaped in keys and values, but "/" and "?" are escaped.
    const Case cases[] = {
        {R"({"z":"1","a":"2"})", "z=1&a=2"},
        {R"({"name":"中 文"})", "name=%E4%B8%AD%20%E6%96%87"},
        {R"({"s":"a&b=c+d/e?f#g%"})", "s=a%26b%3Dc%2Bd%2Fe%3Ff%23g%25"},
        {R"({"i":3,"d":1.5,"neg":-7,"t":true,"f":false})", "i=3&d=1.5&neg=-7&t=1&f=0"},
        {R"({"n":null,"e":""})", "n&e="},
        {R"({"o":{"x":1,"y":[1,"b"]}})", "o[x]=1&o[y][]=1&o[y][]=b"},
        {R"({"k y":"~._-"})", "k%20y=~._-"},
        {R"({"a.b":"[x].y"})", "a.b=[x].y"},
        {R"({})", ""},
        {"null", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        EXPECT_EQ(HTTPRequestSerializer::queryStringFromParameters(Json::parse(c.parameters)), c.expected);
    }
    // The dictionary follows the same rules as the JSON rows: the space becomes %20 and true
    // becomes 1.
    ValueDictionary table{{"token", Value("t 1")}, {"role", Value(2)}, {"ok", Value(true)}};
    EXPECT_EQ(HTTPRequestSerializer::queryStringFromParameters(table), "token=t%201&role=2&ok=1");
}

// GET and DELETE carry parameters in the URL, POST and PUT in a form body with the URL untouched.
TEST(HTTPRequestSerializer, ParametersGoToTheQueryOrTheBodyByMethod) {
    auto serializer = HTTPRequestSerializer::serializer();
    // The value comes first and the field name second, so this sets the field "klcinfo" to "info".
    serializer->setValueForHTTPHeaderField("info", "klcinfo");
    serializer->setTimeoutInterval(20);
    Json parameters = {{"a", "1"}, {"b", "x y"}};

    struct Case {
        const char* method;
        const char* url;
        const char* expectedURL;
        const char* expectedBody;  // nullptr: none
    };
    // The second GET row already has a query and a fragment: the parameters join with "&" and go
    // in before "#frag", since text after "#" would belong to the fragment.
    const Case cases[] = {
        {"GET", "http://h/p", "http://h/p?a=1&b=x%20y", nullptr},
        {"GET", "http://h/p?k=v#frag", "http://h/p?k=v&a=1&b=x%20y#frag", nullptr},
        {"DELETE", "http://h/p", "http://h/p?a=1&b=x%20y", nullptr},
        {"POST", "http://h/p", "http://h/p", "a=1&b=x%20y"},
        {"PUT", "http://h/p", "http://h/p", "a=1&b=x%20y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        NSErrorPtr error;
        auto request = serializer->requestWithMethod(c.method, c.url, parameters, &error);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(request->HTTPMethod(), c.method);
        EXPECT_EQ(request->URL()->absoluteString(), c.expectedURL);
        EXPECT_EQ(request->valueForHTTPHeaderField("klcinfo"), "info");
        EXPECT_EQ(request->timeoutInterval(), 20);
        if (c.expectedBody) {
            // The assertion ends the test here when there is no body, so the next line never
            // dereferences an empty optional.
            ASSERT_TRUE(request->HTTPBody().has_value());
            EXPECT_EQ(request->HTTPBody()->string(), c.expectedBody);
            EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
        } else {
            EXPECT_FALSE(request->HTTPBody().has_value());
        }
    }

    // Replacing the header later affects later requests only.
    auto first = serializer->requestWithMethod("POST", "http://h/p", parameters, nullptr);
    serializer->setValueForHTTPHeaderField("info2", "klcinfo");
    EXPECT_EQ(first->valueForHTTPHeaderField("klcinfo"), "info");
    EXPECT_EQ(serializer->requestWithMethod("POST", "http://h/p", parameters, nullptr)->valueForHTTPHeaderField("klcinfo"),
              "info2");

    NSErrorPtr error;
    // The spaces make this text fail NSURL::parse, which allows no raw space in a path, so no
    // request comes back and the error tells why.
    EXPECT_EQ(serializer->requestWithMethod("GET", "not a url", parameters, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), NSURLErrorBadURL);
}

// Compares a whole multipart body byte for byte, with binary content in one part.
TEST(HTTPRequestSerializer, MultipartBodyLayout) {
    auto serializer = HTTPRequestSerializer::serializer();
    // The length 14 is given because the fifth byte is NUL, where a plain C string would end. The
    // data finishes with a line break and "--", which looks like the start of a boundary line and
    // must still pass through unchanged.
    std::string jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\r\n--", 14);
    auto request = serializer->multipartFormRequestWithMethod(
        "POST", "http://h/upload", Json{{"uid", "7"}, {"n", 3}},
        [&](MultipartFormData& form) {
            form.appendPartWithFileData(NSData::fromString(jpeg), "img", "img.jpg", "image/jpeg");
            form.appendPartWithFormData(NSData::fromString("v"), "flag");
        },
        nullptr);
    ASSERT_NE(request, nullptr);
    std::string type = request->valueForHTTPHeaderField("Content-Type").value_or("");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(type.substr(0, prefix.size()), prefix);
    std::string boundary = type.substr(prefix.size());
    // The boundary must be long enough that it is unlikely to turn up inside a part's data.
    EXPECT_GE(boundary.size(), 20u);
    // The boundary stands unquoted in the header, so a space, quote or line break in it would
    // break the header's syntax.
    EXPECT_EQ(boundary.find_first_of(" \"\r\n"), std::string::npos);

    // Parameters come first in their order, then the parts in the order the callback appended
    // them. The number 3 is written as text, and only the file part has a filename and a
    // Content-Type. Each part ends with a line break, and the last boundary is closed by an extra
    // "--".
    std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n7\r\n" +
                           "--" + boundary + "\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\n3\r\n" +
                           "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"img\"; filename=\"img.jpg\"\r\n"
                           "Content-Type: image/jpeg\r\n\r\n" +
                           jpeg + "\r\n" + "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"flag\"\r\n\r\nv\r\n" + "--" + boundary + "--\r\n";
    EXPECT_EQ(request->HTTPBody()->string(), expected);
    // The length counts bytes of the whole body, including the binary part and the closing
    // boundary.
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Length"), std::to_string(expected.size()));

    // Each body gets its own boundary.
    auto other = serializer->multipartFormRequestWithMethod("POST", "http://h/upload", Json(), nullptr, nullptr);
    EXPECT_NE(other->valueForHTTPHeaderField("Content-Type"), request->valueForHTTPHeaderField("Content-Type"));
}

// Builds a reply from a fixed URL. Without a content type the header is left out altogether, which
// differs from an empty value.
NSHTTPURLResponsePtr reply(int status, std::optional<std::string> contentType) {
    platform::HTTPHeaderFields fields;
    if (contentType) fields.set("Content-Type", *contentType);
    return std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("http://h/api"), status, fields);
}

// Runs status, content type and body together, because the outcome depends on all three.
TEST(HTTPResponseSerializer, AcceptableTypesAndStatuses) {
    using Types = std::optional<std::set<std::string>>;
    const Types json = std::nullopt;  // the JSON serializer's own list
    const Types html = std::set<std::string>{"text/html"};
    const Types several = std::set<std::string>{"application/json", "text/html", "text/plain"};
    struct Case {
        int status;
        std::optional<std::string> contentType;
        std::string body;
        Types accepted;
        std::string domain;  // empty: no error
        long code;
        const char* object;  // expected object as JSON text ("null": none)
    };
    const std::string serialization = HTTPResponseSerializationErrorDomain;
    // The default list takes application/json and text/javascript but not text/html, and a list
    // set by the caller replaces it: with only text/html, application/json is refused. Parameters
    // and letter case of the type do not matter. A missing type is an error with the body "{}" but
    // not with an empty one, and a body of mere white space counts as empty. The last row is valid
    // JSON, yet a bare number at the top level is refused.
    const Case cases[] = {
        {200, "application/json", R"({"code":0})", json, "", 0, R"({"code":0})"},
        {200, "text/javascript; charset=utf-8", "[1]", json, "", 0, "[1]"},
        {200, "text/html", R"({"code":0})", json, serialization, NSURLErrorCannotDecodeContentData, "null"},
        {200, "text/html; charset=UTF-8", R"({"code":0})", html, "", 0, R"({"code":0})"},
        {200, "TEXT/HTML", R"({"a":1})", html, "", 0, R"({"a":1})"},
        {200, "application/json", R"({"a":1})", html, serialization, NSURLErrorCannotDecodeContentData, "null"},
        {200, std::nullopt, "{}", html, serialization, NSURLErrorCannotDecodeContentData, "null"},
        {200, "text/plain", "{}", several, "", 0, "{}"},
        {500, "text/html", R"({"code":500})", html, serialization, NSURLErrorBadServerResponse, "null"},
        {404, "application/json", "{}", json, serialization, NSURLErrorBadServerResponse, "null"},
        {301, "text/html", "", html, serialization, NSURLErrorBadServerResponse, "null"},
        {200, "text/html", "", html, "", 0, "null"},
        {204, std::nullopt, "", html, "", 0, "null"},
        {200, "text/html", " \r\n", html, "", 0, "null"},
        {200, "text/html", "<html>", html, NSCocoaErrorDomain, NSPropertyListReadCorruptError, "null"},
        {200, "text/html", "3", html, NSCocoaErrorDomain, NSPropertyListReadCorruptError, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.contentType.value_or("-") + " " + c.body);
        auto serializer = JSONResponseSerializer::serializer();
        // Rows with nullopt skip the setter, so they test the default list.
        if (c.accepted) serializer->setAcceptableContentTypes(c.accepted);
        NSErrorPtr error;
        auto response = reply(c.status, c.contentType);
        Json object = serializer->responseObjectForResponse(response, NSData::fromString(c.body), error);
        EXPECT_EQ(object, Json::parse(c.object));
        if (c.domain.empty()) {
            // The description is evaluated only when the expectation fails, so a null error is not
            // dereferenced on success.
            EXPECT_EQ(error, nullptr) << error->description();
            continue;
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain(), c.domain);
        EXPECT_EQ(error->code(), c.code);
        // Only errors of status or type are checked for the attached reply; the parse errors use
        // the other domain.
        if (c.domain == serialization) {
            // The reply stays with the error: its body and its response.
            EXPECT_EQ(error->userInfo()[HTTPResponseSerializationDataKey], Value(NSData::fromString(c.body)));
            EXPECT_EQ(error->userInfo()[HTTPResponseSerializationResponseKey].object<NSHTTPURLResponse>(), response);
            EXPECT_EQ(error->userInfo()[NSURLErrorFailingURLStringErrorKey], Value("http://h/api"));
        }
    }
}

// Changing the accepted statuses or types of one serializer must not reach another.
TEST(HTTPResponseSerializer, StatusSetsCanBeWidenedAndCopiesAreIndependent) {
    auto serializer = JSONResponseSerializer::serializer();
    // This is a copy of the default set, so the insert below has no effect until the set is handed
    // to the serializer.
    auto codes = HTTPResponseSerializer::successStatusCodes();
    codes.insert(404);
    serializer->setAcceptableStatusCodes(codes);
    NSErrorPtr error;
    serializer->responseObjectForResponse(reply(404, "application/json"), NSData::fromString("{}"), error);
    EXPECT_EQ(error, nullptr);

    // The clone is taken before the original is limited to text/html, so it must still accept
    // application/json.
    auto copy = serializer->clone();
    serializer->setAcceptableContentTypes(std::set<std::string>{"text/html"});
    copy->responseObjectForResponse(reply(200, "application/json"), NSData::fromString("{}"), error);
    // The same variable served both calls, so null here means that neither reported an error.
    EXPECT_EQ(error, nullptr);
    // The clone must keep its derived type; a copy of the base part alone would lose the JSON
    // parsing.
    EXPECT_NE(dynamic_cast<JSONResponseSerializer*>(copy.get()), nullptr);
}

}  // namespace
