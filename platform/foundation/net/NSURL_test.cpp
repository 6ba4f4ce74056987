/*
 * Pins down how NSURL parses, extends and compares URL text. Parsing gives either null or an
 * object that returns the text unchanged from absoluteString(), and the accessors present parts of
 * that text. path() comes out percent-decoded, whereas query() stays escaped until queryItems()
 * splits and decodes it. Each test builds its own URLs, and only the file URL test needs a
 * temporary directory.
 */
#include "platform/foundation/net/NSURL.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/Sandbox.h"

namespace {

// Bad text is refused, not repaired: a raw space or raw UTF-8 bytes give null, though the same
// characters pass when written as escapes. EXPECT lets the loop go on after a failure, and the
// trace names the text concerned.
TEST(NSURL, InvalidTextGivesNoURL) {
    const char* invalid[] = {
        "",
        "http://example.com/a b",        // space
        "http://example.com/\xe4\xb8\xad",  // non-ASCII
        "http://example.com/a\"b",
        "http://example.com/<a>",
        "http://example.com/{x}",
        "http://example.com/a|b",
        "http://example.com/a\\b",
        "http://example.com/%zz",        // bad escape
        "http://example.com/%4",         // cut escape
        "http://example.com:80a/",       // bad port
        "http://example.com:99999/",     // port out of range
        "http://exa mple.com/",
        "http://[::1/",                  // open IPv6 literal
        "http://example.com/#a#b",       // second "#"
        "1http://example.com/",          // scheme must start with a letter
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NSURL::URLWithString(text), nullptr);
    }
}

TEST(NSURL, ComponentsOfValidText) {
    struct Case {
        const char* text;
        std::optional<std::string> scheme, host;
        std::optional<int> port;
        std::string path;
        std::optional<std::string> query, fragment;
    };
    const Case cases[] = {
        {"http://10.1.2.3:9010/V3/User/userInfoGet", "http", "10.1.2.3", 9010, "/V3/User/userInfoGet", {}, {}},
        {"https://Example.COM/a/b/?x=1&y=%E4%B8%AD#top", "https", "Example.COM", {}, "/a/b", "x=1&y=%E4%B8%AD", "top"},
        {"http://example.com", "http", "example.com", {}, "", {}, {}},
        {"http://example.com/?", "http", "example.com", {}, "/", "", {}},
        {"http://user:pw@host:8080/p", "http", "host", 8080, "/p", {}, {}},
        {"http://[::1]:8080/p", "http", "::1", 8080, "/p", {}, {}},
        {"kelorusomi://menu?hide=1", "kelorusomi", "menu", {}, "", "hide=1", {}},
        {"tel:10086", "tel", {}, {}, "10086", {}, {}},
        {"/relative/path?q", {}, {}, {}, "/relative/path", "q", {}},
        {"file:///tmp/a%20b.txt", "file", "", {}, "/tmp/a b.txt", {}, {}},
        {"http://h/a?list[]=1&k=[x]", "http", "h", {}, "/a", "list[]=1&k=[x]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = NSURL::URLWithString(c.text);
        // Ends the whole test on null, because the checks below dereference the pointer.
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        // The last slash is dropped, so "/a/b/" reads "/a/b", but a lone "/" stays.
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
}

TEST(NSURL, PathComponentsAndExtension) {
    auto url = NSURL::URLWithString("http://h/a//b%20c/img.jpg");
    ASSERT_NE(url, nullptr);
    // The leading slash counts as a component, and the empty stretch inside "//" does not.
    EXPECT_EQ(url->pathComponents(), (std::vector<std::string>{"/", "a", "b c", "img.jpg"}));
    EXPECT_EQ(url->lastPathComponent(), "img.jpg");
    EXPECT_EQ(url->pathExtension(), "jpg");

    auto folder = NSURL::URLWithString("http://h/a/b/");
    // A trailing slash adds a final "/" component, which lastPathComponent() passes over to give
    // "b".
    EXPECT_EQ(folder->pathComponents(), (std::vector<std::string>{"/", "a", "b", "/"}));
    EXPECT_EQ(folder->lastPathComponent(), "b");
    EXPECT_TRUE(NSURL::URLWithString("http://h")->pathComponents().empty());
}

TEST(NSURL, AppendingPathComponentEscapesAndKeepsQuery) {
    auto base = NSURL::URLWithString("http://h:1/api?x=1#f");
    auto url = base->URLByAppendingPathComponent("中 文/v");
    ASSERT_NE(url, nullptr);
    // The slash in the argument stays a separator, while the space and each UTF-8 byte of the
    // Chinese characters become escapes. The addition goes before "?x=1#f", so query and fragment
    // survive.
    EXPECT_EQ(url->absoluteString(), "http://h:1/api/%E4%B8%AD%20%E6%96%87/v?x=1#f");
    EXPECT_EQ(url->path(), "/api/中 文/v");

    EXPECT_EQ(NSURL::URLWithString("http://h")->URLByAppendingPathComponent("a")->absoluteString(), "http://h/a");
    // The true argument asks for a closing slash; the slash already ending the base is not
    // doubled.
    EXPECT_EQ(NSURL::URLWithString("http://h/d/")->URLByAppendingPathComponent("a", true)->absoluteString(),
              "http://h/d/a/");
}

TEST(NSURL, FileURLs) {
    kelotest::TempDir dir;
    auto file = NSURL::fileURLWithPath(dir.file("a b.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isFileURL());
    EXPECT_EQ(file->path(), dir.file("a b.txt"));
    EXPECT_NE(file->absoluteString().find("a%20b.txt"), std::string::npos);

    auto folder = NSURL::fileURLWithPath(dir.path());
    // A folder's URL text ends in a slash, yet path() returns the folder without it.
    EXPECT_EQ(folder->absoluteString().back(), '/');
    EXPECT_EQ(folder->path(), dir.path());
    EXPECT_FALSE(NSURL::URLWithString("http://h/")->isFileURL());
    // The scheme matches whatever its case.
    EXPECT_TRUE(NSURL::URLWithString("FILE:///x")->isFileURL());
}

TEST(NSURL, QueryItemsKeepOrderAndDecode) {
    auto url = NSURL::URLWithString("kelorusomi://menu?hide=1&t=a%26b&flag&empty=&plus=a+b&hide=0");
    // Splitting comes before decoding, so "a%26b" stays one value, "a&b". A name without "=" has
    // no value, "empty=" has an empty one, and the repeated "hide" keeps both entries.
    std::vector<NSURLQueryItem> expected{
        {"hide", "1"}, {"t", "a&b"}, {"flag", std::nullopt}, {"empty", ""}, {"plus", "a+b"}, {"hide", "0"},
    };
    EXPECT_EQ(url->queryItems(), expected);
    // With true, "+" decodes to a space; queryItems() above leaves it as a plus.
    EXPECT_EQ(platform::parseQuery("a=b+c%21", true), (std::vector<NSURLQueryItem>{{"a", "b c!"}}));
    EXPECT_TRUE(NSURL::URLWithString("http://h/")->queryItems().empty());
}

TEST(NSURL, EqualityIsByText) {
    auto a = NSURL::URLWithString("http://h/a");
    auto b = NSURL::URLWithString("http://h/a");
    auto c = NSURL::URLWithString("http://h/a/");
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    // Both paths read "/a", but the texts differ by the final slash, so the URLs are unequal.
    EXPECT_FALSE(a->isEqual(c.get()));
}

}  // namespace
