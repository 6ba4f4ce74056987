/*
 * Checks the conversion between Value trees and XML or binary property lists, along with the file
 * helpers that load and save them. Most tests work on bytes in memory: some come from the
 * serializer, some from fixtures, and some are assembled by hand to give the reader input the
 * serializer would not write. The PropertyListFiles tests go through writeToFile and the two
 * loaders on sandbox paths. Refusals are checked in both directions: a value that cannot be
 * written gives no data and a write error, and bytes that cannot be read give a nil Value and a
 * read error.
 */
#include "platform/foundation/storage/NSPropertyListSerialization.h"

#include <gtest/gtest.h>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/storage/FileIO.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PlatformTest.h"

namespace {

// Stands for an object a Value can carry but a property list has no form for.
class Opaque : public NSObject {};

// Holds one entry for each kind a property list can keep, with values picked to show losses.
// 9007199254740993 is 2^53 + 1, which a double cannot represent, so an integer passed through a
// double would come back changed. The data begins with a NUL, so its length is given as 3; without
// that the string would end at once.
Value sampleList() {
    return Value(ValueDictionary{
        {"text", "可洛拼车 <&> \"quoted\""},
        {"int", -42},
        {"big", std::int64_t{9007199254740993}},
        {"real", 0.1},
        {"yes", true},
        {"no", false},
        {"data", NSData::fromString(std::string("\0\1\2", 3))},
        {"date", NSDate::dateWithTimeIntervalSince1970(1450000000)},
        {"list", ValueArray{1, "two", ValueArray{}, ValueDictionary{}}},
        {"nested", ValueDictionary{{"z", 1}, {"a", 2}}},
    });
}

TEST(NSPropertyListSerialization, XmlAndBinaryRoundTripKeepTypesAndOrder) {
    for (auto format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
        auto data = NSPropertyListSerialization::dataWithPropertyList(sampleList(), format);
        // The data is dereferenced below, so a failed write has to end the test here.
        ASSERT_TRUE(data) << format;
        NSPropertyListFormat found{};
        Value back = NSPropertyListSerialization::propertyListWithData(*data, &found);
        EXPECT_EQ(found, format);
        EXPECT_EQ(back, sampleList()) << back.description();
        // Types stay apart: a bool is not read back as an integer, nor an integer as a real.
        EXPECT_EQ(back["yes"].type(), Value::Type::Bool);
        EXPECT_EQ(back["int"].type(), Value::Type::Integer);
        EXPECT_EQ(back["real"].type(), Value::Type::Double);
        // "z" was put in before "a", so a writer or reader that sorted the keys would fail here.
        EXPECT_EQ(back["nested"].dictionary()->keys(), (std::vector<std::string>{"z", "a"}));
    }
}

// XML dates are text in whole seconds, so 1450000000.75 comes back as 1450000000, cut rather than
// rounded up to 1450000001. Binary dates are doubles counted from 2001-01-01, which is 978307200
// in Unix time. The case 100.5 is therefore stored as -978307099.5, which checks negative offsets
// too.
TEST(NSPropertyListSerialization, DatesKeepSecondsInXmlAndMicrosecondsInBinary) {
    struct Case {
        double seconds;
        NSPropertyListFormat format;
        double expected;
    };
    const Case cases[] = {
        {1450000000.75, NSPropertyListXMLFormat_v1_0, 1450000000},
        {1450000000.75, NSPropertyListBinaryFormat_v1_0, 1450000000.75},
        {100.5, NSPropertyListBinaryFormat_v1_0, 100.5},  // before the reference date
        {978307200, NSPropertyListXMLFormat_v1_0, 978307200},
    };
    for (const auto& c : cases) {
        Value v(NSDate::dateWithTimeIntervalSince1970(c.seconds));
        auto data = NSPropertyListSerialization::dataWithPropertyList(Value(ValueArray{v}), c.format);
        ASSERT_TRUE(data);
        Value back = NSPropertyListSerialization::propertyListWithData(*data);
        ASSERT_TRUE(back.at(0).date()) << c.seconds;
        // Near 1.45e9 neighbouring doubles lie about 2.4e-7 apart, so the tolerance admits a few
        // rounding steps from moving between the two epochs, while a lost fraction of 0.75 still
        // fails.
        EXPECT_NEAR(back.at(0).date()->timeIntervalSince1970(), c.expected, 1e-6) << c.seconds;
    }
}

TEST(NSPropertyListSerialization, ValuesThatAreNotPropertyListsAreRefused) {
    // The offending value sits at the top, in a nested dictionary and in arrays, so a check that
    // looked only at the outermost level would let some of these through. The last case is a text
    // with a NUL inside, again built with an explicit length.
    const Value cases[] = {
        Value::null(),
        Value(ValueDictionary{{"reply", ValueDictionary{{"name", Value::null()}}}}),
        Value(ValueArray{1, Value::null()}),
        Value(ValueArray{Value()}),
        Value(ValueArray{Value(std::make_shared<Opaque>())}),
        Value(std::string("a\0b", 3)),
    };
    for (const auto& v : cases) {
        std::shared_ptr<NSError> error;
        // The validity check and the writer have to agree: what the first turns down, the second
        // must refuse with an error.
        EXPECT_FALSE(NSPropertyListSerialization::propertyListIsValidForFormat(v, NSPropertyListXMLFormat_v1_0));
        EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(v, NSPropertyListXMLFormat_v1_0, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
    }
}

TEST(NSPropertyListSerialization, CorruptDataReadsAsNil) {
    auto data = NSPropertyListSerialization::dataWithPropertyList(sampleList(), NSPropertyListBinaryFormat_v1_0);
    ASSERT_TRUE(data);
    // Each n is below the full length, so every prefix lacks at least its last byte, and n = 0
    // tries empty data. A binary list keeps its trailer at the end, so each cut damages it. The
    // loop asks only that the sample does not come back.
    for (std::size_t n = 0; n < data->length(); n += 7) {
        Value v = NSPropertyListSerialization::propertyListWithData(data->subdataWithRange({0, n}));
        EXPECT_NE(v, sampleList()) << n;
    }
    std::shared_ptr<NSError> error;
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(NSData::fromString("garbage"), nullptr, &error).isNil());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
    // Empty data counts as unreadable as well, even when the caller passes no error pointer.
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(NSData()).isNil());
}

// One NUL in a string or a key, in either format: the file is unreadable, and the process
// goes on (the library's string getter would abort it).
TEST(NSPropertyListSerialization, ANulInAStringMakesTheFileUnreadable) {
    for (const char* name : {"hostile/nul-string.plist", "hostile/nul-key.plist", "hostile/nul-string.bplist",
                             "hostile/nul-key.bplist", "hostile/nul-utf16.bplist"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<NSError> error;
        const NSData data = kelotest::fixtureData(name);
        // Empty data reads as nil too, so without this check an empty fixture would seem to pass.
        ASSERT_GT(data.length(), 0u);
        EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(data, nullptr, &error).isNil());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
    }
    // The same files without the NUL read as they should.
    const std::string xml = kelotest::fixtureData("hostile/nul-string.plist").string();
    std::string whole = xml;
    // Only the first NUL is replaced, which turns the token into "abc". The rest of the file is
    // unchanged, so the refusal above must come from the NUL and not from some other defect.
    whole[whole.find('\0')] = 'b';
    EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(NSData::fromString(whole)),
              Value(ValueDictionary{{"name", "ok"}, {"token", "abc"}}));
}

// A binary property list of `levels` arrays, each holding the next one.
NSData nestedBinaryList(std::uint32_t levels) {
    // The bytes follow the layout of the format: 8 bytes of header, the objects, the table of
    // their offsets, and a trailer of 6 + 1 + 1 + 3 * 8 = 32 bytes. For three levels the objects
    // start at 8, 13 and 18, and the table at 19.
    std::string bytes = "bplist00";
    std::vector<std::uint32_t> offsets;
    // Appends the lowest `size` bytes of v, highest first: 1 in four bytes becomes 00 00 00 01.
    auto bigEndian = [&bytes](std::uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    for (std::uint32_t i = 0; i < levels; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
        if (i + 1 < levels) {
            // The high half of the marker, A, means array and the low half is the element count.
            // One element follows as a four-byte reference to the next object; the last level is
            // A0, an empty array.
            bytes.push_back(static_cast<char>(0xA1));
            bigEndian(i + 1, 4);
        } else {
            bytes.push_back(static_cast<char>(0xA0));
        }
    }
    // Taken before the offsets are appended, since the trailer must give the position where the
    // table begins.
    std::uint64_t table = bytes.size();
    for (auto o : offsets) bigEndian(o, 4);
    bytes.append(6, '\0');
    bytes.push_back(4);  // offset size
    bytes.push_back(4);  // reference size
    // The number of objects, then the index of the top object, which is 0, the outermost array,
    // then the table's position.
    bigEndian(levels, 8);
    bigEndian(0, 8);
    bigEndian(table, 8);
    return NSData::fromString(bytes);
}

TEST(NSPropertyListSerialization, DeeplyNestedInputIsRefusedWithoutCrashing) {
    // Shallow enough: read as it is.
    Value shallow = NSPropertyListSerialization::propertyListWithData(nestedBinaryList(50));
    ASSERT_TRUE(shallow.array());
    EXPECT_TRUE(shallow.at(0).at(0).array());

    std::shared_ptr<NSError> error;
    // The file is well formed apart from its depth, so the error must come from a limit on
    // nesting. A reader that recursed once per level could exhaust the stack here.
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(nestedBinaryList(300000), nullptr, &error).isNil());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);

    const int levels = 300000;
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < levels; ++i) xml += "<array>";
    for (int i = 0; i < levels; ++i) xml += "</array>";
    xml += "</plist>";
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(NSData::fromString(xml)).isNil());

    // Self-closing and sibling containers do not count as nesting.
    std::string wide = "<plist version=\"1.0\"><array>";
    // Each round adds two empty children, hence 2000 in the end, with no container deeper than the
    // second level. A depth counter that missed a closing tag would take them for a deep chain.
    for (int i = 0; i < 1000; ++i) wide += "<array/><dict></dict>";
    wide += "</array></plist>";
    Value list = NSPropertyListSerialization::propertyListWithData(NSData::fromString(wide));
    ASSERT_TRUE(list.array());
    EXPECT_EQ(list.array()->size(), 2000u);
}

TEST(NSPropertyListSerialization, OldStyleQuotedStringsResolveTheirEscapes) {
    struct Case {
        std::string text;
        Value expected;
    };
    // The raw strings hand the backslashes to the parser untouched. Hex digits may be of either
    // case, the pair D83D DE00 joins into the single character U+1F600, and \101 is octal for 65,
    // "A". A missing closing quote, or text after it, makes the whole input nil.
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("\U4e2d\U6587")", "中文"},
        {R"("\Ud83d\Ude00 smile")", "\U0001F600 smile"},
        {R"("say \"hi\"\n")", "say \"hi\"\n"},
        {R"("\101")", "A"},
        {R"("unterminated)", Value()},
        {R"("early"quote")", Value()},
    };
    for (const auto& c : cases) {
        Value v = NSPropertyListSerialization::propertyListWithData(NSData::fromString(c.text));
        EXPECT_EQ(v, c.expected) << c.text;
    }
}

using PropertyListFiles = kelotest::PlatformTest;

TEST_F(PropertyListFiles, ContainersWriteAsXmlAndNullsAreRefused) {
    std::string path = sandboxPath("_cach_maps.plist");
    ValueDictionary index{{"key", ValueDictionary{{"time", 1450000000}, {"file", "abc"}}}};
    ASSERT_TRUE(writeToFile(index, path, true));
    EXPECT_EQ(dictionaryWithContentsOfFile(path), index);
    // The file is readable but holds a dictionary, so the array loader gives nothing instead of
    // converting it.
    EXPECT_FALSE(arrayWithContentsOfFile(path));
    EXPECT_NE(NSData::dataWithContentsOfFile(path)->string().find("<plist version=\"1.0\">"), std::string::npos);

    // A reply holding a null is not written, and the old file stays.
    ValueDictionary reply{{"data", ValueDictionary{{"name", Value::null()}}}};
    // The null lies one level down, so the whole tree has to be checked before the existing file
    // is touched.
    EXPECT_FALSE(writeToFile(reply, path, true));
    EXPECT_EQ(dictionaryWithContentsOfFile(path), index);
    EXPECT_FALSE(writeToFile(ValueArray{Value::null()}, sandboxPath("list.plist"), true));

    ValueArray list{"a", 1, true};
    ASSERT_TRUE(writeToFile(list, sandboxPath("list.plist"), false));
    EXPECT_EQ(arrayWithContentsOfFile(sandboxPath("list.plist")), list);
    EXPECT_FALSE(dictionaryWithContentsOfFile(sandboxPath("missing.plist")));
}

TEST_F(PropertyListFiles, JsonFilesAreAcceptedByTheLoader) {
    std::string path = sandboxPath("EntranceItem.plist");
    // The text starts with a UTF-8 byte order mark and two spaces, which the loader must skip
    // before it can recognise JSON. The path still ends in .plist, so the content decides and not
    // the extension.
    ASSERT_TRUE(NSData::fromString("\xEF\xBB\xBF  {\"home_page_config_p\": [{\"title\": \"拼车\", \"n\": 1.5, \"x\": null}]}")
                    .writeToFile(path, true));
    auto d = dictionaryWithContentsOfFile(path);
    ASSERT_TRUE(d);
    EXPECT_EQ((*d)["home_page_config_p"].at(0)["title"], Value("拼车"));
    EXPECT_EQ((*d)["home_page_config_p"].at(0)["n"].type(), Value::Type::Double);
    // A JSON null is kept as a null on reading, although the same dictionary could not be written
    // back as a property list.
    EXPECT_TRUE((*d)["home_page_config_p"].at(0)["x"].isNull());

    ASSERT_TRUE(NSData::fromString("[\"a\", 2]").writeToFile(path, true));
    EXPECT_EQ(arrayWithContentsOfFile(path), (ValueArray{"a", 2}));
    ASSERT_TRUE(NSData::fromString("{\"broken\": ").writeToFile(path, true));
    EXPECT_FALSE(dictionaryWithContentsOfFile(path));
}

}  // namespace
