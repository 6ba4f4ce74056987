/*
 * Plays the phone client's half of the protocol, so that tests can send requests signed as the app
 * signs them and compare the answers. A call such as post() has sign() build the parameter list
 * and the encrypted header, formBody() turn the list into text, and send() carry both to a server
 * on the local machine. upload() shares sign() but writes a multipart body, and postDataControl()
 * does its own signing over older common parameters. What the requests share is the key set and
 * the public token, deviceToken and idfa fields, which are read anew at each signing. A missing
 * reply comes back as a null JSON value and an unparsable one as a discarded value, so neither
 * throws here.
 */
#include "tools/simserver/tests/OperatorClient.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/storage/NSPropertyListSerialization.h"
#include "platform/foundation/text/Base64.h"
#include "platform/foundation/values/Value.h"

namespace simtest {

namespace {

using Json = nlohmann::json;

// sign() drops these names from the caller's parameters and appends its own values after signing,
// so they stay out of the signature there. postDataControl() doesn't use the list and signs such
// parameters.
const char* const kReserved[] = {"actid", "version", "token", "ts", "vkey", "mobiletype"};

// The library gives up on a reply (or on sending a body) after 5 s: a loaded machine can take
// longer over a large upload. The tests wait for the reply they check, up to a minute.
constexpr time_t kReplyWaitSeconds = 60;

// Must be called on each new client before its request. The connect timeout keeps the library's
// default, so a server that isn't there isn't waited for any longer than usual.
void waitForReplies(httplib::Client& client) {
    client.set_read_timeout(kReplyWaitSeconds, 0);
    client.set_write_timeout(kReplyWaitSeconds, 0);
}

// The cast to unsigned char matters: toupper() is undefined for a negative char, which a byte
// above 0x7f can be.
std::string upperText(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// UTF-8 -> code points -> UTF-16 units.
std::u16string utf16(const std::string& text) {
    // The lead byte gives the length of the sequence and its first bits. For 李 (E6 9D 8E) the
    // start is 6, and two rounds of shifting in six bits give 0x19D and then 0x674E.
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xf0) {
            cp = c & 0x07;
            n = 4;
        } else if (c >= 0xe0) {
            cp = c & 0x0f;
            n = 3;
        } else if (c >= 0xc0) {
            cp = c & 0x1f;
            n = 2;
        }
        // The test against text.size() keeps a sequence cut off at the end of the text from
        // reading past it.
        for (std::size_t k = 1; k < n && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        i += n;
        if (cp >= 0x10000) {
            // What is left after the subtraction fits in 20 bits, ten for each half of the pair:
            // U+1F600 leaves 0xF600, which gives D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xd800 + (cp >> 10));
            out += static_cast<char16_t>(0xdc00 + (cp & 0x3ff));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        // A high unit takes the next one with it, and ++i keeps that one from being written again.
        // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = U+1F600. A high unit at the very end has no
        // partner and takes the three-byte form below.
        if (cp >= 0xd800 && cp < 0xdc00 && i + 1 < units.size()) cp = 0x10000 + ((cp - 0xd800) << 10) + (units[++i] - 0xdc00);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    return out;
}

// Form-value escaping: letters, digits and "-_.~[]" stay; every other byte is %XX.
std::string escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned so that c >> 4 stays within the sixteen hex digits. A space
    // becomes %20, and 李 becomes %E6%9D%8E.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '[' || c == ']') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Gives an empty string when string() returns null, so an absent setting does not stop the load.
std::string infoText(const Value& info, const char* key) {
    const std::string* text = info[key].string();
    return text ? *text : std::string();
}

}  // namespace

ClientKeys ClientKeys::fromResources() {
    // Without the environment variable the folder is relative, so the tests then depend on the
    // working directory. A file that can't be read counts as an empty dictionary and raises no
    // error here.
    const char* folder = std::getenv("KELO_RESOURCES");
    auto dict = dictionaryWithContentsOfFile(std::string(folder ? folder : "resources") + "/Info.plist");
    const Value info(dict.value_or(ValueDictionary{}));
    // The values fill ClientKeys by position. All the fields are strings, so a changed order would
    // still compile and put keys in the wrong places.
    return {infoText(info, "KeloApiActId"),         infoText(info, "KeloClientInfoKey"),   infoText(info, "KeloKeyDerivationSalt"),
            infoText(info, "KeloFallbackSignature"), infoText(info, "KeloAccountCipherKey"), infoText(info, "KeloWebSignSalt"),
            infoText(info, "KeloHotPatchPassword"),  infoText(info, "KeloHotPatchPublicKey"),
            infoText(info, "CFBundleShortVersionString")};
}

OperatorClient::OperatorClient(int apiPort, ClientKeys keys) : port_(apiPort), keys_(std::move(keys)) {}

std::string OperatorClient::timeStamp(int secondsAgo) {
    // The device's time zone is China Standard Time.
    const std::time_t t = std::time(nullptr) + 8 * 3600 - secondsAgo;
    // The offset is already added to t, so formatting it as UTC gives the device's clock whatever
    // the host's time zone: 20:30:00 UTC ends in 043000 on the next day. With secondsAgo at 60 it
    // ends in 042900.
    std::tm p{};
    gmtime_r(&t, &p);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &p);
    return text;
}

std::string OperatorClient::requestKey(const ClientKeys& keys, const std::string& actId, const std::string& ts) {
    // Digests work on bytes, so the case of each text counts: the joined id and time are
    // uppercased before hashing and the digest after it, but the salt is appended as it stands.
    // The ts given here has to be the text sent as "ts".
    const std::string first = upperText(platform::md5Hex(upperText(actId + ts)));
    return upperText(platform::md5Hex(first + keys.salt));
}

// The limit counts UTF-16 units unless the cut would split a surrogate pair; then it counts UTF-8
// bytes. With a limit of 50, 51 Chinese characters keep 50 of them, or 150 bytes, while 49
// followed by an emoji keep only 16, or 48 bytes. The limit must be at least 1, since cut.back()
// needs a unit to read.
std::string OperatorClient::cutForSignature(const std::string& text, std::size_t limit) {
    const std::u16string u = utf16(text);
    if (u.size() <= limit) return text;
    std::u16string cut = u.substr(0, limit);
    const char16_t last = cut.back();
    // The last unit is no first half of a pair, so the plain cut already ends on a whole
    // character.
    if (!(last >= 0xd800 && last < 0xdc00)) return utf8(cut);
    // Whole characters: the run covering the first n units, n stepping down from the limit
    // until the run fits in `limit` bytes of UTF-8 (characters here are code points).
    auto covering = [&](std::size_t n) {
        std::size_t end = n;
        // Takes in the second half when the run would end between the two, so a pair is never
        // split.
        if (end > 0 && u[end - 1] >= 0xd800 && u[end - 1] < 0xdc00) ++end;
        return utf8(u.substr(0, end));
    };
    std::string run = covering(limit);
    // Stops at one character even if that alone is over the limit. For "a" and an emoji with limit
    // 2, the run is first 5 bytes, then just "a".
    for (std::size_t n = limit - 1; limit >= 2 && run.size() > limit && n >= 1; --n) run = covering(n);
    return run;
}

std::string OperatorClient::signature(const std::vector<std::pair<std::string, std::string>>& signedPairs, const std::string& vkey) {
    std::vector<std::u16string> pairs;
    // Sorting whole "key=value" texts lets the equals sign take part in the order: "a1=x" comes
    // before "a=x", because '1' is below '='. The comparison is by UTF-16 units, which ranks a
    // surrogate pair below U+E000 and up, unlike a comparison of UTF-8 bytes.
    for (const auto& [key, value] : signedPairs) pairs.push_back(utf16(key + "=" + value));
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    // The pairs are joined with no separator, and vkey follows directly after the last one.
    for (const auto& p : pairs) text += utf8(p);
    return platform::md5Hex(text + vkey);
}

std::string OperatorClient::encrypt(const std::string& text) const {
    // The same eight bytes serve as the key and as the initialisation vector, so equal texts
    // encrypt alike. The stored key must have at least eight bytes; later ones are ignored.
    const NSData key(keys_.accountKey.data(), 8);
    return platform::base64Encode(*platform::desCbcEncrypt(NSData::fromString(text), key, key));
}

std::pair<Params, std::string> OperatorClient::sign(const Params& params, const std::string& binaryField, const std::string& binary,
                                                    const Tamper& tamper) const {
    Params signedParams;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, value] : params) {
        if (std::find(std::begin(kReserved), std::end(kReserved), key) != std::end(kReserved)) continue;
        signedParams.emplace_back(key, value);
        // Only the signature sees the shortened value; the full one is sent.
        pairs.emplace_back(key, cutForSignature(value, 50));
    }
    // The bytes enter the signature as their description text, uncut. They aren't added to
    // signedParams because upload() writes them as a part of their own.
    if (!binaryField.empty()) pairs.emplace_back(binaryField, NSData(binary.data(), binary.size()).description());
    const std::string ts = timeStamp();
    // A replaced actid also goes into vkey and so into the signature, which leaves the request
    // consistent in itself. A replaced vkey or sig changes only what is sent.
    const std::string actId = tamper.actId.value_or(keys_.actId);
    const std::string vkey = requestKey(keys_, actId, ts);
    const std::string sig = signature(pairs, vkey);
    signedParams.emplace_back("sig", tamper.sig.value_or(sig.empty() ? keys_.fallbackSignature : sig));
    // The token joins the list after the signature is computed, so here it isn't covered by it.
    if (!token.empty()) signedParams.emplace_back("token", token);
    signedParams.emplace_back("actid", actId);
    signedParams.emplace_back("version", keys_.version);
    signedParams.emplace_back("vkey", tamper.vkey.value_or(vkey));
    signedParams.emplace_back("ts", ts);
    signedParams.emplace_back("mobiletype", "1");
    // Dropping comes last, so it can remove any name in the list, the caller's own included,
    // without changing the signature.
    std::erase_if(signedParams, [&](const auto& p) {
        return std::find(tamper.drop.begin(), tamper.drop.end(), p.first) != tamper.drop.end();
    });

    Json info = {{"version", keys_.version}, {"mobiletype", "1"}, {"model", "iPhone7,2"},     {"os", "iPhone OS 9.1"},
                 {"screen", "375x667"},      {"idfa", idfa}, {"longitude", ""},          {"latitude", ""},
                 {"location_time", ""},      {"role", "1"},        {"net", "wifi"},            {"identifier", "com.kelorusomi.kelo"}};
    if (!deviceToken.empty()) info["deviceToken"] = deviceToken;
    const std::string plain = tamper.infoJson.value_or(info.dump());
    const NSData key(keys_.clientInfoKey.data(), 8);
    std::string header = platform::base64Encode(*platform::desCbcEncrypt(NSData::fromString(plain), key, key));
    // An empty replacement makes send() and upload() leave the header out altogether.
    if (tamper.klcinfo) header = *tamper.klcinfo;
    return {signedParams, header};
}

Json OperatorClient::post(const std::string& path, const Params& params, const Tamper& tamper) {
    auto [signedParams, header] = sign(params, {}, {}, tamper);
    return send(path, std::move(signedParams), header);
}

Json OperatorClient::postDataControl(const std::string& path, const Params& params, int secondsEarlier) {
    // The older time and the key made from it are what gets signed. Unlike in sign(), the common
    // parameters and the token are part of the signature here.
    const std::string early = timeStamp(secondsEarlier);
    const std::string earlyKey = requestKey(keys_, keys_.actId, early);
    Params all = {{"actid", keys_.actId}, {"version", keys_.version}, {"vkey", earlyKey}, {"ts", early}, {"mobiletype", "1"}};
    if (!token.empty()) all.emplace_back("token", token);
    for (const auto& p : params) all.push_back(p);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, value] : all) pairs.emplace_back(key, cutForSignature(value, 50));
    const std::string sig = signature(pairs, earlyKey);
    const std::string ts = timeStamp();
    // Runs after signing on purpose: "ts" and "vkey" now belong to the present moment while sig
    // still covers the earlier ones.
    for (auto& [key, value] : all) {
        if (key == "ts") value = ts;
        if (key == "vkey") value = requestKey(keys_, keys_.actId, ts);
    }
    all.emplace_back("sig", sig);
    Tamper none;
    // An empty signing run, used only for its header value.
    return send(path, all, sign({}, {}, {}, none).second);
}

std::string OperatorClient::formBody(Params signedParams) {
    // Orders by key alone. Two entries with the same key have no fixed order, as std::sort isn't
    // stable.
    std::sort(signedParams.begin(), signedParams.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string body;
    // Only values are escaped, so keys must already be fit for a form: b = "x y" and a = "1" give
    // "a=1&b=x%20y".
    for (const auto& [key, value] : signedParams) body += (body.empty() ? "" : "&") + key + "=" + escape(value);
    return body;
}

std::pair<std::string, std::string> OperatorClient::form(const Params& params) const {
    auto [signedParams, header] = sign(params, {}, {}, Tamper{});
    return {formBody(std::move(signedParams)), header};
}

Json OperatorClient::send(const std::string& path, Params signedParams, const std::string& header) {
    const std::string body = formBody(std::move(signedParams));
    httplib::Client client("127.0.0.1", port_);
    waitForReplies(client);
    httplib::Headers headers;
    if (!header.empty()) headers.emplace("klcinfo", header);
    auto res = client.Post(path, headers, body, "application/x-www-form-urlencoded");
    if (!res) return Json();
    // With exceptions turned off, a body that isn't JSON gives a discarded value, which differs
    // from the null returned when no reply came.
    return Json::parse(res->body, nullptr, false);
}

Json OperatorClient::upload(const std::string& path, const Params& params, const Upload& file, const Tamper& tamper) {
    // The file is signed under the same field name that its part carries below.
    auto [signedParams, header] = sign(params, file.field, file.bytes, tamper);
    const std::string boundary = "jjuhunksz8666jgalsaymlk28gqxxfv116e56gqpdevaufr4oh";
    std::string body = "--" + boundary + "\r\n";
    // Every field ends by writing the boundary that opens the next part, so after the loop the
    // file's headers can follow at once. Values go in raw, since multipart bodies aren't
    // percent-escaped.
    for (const auto& [key, value] : signedParams) {
        body += "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" + value + "\r\n--" + boundary + "\r\n";
    }
    body += "Content-Disposition: form-data; name=\"" + file.field + "\";filename=\"" + (file.amr ? "a.amr" : "a.jpg") + "\"\r\n";
    body += std::string("Content-Type:\"") + (file.amr ? "audio/amr" : "image/jpeg") + "\"\r\n\r\n";
    body += file.bytes;
    // The two hyphens after the boundary mark the end of the whole body.
    body += "\r\n--" + boundary + "--\r\n";
    httplib::Client client("127.0.0.1", port_);
    waitForReplies(client);
    httplib::Headers headers;
    if (!header.empty()) headers.emplace("klcinfo", header);
    auto res = client.Post(path, headers, body, "multipart/form-data; boundary=" + boundary);
    if (!res) return Json();
    return Json::parse(res->body, nullptr, false);
}

Json getJson(int port, const std::string& pathAndQuery, int* status) {
    httplib::Client client("127.0.0.1", port);
    waitForReplies(client);
    auto res = client.Get(pathAndQuery);
    // Zero stands for no reply at all, which a test can tell from any HTTP status.
    if (status) *status = res ? res->status : 0;
    return res ? Json::parse(res->body, nullptr, false) : Json();
}

// Sends the body as plain JSON without signature or client header, which is how the tests reach
// the control and provider paths.
Json postJson(int port, const std::string& path, const Json& body, int* status) {
    httplib::Client client("127.0.0.1", port);
    waitForReplies(client);
    auto res = client.Post(path, body.dump(), "application/json");
    if (status) *status = res ? res->status : 0;
    return res ? Json::parse(res->body, nullptr, false) : Json();
}

std::string getText(int port, const std::string& pathAndQuery, int* status) {
    httplib::Client client("127.0.0.1", port);
    waitForReplies(client);
    auto res = client.Get(pathAndQuery);
    if (status) *status = res ? res->status : 0;
    // The body is returned for error statuses too, and an empty text can also mean that no reply
    // came, so callers need the status to tell these apart.
    return res ? res->body : std::string();
}

}  // namespace simtest
