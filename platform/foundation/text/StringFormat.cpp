// NSString::stringWithFormat: C printf semantics over typed arguments.
//
// Numbers are printed by snprintf under the C locale, so "%f", "%.0i", "%02X" and friends behave
// exactly as in C whatever the process locale is. Each conversion reads its argument the way
// its length modifier says ("%d" takes the low 32 bits, "%ld" all 64), as a 64-bit ABI does.

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>

#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/NumberParsing.h"

namespace {

using platform::FormatArg;

// Formats under the C locale for the calling thread, then restores its locale.
class CLocaleScope {
public:
    // The thread_local handle is built once per thread and reused by later calls. uselocale
    // switches just the calling thread, so other threads keep their own locale. If newlocale
    // fails, previous_ stays null and the destructor has nothing to restore.
    CLocaleScope() {
        thread_local locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (c) previous_ = uselocale(c);
    }
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    // A copy would restore the locale a second time, possibly after another scope had changed it.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

// The values must match the directive's conversion and length exactly, because snprintf can't
// check them. A first try goes to the stack; snprintf returns the length it needed without the
// terminator, so 127 characters fit in small and 128 take the second call with an exact buffer.
template <class... T>
std::string cformat(const std::string& directive, T... values) {
    char small[128];
    int n = std::snprintf(small, sizeof small, directive.c_str(), values...);
    // A negative count is an encoding error and yields empty text.
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), values...);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// Casting a double outside the int64 range is undefined in C++, so the ends are clamped first and
// NaN becomes 0. The limit is 2^63, which a double holds exactly while INT64_MAX isn't
// representable; hence >= and not >.
std::int64_t saturatingInteger(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Gives the integer reading of whatever an argument holds, so a mismatched directive gets a
// defined value instead of stray bits: "%d" with 3.9 reads 3, and nil or an object reads 0.
struct Reader {
    std::int64_t operator()(std::monostate) const { return 0; }
    std::int64_t operator()(std::int64_t i) const { return i; }
    // The bit pattern is kept, so 18446744073709551615 passes through as -1 and unsignedForLength
    // turns it back for "%lu".
    std::int64_t operator()(std::uint64_t u) const { return static_cast<std::int64_t>(u); }
    std::int64_t operator()(double d) const { return saturatingInteger(d); }
    std::int64_t operator()(FormatArg::Char c) const { return c.c; }
    std::int64_t operator()(const std::string& s) const { return platform::leadingInteger(s); }
    std::int64_t operator()(const Value& v) const { return v.integerValue(); }
    std::int64_t operator()(const std::shared_ptr<NSObject>&) const { return 0; }
};

// The floating counterpart of Reader: an integer 1 given to "%f" is converted and prints 1.000000.
struct DoubleReader {
    double operator()(std::monostate) const { return 0; }
    double operator()(std::int64_t i) const { return static_cast<double>(i); }
    double operator()(std::uint64_t u) const { return static_cast<double>(u); }
    double operator()(double d) const { return d; }
    double operator()(FormatArg::Char c) const { return c.c; }
    double operator()(const std::string& s) const { return platform::leadingDouble(s); }
    double operator()(const Value& v) const { return v.doubleValue(); }
    double operator()(const std::shared_ptr<NSObject>&) const { return 0; }
};

// Text for "%@" and "%s". A character becomes its encoded text here, while Reader gives its
// number, so the same argument prints as a letter under "%@" and as a code under "%d".
struct DescriptionReader {
    std::string operator()(std::monostate) const { return "(null)"; }
    std::string operator()(std::int64_t i) const { return platform::numberDescription(i); }
    std::string operator()(std::uint64_t u) const { return std::to_string(u); }
    std::string operator()(double d) const { return platform::numberDescription(d); }
    std::string operator()(FormatArg::Char c) const {
        std::string s;
        platform::appendCodePoint(s, c.c);
        return s;
    }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const Value& v) const { return v.description(); }
    std::string operator()(const std::shared_ptr<NSObject>& o) const { return o->description(); }
};

// An argument can be nil in two ways: it holds nothing, or it holds a Value that is itself nil.
bool isNil(const FormatArg& a) {
    if (std::holds_alternative<std::monostate>(a.storage())) return true;
    if (auto v = std::get_if<Value>(&a.storage())) return v->isNil();
    return false;
}

// Pads a text to a width counted in UTF-16 units.
std::string pad(std::string text, int width, bool left) {
    NSUInteger length = platform::utf16Length(text);
    // Testing for a width of zero or less first keeps the unset value -1 from turning into a huge
    // unsigned number in the second comparison.
    if (width <= 0 || length >= static_cast<NSUInteger>(width)) return text;
    std::string fill(static_cast<std::size_t>(width) - length, ' ');
    return left ? text + fill : fill + text;
}

// One parsed directive. -1 means "not given", which differs from 0: "%.0i" prints nothing for 0,
// while "%i" prints "0".
struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;
    char conversion = 0;
};

// Rebuilds the directive for snprintf with the length that fits the type really passed: "%-5hd"
// becomes "%-5lld" once the value is narrowed and widened to long long. The apostrophe asks for
// digit grouping, which the C locale doesn't have, so leaving it out changes no output.
std::string cDirective(const Directive& s, const char* lengthAndConversion) {
    std::string out = "%";
    for (char f : s.flags)
        if (f != '\'') out += f;
    if (s.width >= 0) out += std::to_string(s.width);
    if (s.precision >= 0) out += "." + std::to_string(s.precision);
    return out + lengthAndConversion;
}

// Narrows before printing, since snprintf is always handed a long long. With no modifier
// 5000000000 loses 4294967296 and becomes 705032704; with "hh" 300 becomes 44. The remaining
// modifiers keep all 64 bits.
std::int64_t signedForLength(std::int64_t v, const std::string& length) {
    if (length == "hh") return static_cast<signed char>(v);
    if (length == "h") return static_cast<short>(v);
    if (length.empty()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return v;
}

// The same narrowing without a sign: -1 becomes 4294967295 with no modifier and 255 with "hh".
std::uint64_t unsignedForLength(std::int64_t v, const std::string& length) {
    auto u = static_cast<std::uint64_t>(v);
    if (length == "hh") return static_cast<unsigned char>(u);
    if (length == "h") return static_cast<unsigned short>(u);
    if (length.empty()) return static_cast<std::uint32_t>(u);
    return u;
}

bool isFormatDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string NSString::stringWithFormat(std::string_view format, std::span<const FormatArg> args) {
    // Declared first so that it covers each cformat call below and ends when the function returns.
    CLocaleScope cLocale;
    // Static, so the reference argAt returns for a missing argument stays valid after the lambda
    // ends.
    static const FormatArg nil;
    std::size_t nextArg = 0;
    auto argAt = [&](std::size_t index) -> const FormatArg& { return index < args.size() ? args[index] : nil; };
    auto takeArg = [&]() -> const FormatArg& { return argAt(nextArg++); };

    std::string out;
    out.reserve(format.size() + 16);
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // Remembers the '%' so that an unfinished or unknown directive can be copied out whole.
        const std::size_t specStart = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Positional argument "%2$@".
        std::optional<std::size_t> position;
        {
            // Looks ahead with k and leaves i alone until a '$' proves the digits are a position.
            // In "%2$@" n is 2 and the index 1; in "%02d" no '$' follows, so the same digits are
            // read again as flag and width.
            std::size_t k = i;
            std::size_t n = 0;
            while (k < format.size() && isFormatDigit(format[k])) n = n * 10 + static_cast<std::size_t>(format[k++] - '0');
            if (k > i && k < format.size() && format[k] == '$' && n > 0) {
                position = n - 1;
                i = k + 1;
            }
        }
        Directive directive;
        // A leading zero is consumed as a flag here, which is why "%02d" ends up with flag '0' and
        // width 2.
        while (i < format.size() && std::string_view("-+ #0'").find(format[i]) != std::string_view::npos)
            directive.flags += format[i++];
        if (i < format.size() && format[i] == '*') {
            ++i;
            // The width takes its argument before the value does: "%*d" with 5 and 42 pads 42 to
            // five places. As in C, a negative width means left alignment.
            std::int64_t w = std::visit(Reader{}, takeArg().storage());
            if (w < 0) {
                directive.flags += '-';
                w = -w;
            }
            // The cap of 4096 bounds how much padding a single directive can produce.
            directive.width = static_cast<int>(std::min<std::int64_t>(w, 4096));
        } else {
            int w = 0;
            bool any = false;
            while (i < format.size() && isFormatDigit(format[i])) {
                // Clamping after each digit keeps w from overflowing: the largest intermediate is
                // 4096 * 10 + 9 = 40969.
                w = std::min(w * 10 + (format[i++] - '0'), 4096);
                any = true;
            }
            if (any) directive.width = w;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                ++i;
                std::int64_t p = std::visit(Reader{}, takeArg().storage());
                // A negative precision from an argument counts as not given, as in C.
                directive.precision = p < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(p, 4096));
            } else {
                int p = 0;
                while (i < format.size() && isFormatDigit(format[i])) p = std::min(p * 10 + (format[i++] - '0'), 4096);
                // A dot without digits means precision 0, so "%.f" prints no decimals.
                directive.precision = p;
            }
        }
        // The doubled forms must come before the single ones; otherwise "%lld" would match "l" and
        // leave the second 'l' to be taken for the conversion.
        for (const char* len : {"hh", "ll", "h", "l", "q", "L", "z", "t", "j"}) {
            std::string_view l(len);
            if (format.substr(i, l.size()) == l) {
                directive.length = l == "q" ? "ll" : std::string(l);
                i += l.size();
                break;
            }
        }
        // The format ended before a conversion character, so the text from the '%' on is kept as
        // it stands.
        if (i >= format.size()) {
            out.append(format.substr(specStart));
            break;
        }
        directive.conversion = format[i++];
        const bool left = directive.flags.find('-') != std::string::npos;
        // Call this once per directive, because without a position it advances nextArg. A
        // positional directive leaves that counter untouched.
        auto arg = [&]() -> const FormatArg& { return position ? argAt(*position) : takeArg(); };

        switch (directive.conversion) {
            case 'd':
            case 'i': {
                std::int64_t v = signedForLength(std::visit(Reader{}, arg().storage()), directive.length);
                out += cformat(cDirective(directive, directive.conversion == 'd' ? "lld" : "lli"), static_cast<long long>(v));
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                std::uint64_t v = unsignedForLength(std::visit(Reader{}, arg().storage()), directive.length);
                const char conv[] = {'l', 'l', directive.conversion, '\0'};
                out += cformat(cDirective(directive, conv), static_cast<unsigned long long>(v));
                break;
            }
            case 'D':
            case 'U':
            case 'O': {
                // The old upper-case forms always read a long.
                std::int64_t v = std::visit(Reader{}, arg().storage());
                if (directive.conversion == 'D') {
                    out += cformat(cDirective(directive, "lld"), static_cast<long long>(v));
                } else {
                    out += cformat(cDirective(directive, directive.conversion == 'U' ? "llu" : "llo"),
                                   static_cast<unsigned long long>(v));
                }
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A': {
                // The value is passed as a double, so cDirective must leave out a modifier such as
                // the 'L' of "%Lf", which would make snprintf expect a long double.
                double v = std::visit(DoubleReader{}, arg().storage());
                const char conv[] = {directive.conversion, '\0'};
                out += cformat(cDirective(directive, conv), v);
                break;
            }
            case 'c':
            case 'C': {
                std::int64_t v = std::visit(Reader{}, arg().storage());
                // 'c' keeps the low 8 bits and 'C' the low 16, and the result is encoded as a code
                // point, not written as a raw byte.
                auto cp = static_cast<char32_t>(directive.conversion == 'c' ? static_cast<unsigned char>(v)
                                                                       : static_cast<char16_t>(v));
                std::string one;
                platform::appendCodePoint(one, cp);
                // Text is padded here and not by snprintf, whose "%5s" counts bytes: a three-byte
                // character would get two spaces instead of four.
                out += pad(std::move(one), directive.width, left);
                break;
            }
            case 's':
            case 'S':
            case '@': {
                const FormatArg& a = arg();
                std::string text = std::visit(DescriptionReader{}, a.storage());
                if (directive.conversion != '@' && isNil(a)) text = "(null)";
                // The precision cuts before the width pads, so the padding is measured on what
                // remains.
                if (directive.precision >= 0) text = platform::prefixOfComposedSequences(text, static_cast<NSUInteger>(directive.precision));
                out += pad(std::move(text), directive.width, left);
                break;
            }
            case 'p': {
                const FormatArg& a = arg();
                std::uint64_t address = 0;
                // An object prints its address and anything else its integer reading. Flags other
                // than '-' and the precision have no effect, and nil prints "0x0".
                if (auto o = std::get_if<std::shared_ptr<NSObject>>(&a.storage()))
                    address = reinterpret_cast<std::uintptr_t>(o->get());
                else
                    address = static_cast<std::uint64_t>(std::visit(Reader{}, a.storage()));
                out += pad(cformat("0x%llx", static_cast<unsigned long long>(address)), directive.width, left);
                break;
            }
            case 'n':
                // Prints nothing but still takes its argument, so the directives after it stay in
                // step.
                arg();  // never writes through an argument
                break;
            // The unknown letter takes no argument, so "%y %d" with 1 gives "%y 1". If the
            // conversion byte starts a multi-byte character, the main loop copies the rest next
            // and the character stays whole.
            default:
                // Not a conversion: keep the text as written.
                out.append(format.substr(specStart, i - specStart));
                break;
        }
    }
    // Format and arguments were joined as raw bytes, so the repair of malformed UTF-8 runs once
    // over the complete result.
    return platform::sanitizedUTF8(out);
}
