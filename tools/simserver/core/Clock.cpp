#include "tools/simserver/core/Clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace simserver {

namespace {

std::tm chinaTime(double seconds) {
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds)) + 8 * 3600;
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts;
}

}  // namespace

double Clock::now() const {
    using namespace std::chrono;
    const double real = duration<double>(system_clock::now().time_since_epoch()).count();
    return real + offset_.load();
}

std::string Clock::compactTime(double seconds) {
    const std::tm p = chinaTime(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday, p.tm_hour,
                  p.tm_min, p.tm_sec);
    return text;
}

std::string Clock::displayTime(double seconds) {
    const std::tm p = chinaTime(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday,
                  p.tm_hour, p.tm_min, p.tm_sec);
    return text;
}

}  // namespace simserver
