#pragma once
// The test side's client of the operator, written from the client's documented behaviour and
// apart from the server's checks: the reserved parameters, "vkey", "sig" (long texts cut as the
// client cuts them), the DES "klcinfo" header, DES phone numbers and passwords, form and
// multipart bodies. Knobs let a test break any one of them.

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace simtest {

// Keys the client holds, read from resources/Info.plist.
struct ClientKeys {
    std::string actId;
    std::string clientInfoKey;
    std::string salt;
    std::string fallbackSignature;
    std::string accountKey;
    std::string webSignSalt;
    std::string hotPatchPassword;
    std::string hotPatchPublicKey;
    std::string version;

    static ClientKeys fromResources();
};

using Params = std::vector<std::pair<std::string, std::string>>;

struct Upload {
    std::string field = "data";
    std::string bytes;
    bool amr = false;  // else a JPEG
};

// How a request is broken on purpose.
struct Tamper {
    std::optional<std::string> sig;       // sent instead of the computed signature
    std::vector<std::string> drop;        // reserved parameters left out
    std::optional<std::string> vkey;      // sent instead of the computed key
    std::optional<std::string> actId;     // used instead of the client's actid
    std::optional<std::string> klcinfo;   // header sent instead ("" leaves it out)
    std::optional<std::string> infoJson;  // plain client information to encrypt instead
};

class OperatorClient {
public:
    OperatorClient(int apiPort, ClientKeys keys);

    // The session token sent with every request while set.
    std::string token;
    // The push device token in the client information, when set.
    std::string deviceToken;
    // The advertising id in the client information: the device across accounts.
    std::string idfa = "0000-TEST";

    nlohmann::json post(const std::string& path, const Params& params, const Tamper& tamper = {});
    nlohmann::json upload(const std::string& path, const Params& params, const Upload& file, const Tamper& tamper = {});
    // As the client's data-control layer sends: the common parameters of a moment
    // `secondsEarlier` ago are in the parameters when they are signed, then set anew.
    nlohmann::json postDataControl(const std::string& path, const Params& params, int secondsEarlier);

    // The form body and "klcinfo" header post() would send, for a test writing its own request.
    std::pair<std::string, std::string> form(const Params& params) const;

    std::string encrypt(const std::string& text) const;  // DES + Base64 under the account key
    const ClientKeys& keys() const { return keys_; }
    int port() const { return port_; }

    // The pieces, for tests of the signature itself.
    static std::string requestKey(const ClientKeys& keys, const std::string& actId, const std::string& ts);
    static std::string signature(const std::vector<std::pair<std::string, std::string>>& signedPairs, const std::string& vkey);
    static std::string cutForSignature(const std::string& text, std::size_t limit);
    static std::string timeStamp(int secondsAgo = 0);

private:
    static std::string formBody(Params signedParams);
    nlohmann::json send(const std::string& path, Params signedParams, const std::string& header);
    // The signed parameters and the header value, as the client builds them.
    std::pair<Params, std::string> sign(const Params& params, const std::string& binaryField, const std::string& binary,
                                        const Tamper& tamper) const;

    int port_;
    ClientKeys keys_;
};

// Plain HTTP helpers.
nlohmann::json getJson(int port, const std::string& pathAndQuery, int* status = nullptr);
nlohmann::json postJson(int port, const std::string& path, const nlohmann::json& body, int* status = nullptr);
std::string getText(int port, const std::string& pathAndQuery, int* status = nullptr);

}  // namespace simtest
