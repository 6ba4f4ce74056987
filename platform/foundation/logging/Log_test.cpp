/*
 * Drives the logging calls end to end and reads back what capture, console and file loggers
 * received. The facility, its threshold, the redactor and the secret values are process-wide, so
 * the LogTest fixture resets them before and after each test. StandardFormatterLine and
 * RedactionTable skip that path and call the formatter and redactSecrets directly.
 */
#include "platform/foundation/logging/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/foundation/logging/CaptureLogger.h"
#include "platform/foundation/logging/ConsoleLogger.h"
#include "platform/foundation/logging/FileLogger.h"
#include "platform/foundation/logging/Redaction.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/Sandbox.h"

// Counts how often it is formatted, which shows whether a log call did the work or skipped it.
struct Counted {
    int* calls;
};

template <>
struct fmt::formatter<Counted> : platform::log::detail::DescriptionFormatter {
    auto format(const Counted& counted, fmt::format_context& context) const {
        ++*counted.calls;
        return write("counted", context);
    }
};

namespace {

using namespace platform::log;

class LogTest : public ::testing::Test {
protected:
    // A null redactor brings back the built-in masking rather than turning it off. Loggers go too,
    // so one left behind by a failed ASSERT cannot receive the next test's messages.
    void SetUp() override {
        removeAllLoggers();
        setLevel(Level::Verbose);
        setRedactor(nullptr);
        removeAllSecretValues();
    }
    void TearDown() override { SetUp(); }
};

// The format used by the app's own formatter: a marker, the function, the file and the line,
// then the message on the next line.
class AppStyleFormatter : public LogFormatter {
public:
    // nullopt is how a formatter drops a message. Other text gets a line break before the message,
    // so a one-line message covers two lines.
    std::optional<std::string> formatLogMessage(const LogMessage& m) override {
        if (m.message == "drop me") return std::nullopt;
        return "\x05" + m.function + " @ " + m.fileName() + " " + std::to_string(m.line) + "\n" + m.message;
    }
};

TEST_F(LogTest, MessagesCarryTheCallersPlaceAndFormattedText) {
    ScopedLogCapture logs;
    // The log call must stay on the very next line, as the default SourceLocation argument records
    // the line of the call.
    int line = __LINE__ + 1;
    info("loaded {} rides from {}", 3, std::string("cache"));
    auto messages = logs->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, Level::Info);
    EXPECT_EQ(messages[0].message, "loaded 3 rides from cache");
    EXPECT_EQ(messages[0].line, static_cast<unsigned>(line));
    EXPECT_EQ(messages[0].fileName(), "Log_test");
    EXPECT_NE(messages[0].function.find("TestBody"), std::string::npos);
}

TEST_F(LogTest, ValuesAndObjectsPrintTheirDescription) {
    ScopedLogCapture logs;
    std::shared_ptr<NSObject> nothing;
    debug("{} {} {} {}", Value("text"), Value(12), Value::null(), nothing);
    ASSERT_EQ(logs->messages().size(), 1u);
    EXPECT_EQ(logs->messages()[0].message, "text 12 <null> (null)");
}

TEST_F(LogTest, ThresholdsPerLoggerAndFacilityWide) {
    auto warnings = std::make_shared<CaptureLogger>();
    auto everything = std::make_shared<CaptureLogger>();
    addLogger(warnings, Level::Warn);
    addLogger(everything);
    error("e");
    warn("w");
    info("i");
    debug("d");
    verbose("v");
    // Joins the texts in order, so one comparison checks what arrived, in what sequence, and that
    // nothing else did.
    auto texts = [](const CaptureLogger& logger) {
        std::string out;
        for (const auto& m : logger.messages()) out += m.message;
        return out;
    };
    EXPECT_EQ(texts(*warnings), "ew");
    EXPECT_EQ(texts(*everything), "ewidv");

    // The facility threshold comes first: everything still accepts Verbose, yet debug no longer
    // reaches it.
    setLevel(Level::Info);
    EXPECT_FALSE(isEnabled(Level::Debug));
    debug("hidden");
    info("shown");
    EXPECT_EQ(texts(*everything), "ewidvshown");

    // Adding again changes the threshold; removing stops delivery.
    addLogger(warnings, Level::Error);
    // w2 reaches only everything, as warnings now takes errors alone; e2 reaches only warnings, as
    // everything has been removed. Removal leaves what was captured readable.
    warn("w2");
    removeLogger(everything);
    error("e2");
    EXPECT_EQ(texts(*warnings), "ewe2");
    EXPECT_EQ(texts(*everything), "ewidvshownw2");
}

TEST_F(LogTest, ArgumentsAreFormattedOnlyWhenSomeoneListens) {
    int calls = 0;
    // No logger is added yet, so isEnabled is false and the formatter never runs.
    info("{}", Counted{&calls});
    EXPECT_EQ(calls, 0);

    ScopedLogCapture logs;
    setLevel(Level::Info);
    debug("{}", Counted{&calls});
    EXPECT_EQ(calls, 0);
    info("{}", Counted{&calls});
    EXPECT_EQ(calls, 1);
}

TEST_F(LogTest, StandardFormatterLine) {
    LogMessage m;
    m.level = Level::Error;
    m.message = "boom";
    m.file = "/src/platform/net/NSURLSession.cpp";
    m.function = "resume";
    m.line = 42;
    // 0.25 is exact in binary, so cutting to milliseconds gives 250 with no rounding error.
    m.timestamp = NSDate::dateWithTimeIntervalSince1970(1433131200.25);
    EXPECT_EQ(StandardLogFormatter().formatLogMessage(m),
              "2015-06-01T04:00:00.250Z E NSURLSession.cpp:42 resume: boom");
    m.level = Level::Verbose;
    EXPECT_EQ(StandardLogFormatter(false).formatLogMessage(m), "V NSURLSession.cpp:42 resume: boom");
}

TEST_F(LogTest, CustomFormatterLinesAndDroppedMessages) {
    ScopedLogCapture logs;
    logs->setLogFormatter(std::make_shared<AppStyleFormatter>());
    int line = __LINE__ + 1;
    warn("first");
    warn("drop me");
    auto lines = logs->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 1), "\x05");
    EXPECT_NE(lines[0].find(" @ Log_test " + std::to_string(line) + "\nfirst"), std::string::npos);
    // The dropped message was still logged, only not written by this logger.
    EXPECT_EQ(logs->messages().size(), 2u);
}

TEST_F(LogTest, BadRuntimeFormatKeepsTheRawText) {
    ScopedLogCapture logs;
    // The lone brace makes vformat throw, and emit falls back to the unformatted text. As a
    // literal it would not compile, hence fmt::runtime.
    std::string format = "broken {";
    error(fmt::runtime(format), 1);
    ASSERT_EQ(logs->messages().size(), 1u);
    EXPECT_EQ(logs->messages()[0].message, "broken {");
}

using kelotest::MemoryStream;

TEST_F(LogTest, ConsoleColoursPerLevel) {
    MemoryStream stream;
    auto console = alloc<ConsoleLogger>(stream.file);
    console->setLogFormatter(std::make_shared<AppStyleFormatter>());
    console->setColorMode(ColorMode::Always);
    console->setForegroundColor(196, 26, 22, Level::Error);
    console->setForegroundColor(0, 116, 0, Level::Info);
    addLogger(console);

    // Both levels trigger the facility's flush at warn or above, so the stream can be read without
    // calling flush().
    error("bad");
    warn("plain");  // no colour set for warnings
    std::string text = stream.text();
    auto first = text.find('\n', text.find('\n') + 1);  // the first message spans two lines
    std::string errorLine = text.substr(0, first + 1);
    const std::string red = "\x1b[38;2;196;26;22m";
    // The colour opens before the formatter's marker byte and covers both lines of the message.
    EXPECT_EQ(errorLine.substr(0, red.size() + 1), red + "\x05");
    // 8 is three letters, the four-byte reset and the line break, so this also fixes that the
    // reset precedes the break.
    EXPECT_EQ(errorLine.substr(errorLine.size() - 8), "bad\x1b[0m\n");
    std::string warnLine = text.substr(first + 1);
    EXPECT_EQ(warnLine.find('\x1b'), std::string::npos);
    EXPECT_EQ(warnLine.back(), '\n');

    // Colours off: the same line without escapes. A memory stream is not a terminal.
    for (ColorMode mode : {ColorMode::Never, ColorMode::Terminal}) {
        MemoryStream plain;
        auto quiet = alloc<ConsoleLogger>(plain.file);
        quiet->setColorMode(mode);
        quiet->setForegroundColor(196, 26, 22, Level::Error);
        addLogger(quiet);
        error("bad");
        // The facility shares ownership, so without this the logger would stay added after plain
        // goes out of scope.
        removeLogger(quiet);
        EXPECT_EQ(plain.text().find('\x1b'), std::string::npos);
    }
    EXPECT_FALSE(ConsoleLogger::sharedInstance()->colorsEnabled());
    EXPECT_EQ(ConsoleLogger::sharedInstance(), ConsoleLogger::sharedInstance());
}

TEST_F(LogTest, FileLoggerWritesLines) {
    kelotest::TempDir dir;
    // The logs folder is not made here; opening the logger has to create it.
    std::string path = dir.file("logs/app.log");
    auto file = FileLogger::loggerWithPath(path);
    ASSERT_TRUE(file);
    file->setLogFormatter(std::make_shared<StandardLogFormatter>(false));
    addLogger(file, Level::Info);
    info("to the file");
    debug("not to the file");
    // Info is below the level that flushes by itself, so the text may still sit in the buffer
    // until this call.
    flush();
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_NE(content.str().find("to the file\n"), std::string::npos);
    EXPECT_EQ(content.str().find("not to"), std::string::npos);

    EXPECT_FALSE(FileLogger::loggerWithPath(""));
    // The folder cannot be created under /proc, so the sink throws and loggerWithPath returns
    // nullptr.
    EXPECT_FALSE(FileLogger::loggerWithPath("/proc/self/no-such-dir/x.log"));
}

TEST_F(LogTest, RedactionTable) {
    // Each pair is the input and the expected output. A value becomes three stars whatever its
    // length, while names, quotes and separators stay. Case is ignored in names, and sig is masked
    // while mysig and signature are not. A token= with nothing after it stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"GET /V3/User/info?mpno=13800138000&sig=ab12&v=1", "GET /V3/User/info?mpno=***&sig=***&v=1"},
        {"{\"token\":\"t-0k\",\"name\":\"x\"}", "{\"token\":\"***\",\"name\":\"x\"}"},
        {"{\"password\": \"p a s s\", \"n\": 1}", "{\"password\": \"***\", \"n\": 1}"},
        {"{\"key_sign\": 12345}", "{\"key_sign\": ***}"},
        {"body {\\\"token\\\":\\\"abc\\\"}", "body {\\\"token\\\":\\\"***\\\"}"},
        {"{ mpno = 13800138000; token = \"x y\"; }", "{ mpno = ***; token = \"***\"; }"},
        {"klcinfo: eyJhIjoxfQ==", "klcinfo: ***"},
        {"KLCINFO=abc Token=def", "KLCINFO=*** Token=***"},
        {"access_token=abc", "access_token=***"},
        {"signature=keep&designation=keep", "signature=keep&designation=keep"},
        {"mysig=keep tokens=keep", "mysig=keep tokens=keep"},
        {"the token is fine, sig= &", "the token is fine, sig= &"},
        {"password='o''x'", "password='***''x'"},
        {"token=", "token="},
        {"", ""},
        // URL-encoded forms, bare and inside an encoded JSON text.
        {"GET /x?data=token%3Dabc123%26v%3D1", "GET /x?data=token%3D***%26v%3D1"},
        {"q=%7B%22password%22%3A%22p%40ss%22%2C%22n%22%3A1%7D", "q=%7B%22password%22%3A%22***%22%2C%22n%22%3A1%7D"},
        {"mpno%3A13800138000", "mpno%3A***"},
        // Arrays, escaped quotes inside a value, the value on the next line.
        {"{\"password\":[\"a1\",\"b2\"],\"n\":1}", "{\"password\":[***],\"n\":1}"},
        {"{\"token\": [ ]}", "{\"token\": [***]}"},
        {"{\"token\":\"ab\\\"cd\",\"n\":1}", "{\"token\":\"***\",\"n\":1}"},
        {"log {\\\"token\\\":\\\"a\\\\\\\"b\\\"}", "log {\\\"token\\\":\\\"***\\\"}"},
        {"{\"token\":\n  \"abc\"}", "{\"token\":\n  \"***\"}"},
        {"password =\r\n abc;", "password =\r\n ***;"},
        // The request signature's own key.
        {"vkey=0a1b2c3d&ts=1", "vkey=***&ts=1"},
        {"{\"vkey\": \"0a1b\"}", "{\"vkey\": \"***\"}"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(redactSecrets(input), expected);
    }
}

TEST_F(LogTest, MessagesAreRedactedBeforeLoggersSeeThem) {
    ScopedLogCapture logs;
    addSecretValue("s3cr3t-app-key");
    addSecretValue("abc");  // too short to be masked safely
    // One secret is in the format and two in the argument; all are masked because write redacts
    // the joined text.
    info("POST {} with key s3cr3t-app-key and abc", "https://h/x?mpno=1380&token=zz");
    ASSERT_EQ(logs->messages().size(), 1u);
    EXPECT_EQ(logs->messages()[0].message, "POST https://h/x?mpno=***&token=*** with key *** and abc");
    // A value registered at every use (a salt read for each page signed) is kept once.
    for (int i = 0; i < 3; ++i) addSecretValue("s3cr3t-app-key");
    // The repeats leave one entry, and abc was never stored.
    EXPECT_EQ(secretValues(), std::vector<std::string>{"s3cr3t-app-key"});

    // A custom redactor replaces the built-in one entirely: token=1 comes through unmasked inside
    // the brackets.
    setRedactor([](std::string_view text) { return "[" + std::string(text) + "]"; });
    info("token=1");
    EXPECT_EQ(logs->messages().back().message, "[token=1]");
    setRedactor(nullptr);
    info("token=1");
    EXPECT_EQ(logs->messages().back().message, "token=***");
}

}  // namespace
