// What the kit's two rich labels cost next to a plain label given the same attributed text:
//   a chat notice row (attributed label): a 60-character text with a custom link over a name
//   and a phone number the detector finds, set, measured and drawn at scale 2, over 20 reused
//   labels, against the same steps on plain labels (target: at most twice the plain cost);
//   a feed post (selectable label): a 300-character text with two web addresses, set, measured,
//   drawn and asked for the range under a point, against set, measure and draw on a plain label
//   (target: at most twice); the posts are 200 different texts, as a feed scrolls.
// Compare the rows of each pair: their ratio is the measure.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/text/NQSelectableLabel.h"
#include "ui/text/QVAttributedLabel.h"

namespace {

constexpr int kReusedLabels = 20;

void richLabelsUseBundleFonts() {
    kelo::bench::useAppResources();
}

// 60 characters: a name (the custom link), a phone number, the rest plain.
const std::string& noticeText() {
    static const std::string text = "小王师傅已接单，车牌京A12345，联系电话 13800138000，请提前到上车点等候。如有变化请及时联系。";
    return text;
}

NSAttributedStringRef noticeAttributed() {
    static const NSAttributedStringRef text = [] {
        ValueDictionary a;
        a.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(13)));
        return NSAttributedString::attributedStringWithString(noticeText(), a);
    }();
    return text;
}

// 300 characters with two web addresses; a feed of 200 posts, each its own text, so that no
// layout is answered from the text layout cache.
constexpr int kFeedPosts = 200;

const std::vector<NSAttributedStringRef>& feedPosts() {
    static const std::vector<NSAttributedStringRef> posts = [] {
        std::vector<NSAttributedStringRef> out;
        const std::string piece = "周末约伴去郊外爬山，早上七点从望京出发，";
        ValueDictionary a;
        a.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)));
        for (int i = 0; i < kFeedPosts; ++i) {
            std::string body = "第" + std::to_string(i) + "帖：";
            while (body.size() < 600) body += piece;
            body += "路线见 http://kelo.cn/route/" + std::to_string(i) + " ，报名表 https://m.kelo.cn/form?id=9 ，";
            while (body.size() < 900) body += piece;
            out.push_back(NSAttributedString::attributedStringWithString(body, a));
        }
        return out;
    }();
    return posts;
}

// The label's drawing into a bitmap context at the screen's scale (taking the picture out of
// the context is the same for both and is left out).
void drawLabelAtScale2(UILabel& label) {
    UIGraphicsBeginImageContextWithOptions(label.bounds().size, false, 2);
    label.drawRect(label.bounds());
    UIGraphicsEndImageContext();
}

template <class Label>
std::vector<std::shared_ptr<Label>> labels(const CGRect& frame, int count) {
    std::vector<std::shared_ptr<Label>> out;
    for (int i = 0; i < count; ++i) {
        auto label = alloc<Label>();
        label->initWithFrame(frame);
        label->setNumberOfLines(0);
        out.push_back(label);
    }
    return out;
}

void NoticeRowAttributedLabel(benchmark::State& state) {
    richLabelsUseBundleFonts();
    auto pool = labels<QVAttributedLabel>(CGRectMake(0, 0, 300, 60), kReusedLabels);
    auto name = NSURL::URLWithString("kelorusomi://user?cid=1");
    std::size_t next = 0;
    for (auto _ : state) {
        auto& label = *pool[next++ % pool.size()];
        label.setAttributedText(noticeAttributed());
        label.addCustomLinkInRange(name, NSMakeRange(0, 4));
        benchmark::DoNotOptimize(label.sizeThatFits(CGSizeMake(300, 0)));
        drawLabelAtScale2(label);
    }
}
BENCHMARK(NoticeRowAttributedLabel)->Unit(benchmark::kMicrosecond);

void NoticeRowPlainLabel(benchmark::State& state) {
    richLabelsUseBundleFonts();
    auto pool = labels<UILabel>(CGRectMake(0, 0, 300, 60), kReusedLabels);
    std::size_t next = 0;
    for (auto _ : state) {
        auto& label = *pool[next++ % pool.size()];
        label.setAttributedText(noticeAttributed());
        benchmark::DoNotOptimize(label.sizeThatFits(CGSizeMake(300, 0)));
        drawLabelAtScale2(label);
    }
}
BENCHMARK(NoticeRowPlainLabel)->Unit(benchmark::kMicrosecond);

void FeedPostSelectableLabel(benchmark::State& state) {
    richLabelsUseBundleFonts();
    auto label = labels<NQSelectableLabel>(CGRectMake(0, 0, 345, 300), 1).front();
    std::size_t next = 0;
    for (auto _ : state) {
        label->setSelectableRanges({});  // as a reused cell starts: the label keeps ranges of earlier texts
        label->setAttributedText(feedPosts()[next++ % feedPosts().size()]);
        benchmark::DoNotOptimize(label->sizeThatFits(CGSizeMake(345, 0)));
        drawLabelAtScale2(*label);
        benchmark::DoNotOptimize(label->rangeValueAtLocation(CGPointMake(100, 120)));
    }
}
BENCHMARK(FeedPostSelectableLabel)->Unit(benchmark::kMicrosecond);

void FeedPostPlainLabel(benchmark::State& state) {
    richLabelsUseBundleFonts();
    auto label = labels<UILabel>(CGRectMake(0, 0, 345, 300), 1).front();
    std::size_t next = 0;
    for (auto _ : state) {
        label->setAttributedText(feedPosts()[next++ % feedPosts().size()]);
        benchmark::DoNotOptimize(label->sizeThatFits(CGSizeMake(345, 0)));
        drawLabelAtScale2(*label);
    }
}
BENCHMARK(FeedPostPlainLabel)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
