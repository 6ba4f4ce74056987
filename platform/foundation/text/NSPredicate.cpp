/*
 * Turns a predicate format string and its arguments into a syntax tree, then evaluates the tree
 * against values, compiles it to an SQLite condition or writes it back as text. The Lexer makes
 * tokens, and the Parser makes Nodes from them, binding arguments as it meets placeholders.
 * Evaluator and SqlCompiler walk the same tree, so a change to an operator in one needs its
 * counterpart in the other. SQL that folds or matches calls kl_fold and kl_matches, so
 * registerPredicateSQLFunctions must have run on that connection first.
 */
#include "platform/foundation/text/NSPredicate.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/NumberParsing.h"

// The syntax tree. Its types are named (not in an anonymous namespace) because the node
// declared in the header holds them.

namespace predicate_syntax {

// The text form indexes its table of names by these values, so a new operator goes in the same
// place in both lists. Evaluator and SqlCompiler each switch over them as well.
enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, BeginsWith, EndsWith, Contains, Matches, In };

// One side of a comparison. Only the field of its kind is meaningful: key for Key, constant for
// Constant, items for Aggregate, none for Self. A default Expr is a Constant holding nothing, so
// code that wraps a plain value sets only constant.
struct Expr {
    enum class Kind { Key, Self, Constant, Aggregate } kind = Kind::Constant;
    std::string key;
    Value constant;
    std::vector<Expr> items;
};

// Bits of Node::fold. They are also written as a number into the SQL, where kl_fold and kl_matches
// test the same bits: [cd] becomes 3.
constexpr int kFoldCase = 1;
constexpr int kFoldDiacritics = 2;

}  // namespace predicate_syntax

namespace {
using predicate_syntax::Expr;
using predicate_syntax::kFoldCase;
using predicate_syntax::kFoldDiacritics;
using predicate_syntax::Op;
}  // namespace

// And, Or and Not use children; Compare uses lhs, op, rhs and fold; the rest stays at its
// defaults. Nodes are shared as pointers to const once built, so a combined predicate can hold the
// trees of its parts without copying them.
struct NSPredicate::Node {
    enum class Kind { True, False, And, Or, Not, Compare } kind = Kind::True;
    std::vector<std::shared_ptr<const Node>> children;
    Expr lhs, rhs;
    Op op = Op::Equal;
    int fold = 0;  // kFoldCase | kFoldDiacritics
};

using Node = NSPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

namespace {

// Lexing.

struct Token {
    enum class Type { End, Identifier, Keyword, String, Number, Placeholder, Symbol } type = Type::End;
    std::string text;  // identifier, upper-cased keyword, string contents, placeholder or symbol
    Value number;
};

// Words recognised in any case and kept apart from keys. Some, such as ANY and ALL, have no rule
// in the parser, so a predicate that starts with one is an error instead of a silent lookup of a
// key.
constexpr const char* kKeywords[] = {"AND",     "OR",      "NOT",      "TRUEPREDICATE", "FALSEPREDICATE", "BEGINSWITH",
                                     "ENDSWITH", "CONTAINS", "MATCHES", "IN",           "LIKE",           "BETWEEN",
                                     "ANY",     "ALL",     "SOME",     "NONE",          "TRUE",           "FALSE",
                                     "YES",     "NO",      "NIL",      "NULL",          "SELF"};

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isPlaceholderText(std::string_view s) {
    static constexpr const char* forms[] = {"%@", "%d", "%i", "%ld", "%li", "%lld", "%lli", "%u",
                                            "%lu", "%llu", "%f", "%lf", "%K"};
    return std::find(std::begin(forms), std::end(forms), s) != std::end(forms);
}

class Lexer {
public:
    // Holds a view, so the text must outlive the lexer. The tokens own copies of their text and do
    // not depend on it.
    explicit Lexer(std::string_view text) : s_(text) {}

    // Fills tokens; false (and the message) on a lexical error.
    bool run(std::vector<Token>& tokens, std::string& message) {
        while (true) {
            while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            if (pos_ >= s_.size()) {
                // A finished list ends with one End token; the parser's peek and take rely on it.
                tokens.push_back({});
                return true;
            }
            Token t;
            char c = s_[pos_];
            if (c == '\'' || c == '"') {
                if (!string(t, message)) return false;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                number(t);
            } else if (c == '#' && pos_ + 1 < s_.size() && isIdentifierStart(s_[pos_ + 1])) {
                // The # forces an identifier: "#in" gives the key "in", where "in" alone would be
                // the operator. The # itself is dropped.
                ++pos_;
                t.type = Token::Type::Identifier;
                t.text = identifier();
            } else if (isIdentifierStart(c)) {
                std::string word = identifier();
                std::string up = upper(word);
                bool keyword = std::find(std::begin(kKeywords), std::end(kKeywords), up) != std::end(kKeywords);
                t.type = keyword ? Token::Type::Keyword : Token::Type::Identifier;
                t.text = keyword ? up : word;
            } else if (c == '%') {
                // Takes the %, a run of l and one more character, then checks the whole against
                // the list: "%lld" passes, "%s" is refused.
                std::size_t start = pos_++;
                while (pos_ < s_.size() && (s_[pos_] == 'l')) ++pos_;
                if (pos_ < s_.size()) ++pos_;
                t.type = Token::Type::Placeholder;
                t.text = std::string(s_.substr(start, pos_ - start));
                if (!isPlaceholderText(t.text)) {
                    message = "unsupported placeholder " + t.text;
                    return false;
                }
            } else {
                // The first match wins, so two-character symbols stand before their one-character
                // beginnings. With "<" ahead of "<=", the text "a <= 1" would lex as < and then =.
                static constexpr const char* symbols[] = {"==", "!=", "<>", "<=", "=<", ">=", "=>", "&&", "||",
                                                          "=",  "<",  ">",  "!",  "(",  ")",  "{",  "}",  ",",
                                                          "[",  "]",  ".",  "-"};
                bool matched = false;
                for (const char* sym : symbols) {
                    std::string_view v(sym);
                    if (s_.substr(pos_, v.size()) == v) {
                        t.type = Token::Type::Symbol;
                        t.text = std::string(v);
                        pos_ += v.size();
                        matched = true;
                        break;
                    }
                }
                if (!matched) {
                    message = "unexpected character '" + std::string(1, c) + "'";
                    return false;
                }
            }
            tokens.push_back(std::move(t));
        }
    }

private:
    std::string identifier() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && isIdentifierChar(s_[pos_])) ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    bool string(Token& t, std::string& message) {
        char quote = s_[pos_++];
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != quote) {
            char c = s_[pos_++];
            if (c == '\\' && pos_ < s_.size()) {
                char e = s_[pos_++];
                // Other escaped characters stand for themselves and lose the backslash, so quoted
                // text must hold \\d for MATCHES to receive \d.
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            } else {
                out += c;
            }
        }
        if (pos_ >= s_.size()) {
            message = "unterminated quoted text";
            return false;
        }
        ++pos_;
        // A quoted placeholder would compare with the literal text "%@" and leave its argument
        // unused, so it is refused with a message that says what to write.
        if (isPlaceholderText(out)) {
            message = "quoted placeholder " + std::string(1, quote) + out + std::string(1, quote) +
                      " (write the placeholder without quotes to bind the argument)";
            return false;
        }
        t.type = Token::Type::String;
        t.text = std::move(out);
        return true;
    }

    // Reads digits, an optional fraction and an optional exponent. A sign is not part of it: "-5"
    // lexes as the symbol - and the number 5, which parseExpression joins.
    void number(Token& t) {
        std::size_t start = pos_;
        bool real = false;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        // A point counts only with a digit after it, so "1." gives the number 1 and a separate "."
        // symbol.
        if (pos_ + 1 < s_.size() && s_[pos_] == '.' && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
            real = true;
            ++pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            std::size_t e = pos_ + 1;
            if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
            if (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) {
                real = true;
                pos_ = e;
                while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            }
        }
        std::string_view text = s_.substr(start, pos_ - start);
        t.type = Token::Type::Number;
        t.text = std::string(text);
        std::int64_t integer = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), integer);
        // Whole digits become an integer if they fit in 64 bits. 9223372036854775808 is one too
        // many, from_chars reports a range error, and the value becomes a double.
        if (!real && ec == std::errc() && ptr == text.data() + text.size())
            t.number = Value(integer);
        else
            t.number = Value(platform::leadingDouble(text));
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// Parsing.

bool isValidKeyPath(std::string_view key) {
    if (key.empty()) return false;
    // True at the beginning of each segment. It rejects a dot with nothing before it, as in ".a"
    // and "a..b", and a path that ends while it is still set, as "a." does.
    bool start = true;
    for (char c : key) {
        if (c == '.') {
            if (start) return false;
            start = true;
        } else if (start ? !isIdentifierStart(c) : !isIdentifierChar(c)) {
            return false;
        } else {
            start = false;
        }
    }
    return !start;
}

class Parser {
public:
    // Keeps a reference to the arguments, so they must outlive the parser; bound values are
    // assigned into the nodes.
    Parser(std::vector<Token> tokens, const ValueArray& args) : tokens_(std::move(tokens)), args_(args) {}

    NodePtr parse(std::string& message) {
        NodePtr root = parseOr();
        if (root && peek().type != Token::Type::End) fail("unexpected " + describe(peek()));
        // Too few arguments already failed in bind; this catches those left over.
        if (root && error_.empty() && nextArg_ != args_.size())
            fail(std::to_string(args_.size()) + " arguments for " + std::to_string(nextArg_) + " placeholders");
        if (!error_.empty()) {
            message = error_;
            return nullptr;
        }
        return root;
    }

private:
    const Token& peek() const { return tokens_[pos_]; }
    // Clamped to the End token. A rule that takes End here fails on it at once and looks at no
    // further token, so peek, which has no such clamp, stays inside the vector.
    Token take() { return tokens_[std::min(pos_++, tokens_.size() - 1)]; }
    bool isSymbol(const char* s) const { return peek().type == Token::Type::Symbol && peek().text == s; }
    bool isKeyword(const char* k) const { return peek().type == Token::Type::Keyword && peek().text == k; }
    std::nullptr_t fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return nullptr;
    }
    static std::string describe(const Token& t) {
        return t.type == Token::Type::End ? std::string("end of text") : "\"" + t.text + "\"";
    }

    NodePtr compound(Node::Kind kind, NodePtr a, NodePtr b) {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->children = {std::move(a), std::move(b)};
        return n;
    }

    // Lowest precedence: OR joins AND groups, so "a = 1 OR b = 2 AND c = 3" becomes Or(a = 1,
    // And(b = 2, c = 3)). Repeated ORs nest to the left.
    NodePtr parseOr() {
        NodePtr left = parseAnd();
        while (left && (isKeyword("OR") || isSymbol("||"))) {
            take();
            NodePtr right = parseAnd();
            if (!right) return nullptr;
            left = compound(Node::Kind::Or, left, right);
        }
        return left;
    }

    NodePtr parseAnd() {
        NodePtr left = parseNot();
        while (left && (isKeyword("AND") || isSymbol("&&"))) {
            take();
            NodePtr right = parseNot();
            if (!right) return nullptr;
            left = compound(Node::Kind::And, left, right);
        }
        return left;
    }

    // NOT binds tighter than AND because it takes only another parseNot: "NOT a = 1 AND b = 2"
    // negates a = 1 alone. Parentheses are read here and hold a whole predicate, not a value, so
    // "(a) = 1" is an error.
    NodePtr parseNot() {
        if (isKeyword("NOT") || isSymbol("!")) {
            take();
            NodePtr inner = parseNot();
            if (!inner) return nullptr;
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Not;
            n->children = {inner};
            return n;
        }
        if (isSymbol("(")) {
            take();
            NodePtr inner = parseOr();
            if (!inner) return nullptr;
            if (!isSymbol(")")) return fail("expected \")\" before " + describe(peek()));
            take();
            return inner;
        }
        if (isKeyword("TRUEPREDICATE") || isKeyword("FALSEPREDICATE")) {
            auto n = std::make_shared<Node>();
            n->kind = take().text == "TRUEPREDICATE" ? Node::Kind::True : Node::Kind::False;
            return n;
        }
        return parseComparison();
    }

    NodePtr parseComparison() {
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Compare;
        if (!parseExpression(n->lhs)) return nullptr;
        const Token t = take();
        static const std::pair<const char*, Op> symbolOps[] = {
            {"=", Op::Equal},   {"==", Op::Equal},       {"!=", Op::NotEqual}, {"<>", Op::NotEqual},
            {"<", Op::Less},    {"<=", Op::LessOrEqual}, {"=<", Op::LessOrEqual}, {">", Op::Greater},
            {">=", Op::GreaterOrEqual}, {"=>", Op::GreaterOrEqual}};
        static const std::pair<const char*, Op> keywordOps[] = {{"BEGINSWITH", Op::BeginsWith},
                                                                {"ENDSWITH", Op::EndsWith},
                                                                {"CONTAINS", Op::Contains},
                                                                {"MATCHES", Op::Matches},
                                                                {"IN", Op::In}};
        bool found = false;
        if (t.type == Token::Type::Symbol) {
            for (const auto& [text, op] : symbolOps)
                if (t.text == text) {
                    n->op = op;
                    found = true;
                }
        } else if (t.type == Token::Type::Keyword) {
            for (const auto& [text, op] : keywordOps)
                if (t.text == text) {
                    n->op = op;
                    found = true;
                }
            if (!found && (t.text == "LIKE" || t.text == "BETWEEN")) return fail(t.text + " is not supported");
        }
        if (!found) return fail("expected an operator instead of " + describe(t));
        if (isSymbol("[")) {
            take();
            const Token m = take();
            // The lexer gives "cd" as one identifier, and each letter of it must be c or d in
            // either case. "[]" fails because the bracket arrives where the identifier should be.
            if (m.type != Token::Type::Identifier || m.text.find_first_not_of("cdCD") != std::string::npos)
                return fail("unknown option " + describe(m));
            for (char c : m.text) n->fold |= (c == 'c' || c == 'C') ? kFoldCase : kFoldDiacritics;
            if (!isSymbol("]")) return fail("expected \"]\"");
            take();
        }
        if (!parseExpression(n->rhs)) return nullptr;
        return n;
    }

    bool parseExpression(Expr& e) {
        const Token t = take();
        switch (t.type) {
            case Token::Type::Identifier: {
                std::string key = t.text;
                while (isSymbol(".")) {
                    take();
                    const Token part = take();
                    if (part.type != Token::Type::Identifier && part.type != Token::Type::Keyword) {
                        fail("expected a key after \".\"");
                        return false;
                    }
                    key += "." + part.text;
                }
                e.kind = Expr::Kind::Key;
                e.key = std::move(key);
                return true;
            }
            case Token::Type::String:
                e.constant = Value(t.text);
                return true;
            case Token::Type::Number:
                e.constant = t.number;
                return true;
            case Token::Type::Placeholder: return bind(t.text, e);
            case Token::Type::Keyword:
                if (t.text == "SELF") {
                    e.kind = Expr::Kind::Self;
                    // "SELF.name" reads the key path from the object itself: the same as "name".
                    if (isSymbol(".")) {
                        take();
                        const Token first = take();
                        if (first.type != Token::Type::Identifier) {
                            fail("expected a key after \"SELF.\"");
                            return false;
                        }
                        // Puts the identifier back, so the call below reads the whole path through
                        // the Identifier case, which replaces the kind set above. "SELF.a.b" ends
                        // as the key "a.b".
                        --pos_;
                        return parseExpression(e);
                    }
                    return true;
                }
                if (t.text == "TRUE" || t.text == "YES" || t.text == "FALSE" || t.text == "NO") {
                    e.constant = Value(t.text == "TRUE" || t.text == "YES");
                    return true;
                }
                if (t.text == "NIL" || t.text == "NULL") {
                    e.constant = Value();
                    return true;
                }
                break;
            case Token::Type::Symbol:
                if (t.text == "-" && peek().type == Token::Type::Number) {
                    Value v = take().number;
                    // The lexer's numbers have no sign, so an integer here is at least 0 and
                    // negating it cannot overflow.
                    e.constant = v.type() == Value::Type::Integer ? Value(-v.integerValue()) : Value(-v.doubleValue());
                    return true;
                }
                if (t.text == "{") {
                    e.kind = Expr::Kind::Aggregate;
                    if (isSymbol("}")) {
                        take();
                        return true;
                    }
                    while (true) {
                        // Items are parsed by recursion, so lists may nest here although
                        // SqlCompiler refuses that. An item must follow each comma: "{1,}" fails
                        // at the brace.
                        Expr item;
                        if (!parseExpression(item)) return false;
                        e.items.push_back(std::move(item));
                        if (isSymbol(",")) {
                            take();
                            continue;
                        }
                        if (isSymbol("}")) {
                            take();
                            return true;
                        }
                        fail("expected \",\" or \"}\" instead of " + describe(peek()));
                        return false;
                    }
                }
                break;
            default: break;
        }
        fail("expected a value or a key instead of " + describe(t));
        return false;
    }

    // Takes the next argument, in the order the placeholders stand in the text. The result goes
    // straight into the tree, so characters in a text argument are not read as predicate syntax.
    bool bind(const std::string& placeholder, Expr& e) {
        if (nextArg_ >= args_.size()) {
            fail("no argument for placeholder " + std::to_string(nextArg_ + 1));
            return false;
        }
        const Value& arg = args_[nextArg_++];
        if (placeholder == "%K") {
            const std::string* key = arg.string();
            if (!key || !isValidKeyPath(*key)) {
                fail("%K needs a key path, got " + arg.description());
                return false;
            }
            e.kind = Expr::Kind::Key;
            e.key = *key;
        } else if (placeholder == "%@") {
            e.constant = arg;
        } else if (placeholder == "%f" || placeholder == "%lf") {
            // Nil stays nil under a number placeholder; converting it would turn a test for
            // nothing into a test for a number.
            e.constant = arg.isNothing() ? Value() : Value(arg.doubleValue());
        } else {
            e.constant = arg.isNothing() ? Value() : Value(arg.integerValue());
        }
        return true;
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    const ValueArray& args_;
    std::size_t nextArg_ = 0;
    std::string error_;
};

// Evaluation.

bool isDecimalText(std::string_view s) {
    // Accepts a sign, digits with at most one point, and an exponent. The digits may lie on either
    // side of the point, so "5." and ".5" pass while "." and "1e" do not. Spaces are not allowed.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == s.size();
}

// A number, or a text that is a decimal number, as a number value.
std::optional<Value> numeric(const Value& v) {
    if (v.isNumber()) return v;
    if (const std::string* s = v.string(); s && isDecimalText(*s)) {
        if (s->find_first_of(".eE") == std::string::npos) {
            std::int64_t i = 0;
            // from_chars reads a minus but no plus, so a plus is skipped first. A number too large
            // for 64 bits falls through to a double.
            auto [ptr, ec] = std::from_chars(s->data() + (s->front() == '+'), s->data() + s->size(), i);
            if (ec == std::errc() && ptr == s->data() + s->size()) return Value(i);
        }
        return Value(platform::leadingDouble(*s));
    }
    return std::nullopt;
}

template <class T>
int sign(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The order of two values, or nullopt when they do not compare.
std::optional<int> order(const Value& a, const Value& b, int fold) {
    // Nil equals nil and has no order against anything else.
    if (a.isNothing() || b.isNothing()) {
        if (a.isNothing() && b.isNothing()) return 0;
        return std::nullopt;
    }
    if (a.isNumber() || b.isNumber()) {
        // One number is enough to make both sides numbers: 10 against the text "9" gives 1, while
        // the texts "10" and "9" go to the byte comparison and give -1. A text such as "abc"
        // beside a number does not compare.
        auto x = numeric(a), y = numeric(b);
        if (!x || !y) return std::nullopt;
        auto isInt = [](const Value& v) { return v.type() != Value::Type::Double; };
        // Integers are not passed through double, which would lose digits: 9007199254740993 and
        // 9007199254740992 are the same double.
        if (isInt(*x) && isInt(*y)) return sign(x->integerValue(), y->integerValue());
        double p = x->doubleValue(), q = y->doubleValue();
        // NaN would fail both tests in sign and come out as 0, which means equal.
        if (std::isnan(p) || std::isnan(q)) return std::nullopt;
        return sign(p, q);
    }
    if (a.isString() && b.isString()) {
        std::string x = platform::foldedForComparison(*a.string(), fold & kFoldCase, fold & kFoldDiacritics);
        std::string y = platform::foldedForComparison(*b.string(), fold & kFoldCase, fold & kFoldDiacritics);
        // Byte order of UTF-8 is code-point order, as SQLite's BINARY collation compares.
        int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.date() && b.date()) return sign(*a.date(), *b.date());
    if (a.data() && b.data()) {
        const NSData& x = *a.data();
        const NSData& y = *b.data();
        const auto order = std::lexicographical_compare_three_way(x.bytes(), x.bytes() + x.length(), y.bytes(),
                                                                  y.bytes() + y.length());
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    if (a.type() == Value::Type::Object && b.type() == Value::Type::Object)
        return a.object()->isEqual(b.object()) ? std::optional<int>(0) : std::nullopt;
    if (a == b) return 0;
    return std::nullopt;
}

// Values that do not compare count as unequal, so != is true for them.
bool equal(const Value& a, const Value& b, int fold) {
    auto o = order(a, b, fold);
    return o && *o == 0;
}

// The text a text operation sees: a text, or a number's description.
std::optional<std::string> textOf(const Value& v, int fold) {
    std::optional<std::string> s = v.isString() || v.isNumber() ? v.stringValue() : std::nullopt;
    if (!s) return std::nullopt;
    return platform::foldedForComparison(*s, fold & kFoldCase, fold & kFoldDiacritics);
}

// False if either side has no text form or b is empty. The check on b matters because every string
// starts with, ends with and contains the empty one; SqlCompiler repeats it with a length test.
bool textOperation(Op op, const Value& a, const Value& b, int fold) {
    auto x = textOf(a, fold), y = textOf(b, fold);
    if (!x || !y || y->empty()) return false;
    switch (op) {
        case Op::BeginsWith: return x->starts_with(*y);
        case Op::EndsWith: return x->ends_with(*y);
        default: return x->find(*y) != std::string::npos;
    }
}

// Runs a tree against a getter, which supplies the value for a key or for SELF. The getter is held
// by reference and must outlive the evaluation.
struct Evaluator {
    const NSPredicate::KeyValueGetter& get;

    Value value(const Expr& e) const {
        switch (e.kind) {
            case Expr::Kind::Constant: return e.constant;
            case Expr::Kind::Self: return get("SELF");
            case Expr::Kind::Aggregate: {
                ValueArray items;
                for (const Expr& item : e.items) items.push_back(value(item));
                return Value(std::move(items));
            }
            case Expr::Kind::Key: {
                std::size_t dot = e.key.find('.');
                // The getter sees only the first segment; the rest are read from the value it
                // returned. Without a dot, substr(0, npos) is the whole key.
                Value v = get(e.key.substr(0, dot));
                while (dot != std::string::npos) {
                    std::size_t next = e.key.find('.', dot + 1);
                    // For "a.bc.d" the first pass has dot 1 and next 4, so 4 - 1 - 1 = 2
                    // characters give "bc"; the second finds no next dot and takes the rest, "d".
                    v = Value(v[std::string_view(e.key).substr(dot + 1, next == std::string::npos ? next : next - dot - 1)]);
                    dot = next;
                }
                return v;
            }
        }
        return Value();
    }

    bool operator()(const Node& n) const {
        switch (n.kind) {
            case Node::Kind::True: return true;
            case Node::Kind::False: return false;
            case Node::Kind::Not: return !(*this)(*n.children[0]);
            case Node::Kind::And:
                return std::all_of(n.children.begin(), n.children.end(), [&](const NodePtr& c) { return (*this)(*c); });
            case Node::Kind::Or:
                return std::any_of(n.children.begin(), n.children.end(), [&](const NodePtr& c) { return (*this)(*c); });
            case Node::Kind::Compare: break;
        }
        Value a = value(n.lhs), b = value(n.rhs);
        switch (n.op) {
            case Op::Equal: return equal(a, b, n.fold);
            case Op::NotEqual: return !equal(a, b, n.fold);
            case Op::Less:
            case Op::LessOrEqual:
            case Op::Greater:
            case Op::GreaterOrEqual: {
                // Without an order each of the four is false. For a nil age both age < 5 and age
                // >= 5 fail, so >= is not the same as NOT <.
                auto o = order(a, b, n.fold);
                if (!o) return false;
                if (n.op == Op::Less) return *o < 0;
                if (n.op == Op::LessOrEqual) return *o <= 0;
                if (n.op == Op::Greater) return *o > 0;
                return *o >= 0;
            }
            case Op::BeginsWith:
            case Op::EndsWith:
            case Op::Contains: return textOperation(n.op, a, b, n.fold);
            case Op::Matches: {
                // Diacritics are removed from the text, while case is left to the matcher.
                // Changing the case of the pattern instead would alter its meaning: \D would
                // become \d.
                auto text = textOf(a, n.fold & kFoldDiacritics);
                const std::string* pattern = b.string();
                return text && pattern && platform::textMatchesPattern(*text, *pattern, n.fold & kFoldCase);
            }
            case Op::In: {
                // On a list, IN means equality with an item; on a text, it is CONTAINS with the
                // sides exchanged, so "x" IN "text" holds.
                if (const ValueArray* items = b.array())
                    return std::any_of(items->begin(), items->end(),
                                       [&](const Value& item) { return equal(a, item, n.fold); });
                if (b.isString()) return textOperation(Op::Contains, b, a, n.fold);
                return false;
            }
        }
        return false;
    }
};

// SQL.

class SqlCompiler {
public:
    // Keeps a reference to the options, which must outlive the compiler. Use one compiler for one
    // tree, since parameters and error gather in its fields.
    explicit SqlCompiler(const NSPredicateSQLOptions& options) : options_(options) {}

    // `negated`: under an odd number of NOTs. A comparison with NULL is NULL in SQL and false
    // in a predicate. Reached only through AND and OR, a NULL rejects a row as false does, so
    // the comparison stays bare and an index can serve it; under a NOT it is made false first.
    std::optional<std::string> compile(const Node& n, bool negated = false) {
        switch (n.kind) {
            case Node::Kind::True: return "1";
            case Node::Kind::False: return "0";
            case Node::Kind::Not: {
                // The flag flips rather than being set, because two NOTs cancel: under NOT NOT a
                // NULL ends as NULL again and rejects the row.
                auto inner = compile(*n.children[0], !negated);
                if (!inner) return std::nullopt;
                return "(NOT " + *inner + ")";
            }
            case Node::Kind::And:
            case Node::Kind::Or: {
                std::string out = "(";
                for (std::size_t i = 0; i < n.children.size(); ++i) {
                    auto part = compile(*n.children[i], negated);
                    if (!part) return std::nullopt;
                    if (i) out += n.kind == Node::Kind::And ? " AND " : " OR ";
                    out += *part;
                }
                return out + ")";
            }
            case Node::Kind::Compare: return comparison(n, negated);
        }
        return std::nullopt;
    }

    // One value for each ? in the SQL. They count only when compile succeeds; a failed compile can
    // leave some behind.
    std::vector<Value> parameters;
    std::string error;

private:
    std::optional<std::string> column(const std::string& key) {
        std::optional<std::string> c;
        // A mapper's answer goes into the SQL as it stands, so it must already be valid there,
        // with its own quotes if needed. Without a mapper only a plain key becomes a quoted
        // column; SELF and dotted paths are refused, and the key check excludes quote characters.
        if (options_.columnForKey)
            c = options_.columnForKey(key);
        else if (key != "SELF" && key.find('.') == std::string::npos && isValidKeyPath(key))
            c = "\"" + key + "\"";
        if (!c) error = "no column for the key " + key;
        return c;
    }

    // One side of a comparison; `asText` binds numbers as their text (for the text operations).
    std::optional<std::string> operand(const Expr& e, bool asText) {
        switch (e.kind) {
            case Expr::Kind::Key: return column(e.key);
            case Expr::Kind::Self: return column("SELF");
            case Expr::Kind::Constant:
                if (e.constant.isNothing()) return "NULL";
                if (e.constant.type() == Value::Type::Array || e.constant.type() == Value::Type::Dictionary ||
                    e.constant.type() == Value::Type::Object) {
                    error = "a collection or an object cannot be compared in SQL";
                    return std::nullopt;
                }
                // In a text operation 12 is bound as "12", the same text that textOf gives the
                // evaluator.
                parameters.push_back(asText && e.constant.isNumber() ? Value(*e.constant.stringValue()) : e.constant);
                return "?";
            case Expr::Kind::Aggregate: error = "a list is only allowed after IN"; return std::nullopt;
        }
        return std::nullopt;
    }

    // True for a key marked by comparesAsNumber beside a number constant. side then casts the
    // column, so a stored text '10' compares with 9 as the number 10, as order does in memory.
    bool numberCompare(const Expr& key, const Expr& other) const {
        return key.kind == Expr::Kind::Key && options_.comparesAsNumber && options_.comparesAsNumber(key.key) &&
               other.kind == Expr::Kind::Constant && other.constant.isNumber();
    }

    // With no fold the operand is left bare, which lets an index on the column serve it and needs
    // no registered function.
    static std::string folded(const std::string& sql, int fold) {
        return fold ? "kl_fold(" + sql + ", " + std::to_string(fold) + ")" : sql;
    }

    // Builds one operand with its conversions; other only decides the numeric cast. Each call may
    // append a parameter, so call it once for each place its result is used.
    std::optional<std::string> side(const Expr& e, const Expr& other, int fold, bool asText) {
        auto sql = operand(e, asText);
        if (!sql) return std::nullopt;
        if (asText) return folded("CAST(" + *sql + " AS TEXT)", fold);
        if (numberCompare(e, other)) return "CAST(" + *sql + " AS NUMERIC)";
        return folded(*sql, fold);
    }

    // For a NULL age, "NOT age > 5" would be NOT NULL, which is NULL, and the row would be lost
    // although the evaluator answers true. With COALESCE the inner part is 0, and NOT 0 is 1.
    static std::string falseWhenNull(const std::string& condition, bool negated) {
        return negated ? "COALESCE(" + condition + ", 0)" : "(" + condition + ")";
    }

    std::optional<std::string> comparison(const Node& n, bool negated) {
        const bool text = n.op == Op::BeginsWith || n.op == Op::EndsWith || n.op == Op::Contains || n.op == Op::Matches;
        if (n.op == Op::In) return membership(n, negated);
        if (n.op == Op::Matches) {
            auto l = side(n.lhs, n.rhs, n.fold & kFoldDiacritics, true);
            if (!l) return std::nullopt;
            auto r = operand(n.rhs, true);
            if (!r) return std::nullopt;
            return falseWhenNull("kl_matches(" + *l + ", " + *r + ", " + std::to_string(n.fold) + ")", negated);
        }
        auto l = side(n.lhs, n.rhs, n.fold, text);
        if (!l) return std::nullopt;
        // The right side appears once per use; each use binds its own parameter.
        auto r = [&]() { return side(n.rhs, n.lhs, n.fold, text); };
        switch (n.op) {
            case Op::Equal:
            case Op::NotEqual: {
                auto rs = r();
                if (!rs) return std::nullopt;
                // IS and IS NOT treat NULL as an ordinary value and give 0 or 1, never NULL. So
                // "name == nil" finds the rows without a name, and neither form needs
                // falseWhenNull.
                return "(" + *l + (n.op == Op::Equal ? " IS " : " IS NOT ") + *rs + ")";
            }
            case Op::Less:
            case Op::LessOrEqual:
            case Op::Greater:
            case Op::GreaterOrEqual: {
                auto rs = r();
                if (!rs) return std::nullopt;
                const char* op = n.op == Op::Less ? " < " : n.op == Op::LessOrEqual ? " <= " : n.op == Op::Greater ? " > " : " >= ";
                return falseWhenNull(*l + op + *rs, negated);
            }
            case Op::BeginsWith:
            case Op::Contains: {
                auto r1 = r();
                if (!r1) return std::nullopt;
                auto r2 = r();
                // instr returns a position counted from 1, or 0 when nothing is found, so 1 means
                // a beginning and above 0 means anywhere. It returns 1 for an empty search text
                // too, which the length test excludes to match textOperation.
                return falseWhenNull("length(" + *r1 + ") > 0 AND instr(" + *l + ", " + *r2 + ")" +
                                         (n.op == Op::BeginsWith ? " = 1" : " > 0"),
                                     negated);
            }
            case Op::EndsWith: {
                auto r1 = r();
                if (!r1) return std::nullopt;
                auto r2 = r();
                auto r3 = r();
                // A negative start counts from the end: for ".pdf" it is -4, and substr takes the
                // last four characters of "a.pdf" to compare. Without the length test an empty
                // ending would match an empty text.
                return falseWhenNull("length(" + *r1 + ") > 0 AND substr(" + *l + ", -length(" + *r2 + ")) = " + *r3, negated);
            }
            default: break;
        }
        return std::nullopt;
    }

    std::optional<std::string> membership(const Node& n, bool negated) {
        std::vector<Expr> items;
        if (n.rhs.kind == Expr::Kind::Aggregate) {
            items = n.rhs.items;
        } else if (n.rhs.kind == Expr::Kind::Constant && n.rhs.constant.array()) {
            for (const Value& v : *n.rhs.constant.array()) {
                Expr item;
                item.constant = v;
                items.push_back(std::move(item));
            }
        } else if (n.rhs.kind == Expr::Kind::Constant && n.rhs.constant.isString()) {
            // x IN "text": the text contains x.
            auto l1 = side(n.lhs, n.rhs, n.fold, true);
            if (!l1) return std::nullopt;
            auto r = side(n.rhs, n.lhs, n.fold, true);
            if (!r) return std::nullopt;
            // The left side is compiled again for its second place in the SQL, and after r, so the
            // parameters are appended in the order their ? appear.
            auto l2 = side(n.lhs, n.rhs, n.fold, true);
            return falseWhenNull("length(" + *l1 + ") > 0 AND instr(" + *r + ", " + *l2 + ") > 0", negated);
        } else {
            error = "IN needs a list or a text on its right in SQL";
            return std::nullopt;
        }
        // Nothing is in an empty list, and 0 is also right under NOT, where it becomes 1. The left
        // side is not compiled, so it adds no parameter.
        if (items.empty()) return "0";
        auto l = side(n.lhs, n.rhs, n.fold, false);
        if (!l) return std::nullopt;
        std::string list;
        for (const Expr& item : items) {
            if (item.kind == Expr::Kind::Aggregate) {
                error = "a list inside a list";
                return std::nullopt;
            }
            auto sql = side(item, n.lhs, n.fold, false);
            if (!sql) return std::nullopt;
            list += (list.empty() ? "" : ", ") + *sql;
        }
        return falseWhenNull(*l + " IN (" + list + ")", negated);
    }

    const NSPredicateSQLOptions& options_;
};

// Text form.

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Either character would end or alter the text when read again: a"b is written "a\"b", and
        // the lexer's escapes turn it back.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string format(const Expr& e) {
    switch (e.kind) {
        case Expr::Kind::Key: return e.key;
        case Expr::Kind::Self: return "SELF";
        case Expr::Kind::Aggregate: {
            std::string out = "{";
            for (std::size_t i = 0; i < e.items.size(); ++i) out += (i ? ", " : "") + format(e.items[i]);
            return out + "}";
        }
        case Expr::Kind::Constant:
            if (e.constant.isNothing()) return "nil";
            if (e.constant.isString()) return quoted(*e.constant.string());
            if (const ValueArray* a = e.constant.array()) {
                std::string out = "{";
                for (std::size_t i = 0; i < a->size(); ++i) {
                    Expr item;
                    item.constant = (*a)[i];
                    out += (i ? ", " : "") + format(item);
                }
                return out + "}";
            }
            return e.constant.description();
    }
    return {};
}

std::string format(const Node& n, const Node* parent) {
    switch (n.kind) {
        case Node::Kind::True: return "TRUEPREDICATE";
        case Node::Kind::False: return "FALSEPREDICATE";
        case Node::Kind::Not: return "NOT " + format(*n.children[0], &n);
        case Node::Kind::And:
        case Node::Kind::Or: {
            std::string out;
            for (std::size_t i = 0; i < n.children.size(); ++i)
                out += (i ? (n.kind == Node::Kind::And ? " AND " : " OR ") : "") + format(*n.children[i], &n);
            // A group needs parentheses only inside a node of another kind. Or(a, b) within And
            // prints as "(a OR b) AND c", while And within And prints flat, which means the same.
            return parent && parent->kind != n.kind ? "(" + out + ")" : out;
        }
        case Node::Kind::Compare: break;
    }
    static const char* names[] = {"==", "!=", "<", "<=", ">", ">=", "BEGINSWITH", "ENDSWITH", "CONTAINS", "MATCHES", "IN"};
    std::string op = names[static_cast<int>(n.op)];
    if (n.fold) op += std::string("[") + ((n.fold & kFoldCase) ? "c" : "") + ((n.fold & kFoldDiacritics) ? "d" : "") + "]";
    return format(n.lhs) + " " + op + " " + format(n.rhs);
}

void collectKeys(const Expr& e, std::vector<std::string>& out) {
    // Keeps the order of first use and lists a key once. The word SELF has a kind of its own and
    // is not listed; keys inside a list are found by the recursion.
    if (e.kind == Expr::Kind::Key && std::find(out.begin(), out.end(), e.key) == out.end()) out.push_back(e.key);
    for (const Expr& item : e.items) collectKeys(item, out);
}

void collectKeys(const Node& n, std::vector<std::string>& out) {
    collectKeys(n.lhs, out);
    collectKeys(n.rhs, out);
    for (const NodePtr& c : n.children) collectKeys(*c, out);
}

NodePtr constantNode(bool value) {
    auto n = std::make_shared<Node>();
    n->kind = value ? Node::Kind::True : Node::Kind::False;
    return n;
}

std::shared_ptr<NSPredicate> combine(Node::Kind kind, std::vector<NodePtr> roots) {
    // An AND of nothing is true and an OR of nothing is false, the neutral value of each.
    if (roots.empty()) return NSPredicate::predicateWithValue(kind == Node::Kind::And);
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->children = std::move(roots);
    return std::make_shared<NSPredicate>(n);
}

// SQL functions.

void sqlFold(sqlite3_context* context, int, sqlite3_value** argv) {
    // NULL is passed through instead of being folded to an empty text; otherwise a missing value
    // would equal "" and falseWhenNull would have nothing to act on.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int fold = sqlite3_value_int(argv[1]);
    std::string out = platform::foldedForComparison(text ? text : "", fold & kFoldCase, fold & kFoldDiacritics);
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, which is needed because out
    // ends with this function.
    sqlite3_result_text(context, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void sqlMatches(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    int fold = sqlite3_value_int(argv[2]);
    sqlite3_result_int(context, platform::textMatchesPattern(text ? text : "", pattern ? pattern : "", fold & kFoldCase));
}

}  // namespace

// root must not be null: the methods dereference it without a test, and the factories here make
// sure of a node first.
NSPredicate::NSPredicate(std::shared_ptr<const Node> root) : root_(std::move(root)) {}

std::shared_ptr<NSPredicate> NSPredicate::predicateWithFormatArgumentArray(std::string_view format,
                                                                          const ValueArray& arguments,
                                                                          NSErrorPtr* error) {
    std::vector<Token> tokens;
    std::string message;
    NodePtr root;
    if (Lexer(format).run(tokens, message)) root = Parser(std::move(tokens), arguments).parse(message);
    if (!root) {
        if (error)
            *error = NSError::errorWithDomain(
                NSCocoaErrorDomain, 2048,
                "Unable to parse the format string \"" + std::string(format) + "\": " + message);
        return nullptr;
    }
    return std::make_shared<NSPredicate>(root);
}

std::shared_ptr<NSPredicate> NSPredicate::predicateWithValue(bool value) {
    return std::make_shared<NSPredicate>(constantNode(value));
}

std::shared_ptr<NSPredicate> NSPredicate::andPredicateWithSubpredicates(
    const std::vector<std::shared_ptr<NSPredicate>>& subpredicates) {
    // Null entries are skipped, so a list of nulls gives the same as an empty one: a predicate
    // that is true.
    std::vector<NodePtr> roots;
    for (const auto& p : subpredicates)
        if (p) roots.push_back(p->root_);
    return combine(Node::Kind::And, std::move(roots));
}

std::shared_ptr<NSPredicate> NSPredicate::orPredicateWithSubpredicates(
    const std::vector<std::shared_ptr<NSPredicate>>& subpredicates) {
    std::vector<NodePtr> roots;
    for (const auto& p : subpredicates)
        if (p) roots.push_back(p->root_);
    return combine(Node::Kind::Or, std::move(roots));
}

bool NSPredicate::evaluateWithObject(const Value& object) const {
    KeyValueGetter getter = [&](const std::string& key) -> Value {
        if (key == "SELF") return object;
        return object[key];
    };
    return Evaluator{getter}(*root_);
}

bool NSPredicate::evaluateWithObject(const KeyValueGetter& getter) const {
    if (getter) return Evaluator{getter}(*root_);
    // An empty std::function would throw when called; this getter answers nil to each key, so "a
    // == nil" holds.
    const KeyValueGetter nothing = [](const std::string&) { return Value(); };
    return Evaluator{nothing}(*root_);
}

std::optional<NSPredicateSQL> NSPredicate::sqlWhere(const NSPredicateSQLOptions& options, NSErrorPtr* error) const {
    SqlCompiler compiler(options);
    auto where = compiler.compile(*root_);
    if (!where) {
        if (error)
            *error = NSError::errorWithDomain(NSCocoaErrorDomain, 2048,
                                              "Cannot compile \"" + predicateFormat() + "\" to SQL: " + compiler.error);
        return std::nullopt;
    }
    return NSPredicateSQL{std::move(*where), std::move(compiler.parameters)};
}

std::string NSPredicate::predicateFormat() const {
    return format(*root_, nullptr);
}

std::vector<std::string> NSPredicate::referencedKeyPaths() const {
    std::vector<std::string> out;
    collectKeys(*root_, out);
    return out;
}

namespace platform {

bool registerPredicateSQLFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Functions belong to one connection, so this must run for each connection that uses them. The
    // argument counts given here let sqlFold and sqlMatches read argv without checking its length.
    return sqlite3_create_function(db, "kl_fold", 2, flags, nullptr, sqlFold, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(db, "kl_matches", 3, flags, nullptr, sqlMatches, nullptr, nullptr) == SQLITE_OK;
}

// Keeps the order of the array; each element is the SELF of its own evaluation.
ValueArray filteredArrayUsingPredicate(const ValueArray& array, const NSPredicate& predicate) {
    ValueArray out;
    for (const Value& v : array)
        if (predicate.evaluateWithObject(v)) out.push_back(v);
    return out;
}

}  // namespace platform
