/*
 * Sets a request descriptor's address and builds address text; generateGetURLWithOriginalURL joins
 * keys and values as they are, so a value containing & or = has to pass through URLEncodedString
 * first.
 */
#include "core/store/DataControlRender.h"

#include "platform/foundation/text/PercentEncoding.h"

std::shared_ptr<DataControlRender> DataControlRender::initWithName(std::string requestName) {
    requestName_ = std::move(requestName);
    return self<DataControlRender>();
}

std::string DataControlRender::generateGetURLWithOriginalURL(const std::string& url, const ValueDictionary& params) {
    std::string result = url;
    const char* separator = "?";
    for (const auto& [key, value] : params) {
        result += separator;
        result += key;
        result += "=";
        // A value without a string form contributes its description.
        result += value.stringValue().value_or(value.description());
        separator = "&";
    }
    return result;
}

std::string DataControlRender::URLEncodedString(const std::string& text) {
    static const std::string escapedToo = "\xEF\xBF\xBC=,!$&'()*+;@?\n\"<>#\t :/";
    // A conversion that yields nothing comes back as empty text.
    return CFURLCreateStringByAddingPercentEscapes(text, "", escapedToo).value_or(std::string());
}
