/*
 * Parses a text script of user interface steps, one to a line, and plays it through a UIDriver.
 * parseScript splits each line into tokens, finds the verb in kVerbs and has parseArguments drive
 * a LineParser that fills a ScriptStep. ScriptRunner::run fills the ${NAME} variables into a copy
 * of each step and gives the copy to perform, which returns an empty string on success and the
 * reason otherwise. runFile joins the two halves and checks the names of hook and sim commands
 * before the first step runs. Variables stay in variables_ from step to step, so a later step can
 * use what an earlier one stored.
 */
#include "platform/host/ScriptRunner.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/uikit/picker/UIPickerView.h"

namespace platform {

namespace {

// A real-time bound of the script, widened on a tree said to run slower (see VirtualClock.h).
double realBound(double seconds) { return seconds * VirtualClock::realTimeScale(); }

using Verb = ScriptStep::Verb;

// `quoted` keeps the text "id" apart from the keyword id. Only a quoted token can be empty; the
// parser relies on that when it reads text[0] of an unquoted one.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted strings ("..." with \" \\ \n escapes); a word starting
// with '#' that is not an index (#2) starts a comment.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // An escape other than \n and \t gives the character itself, which covers \" and
                // \\. A backslash at the very end of the line is kept as it is, and the text is
                // then reported as unterminated.
                if (d == '\\' && i < line.size()) {
                    const char e = line[i++];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    text += d;
                }
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
            tokens.push_back({std::move(text), true});
            continue;
        }
        // A word runs to the next blank, and quotes inside it are plain characters: id"x" is one
        // word, while id "x" is a word and a quoted text.
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
        std::string word(line.substr(i, end - i));
        // Looked at only where a word begins: `#2` stays a token, `# note` and `#note` end the
        // line, and `a#b` is an ordinary word.
        if (word[0] == '#' && (word.size() == 1 || !std::isdigit(static_cast<unsigned char>(word[1])))) break;
        tokens.push_back({std::move(word), false});
        i = end;
    }
    return true;
}

// The whole text has to be a number: for "3s" strtod stops at the s and the result is false. "inf"
// and "nan" are read by strtod but turned down by isfinite. `out` may have changed even when the
// result is false.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

struct VerbName {
    const char* name;
    Verb verb;
};

// Names are compared exactly, capitals included. Two spellings may share a verb, as expectnot and
// expect-not do; verbName keeps the one the script used, for messages and screenshot names.
constexpr VerbName kVerbs[] = {
    {"tap", Verb::Tap},
    {"doubletap", Verb::DoubleTap},
    {"longpress", Verb::LongPress},
    {"type", Verb::Type},
    {"paste", Verb::Paste},
    {"compose", Verb::Compose},
    {"commit", Verb::Commit},
    {"delete", Verb::Delete},
    {"return", Verb::Return},
    {"menu", Verb::Menu},
    {"drag", Verb::Drag},
    {"swipe", Verb::Swipe},
    {"pinch", Verb::Pinch},
    {"spin", Verb::Spin},
    {"wait", Verb::Wait},
    {"realtime", Verb::RealTime},
    {"settle", Verb::Settle},
    {"waitfor", Verb::WaitFor},
    {"waitgone", Verb::WaitGone},
    {"expect", Verb::Expect},
    {"expectnot", Verb::ExpectNot},
    {"expect-not", Verb::ExpectNot},
    {"texts", Verb::Texts},
    {"tree", Verb::Tree},
    {"shot", Verb::Shot},
    {"back", Verb::Back},
    {"background", Verb::Background},
    {"foreground", Verb::Foreground},
    {"memorywarning", Verb::MemoryWarning},
    {"shake", Verb::Shake},
    {"kill", Verb::Kill},
    {"fling", Verb::Fling},
    {"statusbar", Verb::StatusBar},
    {"proximity", Verb::Proximity},
    {"openurl", Verb::OpenURL},
    {"hook", Verb::Hook},
    {"sim", Verb::Sim},
    {"step", Verb::Step},
    {"read", Verb::Read},
};

// Reads the arguments of one line after its verb.
class LineParser {
public:
    // step.verbName must be set before parsing starts, because each error message begins with it.
    LineParser(const std::vector<Token>& tokens, ScriptStep& step) : tokens_(tokens), step_(step) {}

    const std::string& error() const { return error_; }

    // Reads a point or a view query into the step. A point returns before the match number is
    // looked for, so in `tap @10,20 #2` the #2 is left over and end() turns it down.
    bool target(bool allowPoint) {
        if (atEnd()) return fail("expects a view: \"text\", id \"...\", label \"...\", text \"...\" or class Name" +
                                 std::string(allowPoint ? ", or a point @x,y" : ""));
        const Token& t = tokens_[pos_];
        // Only an unquoted @ starts a point; "@5,6" in quotes is a text to look for.
        if (!t.quoted && t.text[0] == '@') {
            if (!allowPoint) return fail("takes a view, not a point");
            const std::string body = t.text.substr(1);
            // `@12.5,40` splits into 12.5 and 40. A blank after the comma would already have cut
            // the token in two, leaving no second number, so it is an error.
            const auto comma = body.find(',');
            double x = 0, y = 0;
            if (comma == std::string::npos || !parseNumber(body.substr(0, comma), x) ||
                !parseNumber(body.substr(comma + 1), y)) {
                return fail("a point is written @x,y, not " + t.text);
            }
            step_.point = CGPoint{x, y};
            ++pos_;
            return true;
        }
        ViewQuery query;
        if (t.quoted) {
            query = ViewQuery::any(t.text);
            ++pos_;
        } else {
            const std::string& kind = t.text;
            if (kind != "id" && kind != "label" && kind != "text" && kind != "class") {
                return fail("expects a view in quotes, not " + kind);
            }
            ++pos_;
            if (atEnd()) return fail("expects the " + kind + " after " + kind);
            const Token& value = tokens_[pos_++];
            // A class name may stand without quotes; identifiers, labels and texts may not.
            if (!value.quoted && kind != "class") return fail("expects the " + kind + " in quotes");
            query = kind == "id"      ? ViewQuery::identifier(value.text)
                    : kind == "label" ? ViewQuery::label(value.text)
                    : kind == "text"  ? ViewQuery::text(value.text)
                                      : ViewQuery::className(value.text);
        }
        // Match numbers count from 1 in the script and from 0 in the query, so #2 becomes index 1.
        // Fractions, zero and values over a million are refused before the cast to an unsigned
        // size.
        if (!atEnd() && !tokens_[pos_].quoted && tokens_[pos_].text[0] == '#') {
            double n = 0;
            if (!parseNumber(tokens_[pos_].text.substr(1), n) || n < 1 || n != std::floor(n) || n > 1e6) {
                return fail("a match number is written #1, #2, ..., not " + tokens_[pos_].text);
            }
            query.index = static_cast<std::size_t>(n) - 1;
            ++pos_;
        }
        step_.query = std::move(query);
        return true;
    }

    // An empty quoted text is accepted here, unlike in word().
    bool text(const char* what) {
        if (atEnd() || !tokens_[pos_].quoted) return fail(std::string("expects ") + what + " in quotes");
        step_.text = tokens_[pos_++].text;
        return true;
    }

    // Takes a quoted or a bare token. The check for empty text can fail only for a quoted one.
    bool word(const char* what) {
        if (atEnd()) return fail(std::string("expects ") + what);
        step_.text = tokens_[pos_++].text;
        if (step_.text.empty()) return fail(std::string("expects ") + what);
        return true;
    }

    // Up to `count` numbers, the first `required` of them required; each between `minimum` and
    // `maximum` (the default keeps the clock and the steps of a gesture countable).
    bool numbers(std::size_t required, std::size_t count, const char* what, double minimum = 0,
                 double maximum = 1e8) {
        // `required` and `count` are totals for the step, not for one call. Drag first calls with
        // 2 and 2 for dx and dy, then with 2 and 3, which reads at most one more number, the
        // seconds, under bounds of its own. A token that is not a number is an error even where
        // the number is optional.
        while (step_.numbers.size() < count && !atEnd()) {
            double v = 0;
            const Token& t = tokens_[pos_];
            if (t.quoted || !parseNumber(t.text, v)) return fail(std::string("expects ") + what + ", not " + t.text);
            if (v < minimum) return fail(std::string("expects ") + what + " of at least " + formatCGFloat(minimum));
            if (v > maximum) return fail(std::string("expects ") + what + " of at most " + formatCGFloat(maximum));
            step_.numbers.push_back(v);
            ++pos_;
        }
        if (step_.numbers.size() < required) return fail(std::string("expects ") + what);
        return true;
    }

    // A quoted text, if one follows, as an argument.
    bool optionalText() {
        // Returns true with or without a text, so it can stand in the middle of a chain of &&
        // calls.
        if (!atEnd() && tokens_[pos_].quoted) step_.arguments.push_back(tokens_[pos_++].text);
        return true;
    }

    // The rest of the line, quoted or not, except a final `-> NAME`, which names the variable
    // the answer goes to.
    bool commandArguments() {
        const std::size_t n = tokens_.size();
        std::size_t end = n;
        // For `hook add 3 -> total` there are five tokens and pos_ is 2. The arrow is at index 3,
        // so `total` becomes the variable, `end` becomes 3 and only `3` is an argument. A quoted
        // "->" is an ordinary argument.
        if (n >= pos_ + 2 && !tokens_[n - 2].quoted && tokens_[n - 2].text == "->") {
            const Token& name = tokens_[n - 1];
            if (name.quoted || !isVariableName(name.text)) return fail("-> expects a variable name (letters, digits, _), not " + name.text);
            step_.variable = name.text;
            end = n - 2;
        }
        while (pos_ < end) {
            // An arrow left among the arguments means that the name is missing or that more
            // follows it, as in `hook add -> a b`.
            if (!tokens_[pos_].quoted && tokens_[pos_].text == "->") return fail("-> comes last, before one variable name");
            step_.arguments.push_back(tokens_[pos_++].text);
        }
        pos_ = n;
        return true;
    }

    // Letters, digits and underscores, not starting with a digit: total_2 passes, 2nd does not.
    // The casts matter because isalnum and isdigit are undefined for negative char values, which
    // bytes of UTF-8 text can be.
    static bool isVariableName(const std::string& text) {
        if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
        for (char c : text) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
        }
        return true;
    }

    // `-> NAME`, required.
    bool variable() {
        if (atEnd() || tokens_[pos_].quoted || tokens_[pos_].text != "->") return fail("expects -> and a variable name");
        ++pos_;
        if (atEnd() || tokens_[pos_].quoted || !isVariableName(tokens_[pos_].text)) {
            return fail("-> expects a variable name (letters, digits, _)" + (atEnd() ? std::string() : ", not " + tokens_[pos_].text));
        }
        step_.variable = tokens_[pos_++].text;
        return true;
    }

    // The rest of the line, quoted or not.
    bool rest() {
        while (!atEnd()) step_.arguments.push_back(tokens_[pos_++].text);
        return true;
    }

    // One of two words, stored as the step's text.
    bool choice(const char* first, const char* second) {
        const std::string expected = std::string("expects ") + first + " or " + second;
        if (atEnd()) return fail(expected);
        const Token& t = tokens_[pos_];
        if (t.quoted || (t.text != first && t.text != second)) return fail(expected + ", not " + t.text);
        step_.text = t.text;
        ++pos_;
        return true;
    }

    // Quotes make no difference here: "up" is read like the bare word.
    bool direction() {
        if (atEnd()) return fail("expects a direction: up, down, left or right");
        const std::string& d = tokens_[pos_].text;
        if (d == "up") step_.direction = SwipeDirection::Up;
        else if (d == "down") step_.direction = SwipeDirection::Down;
        else if (d == "left") step_.direction = SwipeDirection::Left;
        else if (d == "right") step_.direction = SwipeDirection::Right;
        else return fail("expects a direction: up, down, left or right, not " + d);
        ++pos_;
        return true;
    }

    // Closes the chains whose arguments are limited in number, so that a stray word is reported
    // instead of being ignored.
    bool end() {
        if (!atEnd()) return fail("has more than it takes: " + tokens_[pos_].text);
        return true;
    }

private:
    bool atEnd() const { return pos_ >= tokens_.size(); }
    // Returns false so that a caller can write `return fail(...)`. parseScript puts the script's
    // name and line number in front of the message.
    bool fail(std::string message) {
        error_ = step_.verbName + " " + std::move(message);
        return false;
    }

    // Both are references: the tokens and the step must live as long as the parser, and what it
    // reads is written straight into the caller's step.
    const std::vector<Token>& tokens_;
    ScriptStep& step_;
    // Starts past token 0, the verb.
    std::size_t pos_ = 1;
    std::string error_;
};

// A finger moves every frame of a drag or pinch: an hour of frames is plenty.
constexpr double kLongestGesture = 3600;

// Each chain reads the arguments in the order the script writes them and stops at the first that
// fails, so the error is about that one. perform relies on these checks: it uses step.query and
// step.numbers[0] without testing them, so a verb's case here and its case there must change
// together.
bool parseArguments(LineParser& p, Verb verb) {
    switch (verb) {
        case Verb::Tap: return p.target(true) && p.end();
        case Verb::DoubleTap:
        case Verb::Expect:
        case Verb::ExpectNot: return p.target(false) && p.end();
        case Verb::LongPress: return p.target(true) && p.numbers(0, 1, "seconds") && p.end();
        case Verb::Type:
        case Verb::Paste: return p.text("the text") && p.end();
        case Verb::Compose: return p.text("the composition") && p.end();
        case Verb::Commit: return p.text("the committed text") && p.end();
        case Verb::Menu: return p.text("the command's title") && p.end();
        case Verb::Delete: return p.numbers(0, 1, "a count", 1, 10000) && p.end();
        // `drag "A" 0 -200 0.5` gives numbers {0, -200, 0.5}. The distances may be negative, the
        // seconds may not, hence two calls.
        case Verb::Drag:
            return p.target(true) && p.numbers(2, 2, "dx and dy", -1e6, 1e6) &&
                   p.numbers(2, 3, "seconds", 0, kLongestGesture) && p.end();
        case Verb::Swipe: return p.target(false) && p.direction() && p.end();
        // One call reads both values, so the bounds 0.01 and 3600 hold for the scale as well as
        // the seconds; a scale of 0 is refused.
        case Verb::Pinch:
            return p.target(false) && p.numbers(1, 2, "a scale and seconds", 0.01, kLongestGesture) && p.end();
        case Verb::Spin: return p.target(false) && p.numbers(2, 2, "a component and a row", 0, 1e6) && p.end();
        case Verb::Wait: return p.numbers(1, 1, "seconds") && p.end();
        case Verb::RealTime: return p.numbers(1, 1, "seconds", 0, 3600) && p.end();
        case Verb::Settle: return p.numbers(0, 1, "seconds") && p.end();
        case Verb::WaitFor:
        case Verb::WaitGone: return p.target(false) && p.numbers(0, 1, "seconds") && p.end();
        case Verb::Shot: return p.word("a file name") && p.end();
        case Verb::Step: return p.text("the step's name") && p.end();
        case Verb::Read: return p.text("the start of a text") && p.variable() && p.end();
        case Verb::Fling: return p.target(false) && p.numbers(2, 2, "vx and vy", -1e6, 1e6) && p.end();
        case Verb::Proximity: return p.choice("near", "far") && p.end();
        case Verb::OpenURL: return p.text("the URL") && p.optionalText() && p.end();
        // No end() is needed here or for sim: commandArguments either takes the whole line or
        // fails.
        case Verb::Hook: return p.word("the command's name") && p.commandArguments();
        case Verb::Sim: return p.word("a step: code, push, login, ...") && p.commandArguments();
        case Verb::StatusBar:
        case Verb::Return:
        case Verb::Back:
        case Verb::Texts:
        case Verb::Tree:
        case Verb::Background:
        case Verb::Foreground:
        case Verb::MemoryWarning:
        case Verb::Kill:
        case Verb::Shake: return p.end();
    }
    return false;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += "  " + t + "\n";
    return out.empty() ? "  (none)\n" : out;
}

// The driver command a hook or sim step runs.
std::string commandName(const ScriptStep& step) { return step.verb == Verb::Sim ? "sim." + step.text : step.text; }

// Once a first character that is not blank is found, a last one exists too, so the second search
// cannot come back empty.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text;
}

// What a failure message says about the step's aim: the command or URL, the point, or the query.
// It is empty for steps that have none of these, such as wait, and run then leaves it out.
std::string describe(const ScriptStep& step) {
    if (step.verb == Verb::Hook || step.verb == Verb::OpenURL || step.verb == Verb::Sim) return step.text;
    if (step.point) return "@" + formatCGFloat(step.point->x) + "," + formatCGFloat(step.point->y);
    return step.query ? step.query->description() : std::string();
}

}  // namespace

// Stops at the first bad line and returns no script at all, so a script is never run in part
// because of a mistake further down. Blank and comment lines make no step but are counted, which
// keeps the line numbers true to the file.
ScriptParseResult parseScript(std::string_view text, const std::string& name) {
    Script script;
    script.name = name;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        // On the last line `end` becomes the text's size and `start` one more than that. The loop
        // therefore ends even when that line is blank and `continue` skips the break below.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        auto failure = [&](const std::string& message) {
            return ScriptParseResult{std::nullopt, name + ":" + std::to_string(lineNumber) + ": " + message};
        };
        std::vector<Token> tokens;
        std::string error;
        if (!tokenize(line, tokens, error)) return failure(error);
        if (tokens.empty()) continue;
        // Without this check, a quoted "tap" would pass for the verb.
        if (tokens[0].quoted) return failure("a line starts with a verb, not quoted text");
        ScriptStep step;
        step.line = lineNumber;
        step.verbName = tokens[0].text;
        const VerbName* known = nullptr;
        for (const auto& v : kVerbs) {
            if (step.verbName == v.name) known = &v;
        }
        if (!known) return failure("unknown step \"" + step.verbName + "\"");
        step.verb = known->verb;
        LineParser parser(tokens, step);
        if (!parseArguments(parser, step.verb)) return failure(parser.error());
        script.steps.push_back(std::move(step));
        if (end == text.size()) break;
    }
    return {std::move(script), {}};
}

// The streams are kept by reference and must outlive the runner. Texts, trees and command output
// go to `out`; failures and interruptions go to `err`.
ScriptRunner::ScriptRunner(UIDriver& driver, std::ostream& out, std::ostream& err)
    : driver_(driver), out_(out), err_(err) {}

// Expects a step that parseArguments has accepted and whose variables are already filled in. The
// result is empty on success, otherwise the reason, which run puts into its report.
std::string ScriptRunner::perform(const ScriptStep& step) {
    // A null error from the driver means success and becomes the empty string.
    auto failed = [](const NSErrorRef& error) { return error ? error->localizedDescription() : std::string(); };
    // Gives the default for a number the script left out.
    auto number = [&](std::size_t i, double fallback) { return i < step.numbers.size() ? step.numbers[i] : fallback; };
    switch (step.verb) {
        case Verb::Tap:
            if (step.point) {
                driver_.tap(*step.point);
                return {};
            }
            return failed(driver_.tap(*step.query));
        case Verb::DoubleTap: return failed(driver_.doubleTap(*step.query));
        case Verb::LongPress:
            // At a point there is no view to query, so the press is made by hand: finger down, the
            // clock moved on by the time asked for (1 second by default), then the same finger up.
            // Lifting it before the clock moves would make the press a short one.
            if (step.point) {
                auto finger = driver_.fingers().down(*step.point);
                driver_.advance(number(0, 1));
                driver_.fingers().up(finger);
                driver_.runUntilIdle();
                return {};
            }
            return failed(driver_.longPress(*step.query, number(0, 1)));
        case Verb::Type: return failed(driver_.type(step.text));
        case Verb::Paste: return failed(driver_.paste(step.text));
        case Verb::Compose: return failed(driver_.compose(step.text));
        case Verb::Commit: return failed(driver_.commitComposition(step.text));
        case Verb::Delete: return failed(driver_.deleteBackward(static_cast<int>(number(0, 1))));
        case Verb::Return: return failed(driver_.pressReturn());
        case Verb::Menu: return failed(driver_.tapMenuItem(step.text));
        case Verb::Drag: {
            // The numbers are a distance, not an end point: from @100,200 a drag by 0 and -50 ends
            // at 100,150.
            const CGPoint delta{step.numbers[0], step.numbers[1]};
            const double seconds = number(2, 0.3);
            if (step.point) {
                driver_.drag(*step.point, {step.point->x + delta.x, step.point->y + delta.y}, seconds);
                return {};
            }
            return failed(driver_.drag(*step.query, delta, seconds));
        }
        case Verb::Swipe: return failed(driver_.swipe(*step.query, step.direction));
        case Verb::Pinch: return failed(driver_.pinch(*step.query, step.numbers[0], number(1, 0.3)));
        case Verb::Spin: {
            // A row's title names the wheel better than the picker, which has no text.
            UIViewRef view = driver_.find(*step.query);
            std::shared_ptr<UIPickerView> picker;
            // Climbs from the match itself through its superviews to the nearest picker. If
            // nothing matched, the loop does not run and the message is the same as for a match
            // outside any picker.
            for (; view && !picker; view = view->superview()) picker = std::dynamic_pointer_cast<UIPickerView>(view);
            if (!picker) return "no picker holds " + step.query->description();
            return failed(driver_.spinPicker(picker, static_cast<long>(step.numbers[0]), static_cast<long>(step.numbers[1])));
        }
        case Verb::Wait: driver_.advance(step.numbers[0]); return {};
        case Verb::RealTime: driver_.followRealTime(step.numbers[0]); return {};
        case Verb::Settle:
            if (!driver_.settle(number(0, 10))) {
                // Makes one bracketed list for the message, such as " (busy: a, b)", or nothing at
                // all when the list is empty.
                const auto listed = [](const char* label, const std::vector<std::string>& items, const char* separator) {
                    std::string text;
                    for (const auto& item : items) text += (text.empty() ? std::string(" (") + label + ": " : std::string(separator)) + item;
                    return text.empty() ? text : text + ")";
                };
                return "still busy after " + formatCGFloat(number(0, 10)) + " s" + listed("busy", busyServices(), ", ") +
                       listed("moving", driver_.stillMoving(), "; ");
            }
            return {};
        case Verb::WaitFor: {
            const ViewQuery& q = *step.query;
            // Only the real-time bound is widened; the last argument stays as the script wrote it.
            // With a scale of 3, `waitfor "A" 5` passes 15 and 5, and the failure message names
            // 15.
            const double bound = realBound(number(0, kScriptViewWait));
            if (!driver_.waitFor([&] { return driver_.find(q) != nullptr; }, bound, number(0, kScriptViewWait))) {
                return "no visible view matches " + q.description() + " after " + formatCGFloat(bound) + " s";
            }
            return {};
        }
        case Verb::WaitGone: {
            // What a reply removes: settle alone does not wait for the network.
            const ViewQuery& q = *step.query;
            const double bound = realBound(number(0, kScriptViewWait));
            if (!driver_.waitFor([&] { return driver_.find(q) == nullptr; }, bound, number(0, kScriptViewWait))) {
                return "a visible view still matches " + q.description() + " after " + formatCGFloat(bound) + " s";
            }
            return {};
        }
        // Looks once, without waiting. Where a view needs time to appear, waitfor is the step to
        // use.
        case Verb::Expect:
            if (!driver_.find(*step.query)) return "expected a visible view matching " + step.query->description();
            return {};
        case Verb::ExpectNot:
            if (driver_.find(*step.query)) return "expected no visible view matching " + step.query->description();
            return {};
        case Verb::Texts:
            for (const auto& t : driver_.visibleTexts()) out_ << t << '\n';
            return {};
        case Verb::Tree: out_ << driver_.tree(); return {};
        case Verb::Shot: {
            if (auto error = screenshot(step.text)) return failed(error);
            // Called only after the screenshot reported no error, so the handler is not told of a
            // picture that failed.
            if (shotHandler_) shotHandler_(step.text);
            return {};
        }
        case Verb::Back:
            if (!driver_.back()) return "nothing to go back to";
            return {};
        case Verb::Background: driver_.background(); return {};
        case Verb::Foreground: driver_.foreground(); return {};
        case Verb::MemoryWarning: driver_.memoryWarning(); return {};
        case Verb::Shake: driver_.shake(); return {};
        case Verb::Kill:
            // SIGKILL ends the process without flushing anything, so the line is flushed with endl
            // and the C streams with fflush before the signal is sent.
            out_ << kScriptKilledLine << std::endl;
            std::fflush(nullptr);
            // A handler replaces the signal. If it returns, the step counts as passed and the
            // script goes on.
            if (killHandler_) killHandler_();
            else ::kill(::getpid(), SIGKILL);
            return {};
        case Verb::Fling: return failed(driver_.fling(*step.query, {step.numbers[0], step.numbers[1]}));
        case Verb::StatusBar:
            if (!driver_.tapStatusBar()) return "no scroll view scrolled to its top";
            return {};
        case Verb::Proximity: driver_.setProximity(step.text == "near"); return {};
        case Verb::OpenURL:
            if (!driver_.openURLFromApp(step.text, step.arguments.empty() ? std::string() : step.arguments[0])) {
                return "the app did not open " + step.text;
            }
            return {};
        case Verb::Hook:
        case Verb::Sim: return runCommand(step);
        case Verb::Read:
            for (const auto& text : driver_.visibleTexts()) {
                // The first text that begins with the given words wins, and it is stored whole:
                // `read "Total" -> T` puts "Total: 12" into T, not "12".
                if (text.compare(0, step.text.size(), step.text) != 0) continue;
                variables_[step.variable] = text;
                out_ << text << '\n';
                return {};
            }
            return "no visible text starts with \"" + step.text + "\"";
        case Verb::Step:
            // The name stays until the next step marker, so every failure up to there is reported
            // under it.
            stepName_ = step.text;
            out_ << "step: " << step.text << '\n';
            return {};
    }
    return "unknown step";
}

std::string ScriptRunner::runCommand(const ScriptStep& step) {
    const std::string name = commandName(step);
    auto result = driver_.command(name, step.arguments);
    if (result.pending) {
        // Ask again while the run loop turns (a reply may still be on its way).
        driver_.waitFor(
            [&] {
                // The same command with the same arguments is issued again on each try, so a
                // command that answers `pending` must bear being called many times.
                result = driver_.command(name, step.arguments);
                return !result.pending;
            },
            realBound(kScriptCommandWait));
    }
    // Printed before the error is looked at, so the output of a failing command is shown too. A
    // missing final newline is added to keep the next output on its own line.
    if (!result.output.empty()) {
        out_ << result.output;
        if (result.output.back() != '\n') out_ << '\n';
    }
    if (result.error) return result.error->localizedDescription();
    // Set only on success. Trimming keeps the command's final newline out of the texts that use
    // the variable later.
    if (!step.variable.empty()) variables_[step.variable] = trimmed(result.output);
    return {};
}

// Works on a copy, so the script's own step keeps its placeholders. Only the text, the arguments
// and the query's value are filled in; numbers are parsed earlier, so `wait ${N}` is already
// refused by parseScript.
std::string ScriptRunner::expand(const ScriptStep& step, ScriptStep& out) const {
    out = step;
    std::string error;
    auto expandText = [&](std::string& text) {
        std::string result;
        std::size_t at = 0;
        while (at < text.size()) {
            const auto open = text.find("${", at);
            if (open == std::string::npos) break;
            const auto close = text.find('}', open + 2);
            if (close == std::string::npos) break;
            // In "a${X}b" with X set to 1, `open` is 1 and `close` is 4, so the name is "X" and
            // the result becomes "a1b". Inserted values are not searched again, so a value that
            // contains ${...} stays as it is. A ${ without a closing brace is kept as plain text.
            const std::string name = text.substr(open + 2, close - open - 2);
            auto it = variables_.find(name);
            if (it == variables_.end()) {
                // The first unknown name is the one reported. A non-empty error keeps run from
                // performing the step.
                if (error.empty()) error = "no variable " + name + " (a hook or sim step sets one with -> " + name + ")";
                return;
            }
            result += text.substr(at, open - at) + it->second;
            at = close + 1;
        }
        text = result + text.substr(at);
    };
    expandText(out.text);
    for (auto& argument : out.arguments) expandText(argument);
    if (out.query) expandText(out.query->value);
    return error;
}

// Compares the names as written, before variables are filled in, so a command's name cannot itself
// come from a variable in a script started by runFile.
std::string checkScriptHooks(const Script& script) {
    for (const ScriptStep& step : script.steps) {
        if (step.verb == Verb::Hook && !hasDriverCommand(step.text)) {
            return script.name + ":" + std::to_string(step.line) + ": hook \"" + step.text +
                   "\" is not a driver command any service registered";
        }
        // Sim steps are registered with a prefix: `sim push` is looked up as sim.push.
        if (step.verb == Verb::Sim && !hasDriverCommand(commandName(step))) {
            return script.name + ":" + std::to_string(step.line) + ": sim " + step.text +
                   " is not a step of the simulation server's family (sim.* commands registered: none by that name)";
        }
    }
    return {};
}

// Ends at the first failing step or when the stop check answers true. The step name is cleared for
// each run, but the variables are not, so those set beforehand, such as SCRIPT_DIR, remain.
int ScriptRunner::run(const Script& script) {
    int number = 0;
    stepName_.clear();
    for (const ScriptStep& step : script.steps) {
        // Counts from 1 and includes markers, which get no screenshot, so the numbers in the file
        // names can have gaps.
        ++number;
        if (stopCheck_ && stopCheck_()) {
            report(script.name + ":" + std::to_string(step.line) + ": interrupted\n");
            return kScriptInterrupted;
        }
        ScriptStep expanded;
        std::string problem = expand(step, expanded);
        if (problem.empty()) problem = perform(expanded);
        if (stopCheck_ && stopCheck_()) {
            // A step cut short by the stop is not a failure of the step.
            report(script.name + ":" + std::to_string(step.line) + ": interrupted\n");
            return kScriptInterrupted;
        }
        // A marker changes nothing on the screen.
        const bool marker = step.verb == Verb::Step;
        // The handler and the screenshot come before the failure is reported, so a failed step
        // also leaves a picture of the screen as it was.
        if (stepHandler_ && !marker) stepHandler_();
        if (!screenshotFolder_.empty() && !marker) {
            char name[64];
            // Makes names such as 007-tap.png, which sort in the order the steps ran. The verb
            // comes from kVerbs, whose longest name fits the buffer with ease.
            std::snprintf(name, sizeof name, "%03d-%s.png", number, step.verbName.c_str());
            if (auto error = screenshot((std::filesystem::path(screenshotFolder_) / name).string())) {
                // A screenshot that fails here is only reported; unlike a failing shot step, it
                // does not end the run.
                report(script.name + ":" + std::to_string(step.line) + ": " + error->localizedDescription() + "\n");
            }
        }
        if (!problem.empty()) {
            // Describes the step as the script wrote it, placeholders included, for example
            // `a.txt:3: in step "Pay": hook add failed: ...`. The visible texts follow, to show
            // what was on the screen instead.
            report(script.name + ":" + std::to_string(step.line) + ": " +
                   (stepName_.empty() ? "" : "in step \"" + stepName_ + "\": ") + step.verbName +
                   (describe(step).empty() ? "" : " " + describe(step)) + " failed: " + problem + "\n" +
                   "visible texts:\n" + joined(driver_.visibleTexts()));
            return kScriptFailed;
        }
    }
    return kScriptPassed;
}

// A writer, if set, takes the place of the driver's own screenshot. A null result means the
// picture was made.
NSErrorRef ScriptRunner::screenshot(const std::string& path) const {
    return screenshotWriter_ ? screenshotWriter_(path) : driver_.screenshot(path);
}

// Flushed at once, so the message is out even if the process ends soon after.
void ScriptRunner::report(const std::string& text) {
    err_.write(text.data(), static_cast<std::streamsize>(text.size()));
    err_.flush();
}

// Whatever keeps the script from starting gives kScriptUnusable, and in that case no step has run.
// Other results come from run.
int ScriptRunner::runFile(const std::string& path) {
    // Binary mode leaves line ends as they are; tokenize treats a carriage return as a blank, so
    // files with Windows line ends parse as well.
    std::ifstream in(path, std::ios::binary);
    // A folder opens, then reads as nothing.
    std::error_code folderError;
    if (!in || std::filesystem::is_directory(path, folderError)) {
        report(path + ": cannot read the script\n");
        return kScriptUnusable;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::error_code absoluteError;
    const auto absolute = std::filesystem::absolute(std::filesystem::path(path), absoluteError);
    variables_["SCRIPT_DIR"] = (absoluteError ? std::filesystem::path(path) : absolute).parent_path().string();
    auto parsed = parseScript(text.str(), path);
    if (!parsed.script) {
        report(parsed.error + "\n");
        return kScriptUnusable;
    }
    // Checked for the whole script up front, so a misspelt command near the end is found before
    // any step has changed the app.
    if (auto problem = checkScriptHooks(*parsed.script); !problem.empty()) {
        report(problem + "\n");
        return kScriptUnusable;
    }
    if (!screenshotFolder_.empty()) {
        // The screenshots asked for would all be lost: nothing runs.
        std::error_code ec;
        std::filesystem::create_directories(screenshotFolder_, ec);
        // Asks whether the folder is there rather than whether it was created, so one that already
        // exists is fine.
        if (!std::filesystem::is_directory(screenshotFolder_, ec)) {
            report(screenshotFolder_ + ": cannot make the folder for screenshots\n");
            return kScriptUnusable;
        }
    }
    return run(*parsed.script);
}

}  // namespace platform
