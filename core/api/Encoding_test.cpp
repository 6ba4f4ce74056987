/*
 * Pins the exact output of the text, digest, cipher and form helpers that requests are built from.
 * Fixed expected strings are used where the output must match byte for byte, and round trips where
 * only the recovery of the input matters. Several helpers do nearly the same job with different
 * rules, and the cases record those differences so that one isn't swapped for another.
 */
#include <gtest/gtest.h>

#include "core/api/NSDictionary+URLEncoding.h"
#include "core/api/NSString+Encoding.h"
#include "core/api/NSString+NSStringEx.h"
#include "core/util/NSString+JSON.h"
#include "platform/foundation/crypto/Crypto.h"
#include "tests/support/PlatformTest.h"

namespace {

using namespace NSString_Encoding;

class EncodingTest : public kelotest::PlatformTest {};

TEST_F(EncodingTest, Digests) {
    EXPECT_EQ(md5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5String(std::string("abc\0def", 7)), "900150983CD24FB0D6963F7D28E17F72");  // a C string
    // Same digest in lower case: the two helpers aren't interchangeable where digests are compared
    // as text.
    EXPECT_EQ(NSString_NSStringEx::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NSData_Encoding::md5String(NSData::fromString("abc")), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(signatureHMACWithKey("data", "key"), "EEFSxb/coHvGM+69RhmfAlXJ9J0=");
    // Text outside ASCII gets no signature at all, rather than one over some other encoding.
    EXPECT_EQ(signatureHMACWithKey("数据", "key"), std::nullopt);
    // Each ASCII letter counts 1 and each Chinese character 2, so 2 + 4 = 6; the UTF-8 length
    // would be 8.
    EXPECT_EQ(encodingLength("ab中文"), 6u);
}

TEST_F(EncodingTest, Base64BothWays) {
    EXPECT_EQ(base64String("中"), "5Lit");
    EXPECT_EQ(decodeFromBase64("5Lit"), "中");
    // A blank inside a group is refused here, unlike in decode below, which skips blanks before a
    // group.
    EXPECT_EQ(decodeFromBase64("5L t"), std::nullopt);  // strict
    // This is valid Base64 for the single byte 0xFF, which can't be UTF-8 text.
    EXPECT_EQ(decodeFromBase64("/w=="), std::nullopt);  // not UTF-8

    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"  YWJj\r\nYWJj", "abcabc"},  // blanks where a group begins are skipped
        {"YWJjZA==ZZZZ", "abcd"},    // ends after a padded group
        {"YWJjYW", "abc"},           // fewer than four left: ends
    };
    for (const Case& c : cases) EXPECT_EQ(decode(std::string_view(c.text)).string(), c.bytes) << c.text;
    EXPECT_EQ(decode(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(char2Int('A'), 0);
    // Lower case follows the 26 capitals, so 'z' is 26 + 25 = 51; digits start at 52, so '9' is
    // 61.
    EXPECT_EQ(char2Int('z'), 51);
    EXPECT_EQ(char2Int('9'), 61);
    EXPECT_EQ(char2Int('/'), 63);
    // Padding counts as 0, whereas a character outside the alphabet gives -1.
    EXPECT_EQ(char2Int('='), 0);
    EXPECT_EQ(char2Int('-'), -1);
}

TEST_F(EncodingTest, FormValueEscaping) {
    // Brackets, dot, tilde, hyphen and underscore stay as they are, a space becomes %20 and not
    // "+", and 中 is escaped as its three UTF-8 bytes.
    EXPECT_EQ(ulrEncodeString("a&b=c[0].d~e-f_g h/中"), "a%26b%3Dc[0].d~e-f_g%20h%2F%E4%B8%AD");
    EXPECT_EQ(ulrEncodeString(":/?&=;+!@#$()',*%"), "%3A%2F%3F%26%3D%3B%2B%21%40%23%24%28%29%27%2C%2A%25");
}

TEST_F(EncodingTest, DesRoundTripsAtAnyLength) {
    const std::string key = "Tq9wLm2Zc0A=";
    // The lengths run from empty text, which still needs a block of padding, to text of many
    // blocks.
    for (std::size_t chars : {0u, 1u, 7u, 8u, 400u, 2000u}) {
        std::string text;
        // Mixing three-byte and one-byte characters makes byte and character counts differ: 7
        // characters are 3 × 3 + 4 = 13 bytes. A buffer sized by characters would fail here.
        for (std::size_t i = 0; i < chars; ++i) text += (i % 3 == 0) ? "拼" : "k";
        auto cipher = DESEncryptWithKey(text, key);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(DESDecryptWithKey(*cipher, key), text) << chars << " characters";
    }
    // Only the first 8 bytes of the key count.
    EXPECT_EQ(DESEncryptWithKey("车", "Tq9wLm2Zxxxx"), DESEncryptWithKey("车", key));
    EXPECT_EQ(DESDecryptWithKey("AAAAAAAAAAA=", key), std::nullopt);  // bad padding
}

TEST_F(EncodingTest, DataCiphersRoundTrip) {
    NSData plain = NSData::fromString("可洛拼车 wallet");
    auto aes = NSData_Encoding::AES256EnryptWithKey(plain, "short key");
    ASSERT_TRUE(aes);
    // The text is 4 × 3 + 7 = 19 bytes, padded to the next multiple of the 16-byte block, 32.
    EXPECT_EQ(aes->length(), 32u);
    EXPECT_EQ(NSData_Encoding::AES256DecryptWithKey(*aes, "short key"), plain);
    // A wrong key may fail or yield other bytes; either result passes, as long as it isn't the
    // plain text.
    EXPECT_NE(NSData_Encoding::AES256DecryptWithKey(*aes, "other key"), std::optional<NSData>(plain));
    auto des = NSData_Encoding::DESEnryptWithKey(plain, "k");
    ASSERT_TRUE(des);
    EXPECT_EQ(NSData_Encoding::DESDecryptWithKey(*des, "k"), plain);
}

TEST_F(EncodingTest, OlderUrlHelpers) {
    using namespace NSString_NSStringEx;
    // These escape more than ulrEncodeString does: here "-" becomes %2D, and below "_" and "~" are
    // escaped too.
    EXPECT_EQ(urlEncode("a/b:c+d-e f", NSUTF8StringEncoding), "a%2Fb%3Ac%2Bd%2De%20f");
    EXPECT_EQ(urlEncode2("a;b=c&d_e~f", NSUTF8StringEncoding), "a%3Bb%3Dc%26d%5Fe%7Ef");
    EXPECT_EQ(urlDecode("a%3Bb%3Dc%26d%5Fe%7Ef%20g", NSUTF8StringEncoding), "a;b=c&d_e~f g");
    // The pairs keep the dictionary's order, b before a, where encodeString below sorts them. The
    // flag decides whether values are escaped.
    EXPECT_EQ(queryStringFromQueryDictionary(ValueDictionary{{"b", "x&y"}, {"a", 2}}, true), "b=x%26y&a=2");
    EXPECT_EQ(queryStringFromQueryDictionary(ValueDictionary{{"b", "x&y"}}, false), "b=x&y");
    EXPECT_EQ(queryStringFromQueryDictionary(std::nullopt, true), std::nullopt);
}

TEST_F(EncodingTest, FormEncodingSortsAndRepeatsLists) {
    using namespace NSDictionary_URLEncoding;
    EXPECT_EQ(encodeString({{"b", "x y"}, {"a", ValueArray{1, 2}}}), "a=1&a=2&b=x%20y");
    // Keys sort by byte value, so capital "B" (66) comes before "a" (97); true is written as 1.
    EXPECT_EQ(encodeString({{"v", "p&q=r[1].s"}, {"B", 1.5}, {"a", true}}), "B=1.5&a=1&v=p%26q%3Dr[1].s");
    EXPECT_EQ(encodeString({}), "");

    // Repeated keys gather into one list even when other keys stand between them, and a part
    // without "=" is dropped.
    ValueDictionary back = decodeString("a=1&a=2&b=x%20y&skip&c=d=e&a=3");
    EXPECT_EQ(back["a"], Value(ValueArray{"1", "2", "3"}));
    EXPECT_EQ(back["b"], Value("x y"));
    EXPECT_EQ(back["c"], Value("d=e")) << "a value keeps its own \"=\"";
    EXPECT_FALSE(back.contains("skip"));
}

TEST_F(EncodingTest, MultipartBodyBytes) {
    using namespace NSDictionary_URLEncoding;
    // The zero byte and 0xFF show that the body carries raw bytes, neither cut at a zero nor
    // converted as text.
    NSData voice(std::vector<std::uint8_t>{'#', '!', 'A', 'M', 'R', '\n', 0x00, 0xFF});
    // The data entry stands in the middle here, yet its part must come last in the body, after the
    // plain fields.
    ValueDictionary params{{"user_cid", "42"}, {"data", voice}, {"duration_seconds", 7}};
    const std::string b = "jjuhunksz8666jgalsaymlk28gqxxfv116e56gqpdevaufr4oh";
    std::string expected = "--" + b + "\r\n" +
                           "Content-Disposition: form-data; name=\"user_cid\"\r\n\r\n42\r\n--" + b + "\r\n" +
                           "Content-Disposition: form-data; name=\"duration_seconds\"\r\n\r\n7\r\n--" + b + "\r\n" +
                           "Content-Disposition: form-data; name=\"data\";filename=\"a.amr\"\r\n" +
                           "Content-Type:\"audio/amr\"\r\n\r\n" + voice.string() + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(formAMRData(params).string(), expected);
    std::string jpeg = formJPEGData(params).string();
    EXPECT_NE(jpeg.find("name=\"data\";filename=\"a.jpg\"\r\nContent-Type:\"image/jpeg\"\r\n\r\n"), std::string::npos);
}

TEST_F(EncodingTest, ClientInfoJsonText) {
    ValueDictionary info{{"version", "4.4.0"},
                         {"skipped", 3},
                         {"line", "a\nb\"c"},
                         {"nested", ValueDictionary{{"list", ValueArray{"x", 1, "y"}}}}};
    // Only strings, dictionaries and lists survive: the number 3 goes with its key, and the 1
    // inside the list is left out. Keys keep their insertion order.
    EXPECT_EQ(NSString_JSON::jsonStringWithDictionary(info),
              "{\"version\":\"4.4.0\",\"line\":\"a\\nb\\\"c\",\"nested\":{\"list\":[\"x\",\"y\"]}}");
}

}  // namespace
