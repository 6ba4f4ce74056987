// Arbitrary text as a web page's script: text that starts with "<" is a page whose own scripts
// run (then "load"), anything else is evaluated in a small page of links and pictures, as the
// app evaluates its texts; then every element is clicked, the timers are given a moment of the
// virtual clock (long enough for a page that spends its budgets to be held back), and the tree is
// written back as markup. All within the page's bounds (heap cap, tree budget, time budget and
// share of the main thread). Besides crashes and sanitizer reports it stops on a heap over its
// cap and a tree over its budget.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/logging/Log.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/services/web/ScriptContext.h"
#include "platform/services/web/WebDOM.h"
#include "platform/services/web/WebPageScript.h"

namespace {

constexpr std::size_t kFuzzScriptMaximumInput = 256 * 1024;

constexpr const char* kFuzzPage = R"(<!DOCTYPE html><html><head><title>发现</title><base href="/app/"></head><body>
<img src="/images/banner.png"><div id="card" class="card big" style="color: red; display: block">
<p>第一段 <a id="first" href="detail?id=1" onclick="return false">详情</a></p>
<a href="http://n/eyJ0Ijoi5ou86L2mIn0=">分享</a><a href="kelorusomi://menu?hide=0">菜单</a></div>
<script>var page = 'loaded'; function appGetImg() { return 'aGVsbG8='; }</script></body></html>)";

class FuzzHost : public platform::WebPageScriptHost {
public:
    std::size_t navigations = 0;
    void pageScriptNavigates(const std::string& address, bool) override { navigations += !address.empty(); }
    void pageScriptReloads() override { ++navigations; }
    void pageScriptChanged() override {}
    std::string pageScriptUserAgent() override { return "KeloFuzz/1"; }
};

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::log::setLevel(platform::log::Level::Error);
    platform::VirtualClock::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kFuzzScriptMaximumInput) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    FuzzHost host;
    const bool isPage = !text.empty() && text.front() == '<';
    platform::WebPageScript page(isPage ? std::string_view(text) : std::string_view(kFuzzPage), "http://m.kelo.example/app/jifen?x=1", host);
    page.run();
    if (!isPage) (void)page.evaluate(text);
    // By id: a click may change the tree under the list.
    std::vector<std::uint32_t> nodes;
    for (const auto* node : page.dom().elementsByTagName(nullptr, "*")) nodes.push_back(node->id);
    for (const std::uint32_t node : nodes) (void)page.click(node);
    platform::VirtualClock::advance(0.05);
    check(page.context().memoryInUse() <= platform::kScriptPageMemory);
    check(page.dom().bytes() <= page.dom().byteLimit());
    (void)page.evaluate("document.title + location.href + document.getElementsByTagName('a').length");
    (void)page.html();
    return 0;
}
