// What an operator's page costs the web view: a 50 KB mobile page (a header, 70-odd cards each
// with a floated picture, a heading, a Chinese paragraph, a list of rules, a two-column table
// and a button) at 375 points wide, drawn at scale 2.
//
// Parse: the markup to a styled document (once per load; nesting cut and bounds included).
// LayoutAndDraw: the page laid out at the view's width and its first screen drawn, what a new
// width or the first frame costs; the target is 16 ms. ScrollFrame: the screen's part of the
// page drawn at a new offset, what each frame of scrolling costs the document; WebViewScroll:
// the same through the web view (its content offset moved, the tree committed and the whole
// screen rendered); the target of both is 8 ms. Each runs ten times and reports the median
// (and mean, spread) of the milliseconds per iteration.
//
// Scripts: the same page with a script of about 20 KB (it reads every link's parts, the cards'
// headings and the pictures, and changes one text), loaded through the web view against the
// page without it, each iteration loading both: the target is a load with scripts within 1.5
// times the load without (counter "ratio"). ScriptEntry: one evaluation of "document.title" in
// the loaded page, what each of the app's questions costs; the target is 50 microseconds.
//
// Hostile pages, once each. TreeFlood: a page that sets attribute after attribute of new names to
// a mebibyte of text, from its script and from a 0 ms interval for 2 s of its clock; "above_MiB"
// is how far the resident peak rose above the plain page's; the target is under 128 MiB.
// Backtracking: one evaluation of /^(a+)+$/ over forty "a" and a "!" in a loaded page; the
// target is within the entry's budget (200 ms) plus 100 ms.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ResidentMemory.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/VirtualClock.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/host/Renderer.h"
#include "platform/services/web/UIWebView.h"
#include "platform/services/web/WebDocument.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"

namespace {

std::string operatorPage() {
    const std::string words = "拼车上下班顺路出行乘客车主订单积分优惠活动城市安全保障服务协议用户行程时间地点费用支付评价认证司机";
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < words.size(); i += 3) chars.push_back(words.substr(i, 3));
    unsigned seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    std::string html = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>积分商城</title><style>
body { margin: 0; background: #f5f5f5; color: #333; font-size: 15px; line-height: 1.5; }
.header { background: #ff8b0f; color: #fff; padding: 14px 16px; font-size: 18px; font-weight: bold; }
.card { background: #fff; margin: 10px 12px; padding: 12px 14px; border-radius: 8px; border: 1px solid #eee; }
.card h3 { margin: 0 0 6px; font-size: 16px; }
.card p { margin: 4px 0; color: #666; }
.btn { display: block; background: #ff8b0f; color: #fff; text-align: center; padding: 10px; border-radius: 20px;
       text-decoration: none; margin-top: 8px; }
.thumb { float: left; width: 64px; height: 64px; margin-right: 10px; border-radius: 6px; }
ul.rules { padding-left: 20px; } ul.rules li { margin: 4px 0; }
table { width: 100%; border-collapse: collapse; } td { border-bottom: 1px solid #eee; padding: 6px; }
</style></head><body><div class="header">我的积分</div>)";
    for (int card = 1; html.size() < 50 * 1024; ++card) {
        std::string paragraph;
        const int length = 40 + static_cast<int>(next() % 80);
        for (int i = 0; i < length; ++i) paragraph += chars[next() % chars.size()];
        const std::string n = std::to_string(card);
        html += "<div class=\"card\"><img class=\"thumb\" src=\"/img/t" + std::to_string(card % 5) + ".png\"><h3>活动" + n +
                "：" + paragraph.substr(0, 24) + "</h3><p>" + paragraph + "，欢迎参加。</p><ul class=\"rules\"><li>规则一：" +
                paragraph.substr(0, 60) + "</li><li>规则二：" + paragraph.substr(60, 60) +
                "</li></ul><table><tr><td>积分</td><td>" + std::to_string(card * 10) +
                "</td></tr><tr><td>期限</td><td>2026-12-31</td></tr></table><a class=\"btn\" href=\"/detail?id=" + n +
                "\">立即参加</a></div>";
    }
    return html + "</body></html>";
}

// About 20 KB of script: reads of the page (links and their URL parts, headings by selector,
// picture addresses), work on a table of rules the page carries, and one text changed.
std::string operatorScript() {
    std::string script = R"(
(function () {
  var links = document.getElementsByTagName('a'), hosts = {}, paths = [];
  for (var i = 0; i < links.length; i++) {
    var link = links[i];
    hosts[link.hostname] = (hosts[link.hostname] || 0) + 1;
    paths.push(link.pathname + link.search);
  }
  var headings = document.querySelectorAll('div.card h3'), titles = [];
  for (var h = 0; h < headings.length; h++) titles.push(headings[h].textContent.substring(0, 8));
  var pictures = document.getElementsByTagName('img'), used = {};
  for (var p = 0; p < pictures.length; p++) used[pictures[p].src] = true;
  var rules = [
)";
    int n = 0;
    while (script.size() < 19 * 1024) {
        const std::string id = std::to_string(++n);
        script += "    {id: " + id + ", points: " + std::to_string(n * 10) + ", text: '第" + id +
                  "条：完成一次拼车行程得积分，邀请好友注册得积分，评价一次行程得积分。', limit: " + std::to_string(n % 7 + 1) + "},\n";
    }
    script += R"(    {id: 0, points: 0, text: '', limit: 0}
  ];
  var total = 0, longest = '';
  for (var r = 0; r < rules.length; r++) {
    total += rules[r].points * rules[r].limit;
    if (rules[r].text.length > longest.length) longest = rules[r].text;
  }
  document.querySelector('.header').textContent = '我的积分 ' + total + ' · ' + titles.length + ' 项活动 · ' + paths.length + ' 个链接';
})();
)";
    return script;
}

class BenchResources : public platform::WebResources {
public:
    std::shared_ptr<CGImage> picture =
        std::make_shared<CGImage>(128, 128, platform::PixelWords(128 * 128, 0xFFE08040u), true);
    std::shared_ptr<CGImage> webImage(const std::string&) override { return picture; }
    std::optional<std::string> webStylesheet(const std::string&) override { return std::string(); }
};

struct Fixture {
    std::string html = operatorPage();
    std::string scripted = [this] {
        std::string page = html;
        page.insert(page.rfind("</body>"), "<script>" + operatorScript() + "</script>");
        return page;
    }();
    BenchResources resources;
    platform::WebViewport viewport;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    Fixture() {
        kelo::bench::useAppResources();
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 750, 1334);
        cr = cairo_create(surface);
        cairo_scale(cr, 2, 2);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void Parse(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        platform::WebDocument doc(f.html, "http://m.kelo.example/app/jifen", f.resources, f.viewport);
        benchmark::DoNotOptimize(doc.size());
    }
    state.counters["PageKB"] = f.html.size() / 1024.0;
}
BENCHMARK(Parse)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void LayoutAndDraw(benchmark::State& state) {
    auto& f = fixture();
    platform::WebDocument doc(f.html, "http://m.kelo.example/app/jifen", f.resources, f.viewport);
    for (auto _ : state) {
        doc.layout(f.viewport);
        doc.draw(f.cr, CGRectMake(0, 0, 375, 667));
    }
    state.counters["PageHeight"] = doc.size().height;
}
BENCHMARK(LayoutAndDraw)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void ScrollFrame(benchmark::State& state) {
    auto& f = fixture();
    platform::WebDocument doc(f.html, "http://m.kelo.example/app/jifen", f.resources, f.viewport);
    const CGFloat end = doc.size().height - 667;
    CGFloat y = 0;
    for (auto _ : state) {
        doc.draw(f.cr, CGRectMake(0, y, 375, 667));
        y += 37.5;
        if (y > end) y = 0;
    }
}
BENCHMARK(ScrollFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void WebViewScroll(benchmark::State& state) {
    auto& f = fixture();
    platform::VirtualClock::install();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto window = alloc<UIWindow>();
    window->initWithFrame(screen);
    auto web = alloc<UIWebView>();
    web->initWithFrame(screen);
    window->addSubview(web);
    window->makeKeyAndVisible();
    web->loadHTMLStringBaseURL(f.html, NSURL::URLWithString("http://m.kelo.example/app/jifen"));
    platform::VirtualClock::runUntilIdle();
    platform::commitViewTree();
    auto context = platform::makeImageContext(screen.size, true, 2);
    const CGFloat end = web->scrollView()->contentSize().height - screen.size.height;
    CGFloat y = 0;
    for (auto _ : state) {
        web->scrollView()->setContentOffset(CGPointMake(0, y));
        platform::commitViewTree();
        platform::Renderer::renderScreen(context);
        y += 37.5;
        if (y > end) y = 0;
    }
    state.counters["ContentHeight"] = web->scrollView()->contentSize().height;
    window->setHidden(true);
    platform::VirtualClock::uninstall();
}
BENCHMARK(WebViewScroll)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// A web view in a window, as the app shows a page, on the virtual clock.
struct BenchWebView {
    std::shared_ptr<UIWindow> window = alloc<UIWindow>();
    std::shared_ptr<UIWebView> web = alloc<UIWebView>();
    BenchWebView() {
        platform::VirtualClock::install();
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window->initWithFrame(screen);
        web->initWithFrame(screen);
        window->addSubview(web);
        window->makeKeyAndVisible();
    }
    ~BenchWebView() {
        window->setHidden(true);
        platform::VirtualClock::uninstall();
    }
    void load(const std::string& html) {
        web->loadHTMLStringBaseURL(html, NSURL::URLWithString("http://m.kelo.example/app/jifen"));
        platform::VirtualClock::runUntilIdle();
    }
};

void LoadWithScripts(benchmark::State& state) {
    auto& f = fixture();
    BenchWebView view;
    double plain = 0, scripted = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        view.load(f.html);
        auto middle = std::chrono::steady_clock::now();
        view.load(f.scripted);
        auto end = std::chrono::steady_clock::now();
        plain += std::chrono::duration<double, std::milli>(middle - start).count();
        scripted += std::chrono::duration<double, std::milli>(end - middle).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["without_ms"] = plain / n;
    state.counters["with_ms"] = scripted / n;
    state.counters["ratio"] = scripted / plain;
    state.counters["ScriptKB"] = operatorScript().size() / 1024.0;
    if (view.web->stringByEvaluatingJavaScriptFromString("document.querySelector('.header').textContent").rfind("我的积分 ", 0) != 0) {
        state.SkipWithError("the page's script did not run");
    }
}
BENCHMARK(LoadWithScripts)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void ScriptEntry(benchmark::State& state) {
    auto& f = fixture();
    BenchWebView view;
    view.load(f.scripted);
    for (auto _ : state) benchmark::DoNotOptimize(view.web->stringByEvaluatingJavaScriptFromString("document.title"));
    if (view.web->stringByEvaluatingJavaScriptFromString("document.title") != "积分商城") state.SkipWithError("no title");
}
BENCHMARK(ScriptEntry)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

using kelo::bench::resetPeakResidentSet;
using kelo::bench::statusKilobytes;

void TreeFlood(benchmark::State& state) {
    auto& f = fixture();
    const std::string flood = R"(<html><body><p id="p">原文</p><script>
        var big = 'x', n = 0;
        while (big.length < (1 << 20)) big += big;
        function flood() { try { for (;;) document.getElementById('p').setAttribute('a' + n++, big); } catch (e) {} }
        flood();
        setInterval(flood, 0);
        </script></body></html>)";
    for (auto _ : state) {
        BenchWebView view;
        resetPeakResidentSet();
        view.load(f.html);
        platform::VirtualClock::advance(2);
        const double plain = statusKilobytes("VmHWM");
        view.load(flood);
        platform::VirtualClock::advance(2);
        state.counters["above_MiB"] = (statusKilobytes("VmHWM") - plain) / 1024;
        state.counters["attributes"] = std::stod(view.web->stringByEvaluatingJavaScriptFromString("n"));
    }
}
BENCHMARK(TreeFlood)->Unit(benchmark::kMillisecond)->Iterations(1);

void Backtracking(benchmark::State& state) {
    BenchWebView view;
    view.load("<html><body><p>回溯</p></body></html>");
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.web->stringByEvaluatingJavaScriptFromString("/^(a+)+$/.test(new Array(41).join('a') + '!')"));
    }
    if (view.web->stringByEvaluatingJavaScriptFromString("'on'") != "on") state.SkipWithError("the page stopped answering");
}
BENCHMARK(Backtracking)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
