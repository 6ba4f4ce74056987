#pragma once
// The image facility's downloads against a local peer, for measuring what pictures in flight
// hold and how soon they land (image_bench.cpp): the bodies, the peer, and one case run in
// the process that calls it.

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ResidentMemory.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/base/ProcessMemory.h"
#include "platform/foundation/runloop/NSRunLoop.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/PicturesInFlight.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/controls/UIImageView.h"
#include "tests/support/LargeImages.h"

namespace kelo::bench::pictures {

// A width x height photo-like JPEG: smooth gradients with some texture.
inline NSData makeJpeg(int width, int height) {
    platform::PixelWords px;
    px.reserve(static_cast<std::size_t>(width) * height);
    std::uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            std::uint32_t noise = (seed >> 24) & 15;
            px.push_back(platform::pixels::pack(255, (x / 4 + noise) & 255, (y / 4) & 255, ((x + y) / 8) & 255));
        }
    }
    auto image = UIImage::imageWithCGImage(std::make_shared<CGImage>(width, height, std::move(px), true));
    return *UIImageJPEGRepresentation(image, 0.8);
}

inline constexpr std::size_t kMiB = 1024 * 1024;

// The bodies every case's peer holds (made in every case, so that each holds the same).
struct PictureBodies {
    std::string ordinary = makeJpeg(1000, 750).string();
    std::string raw = kelotest::noisePNG(2300, 2300).string();
    std::string fat = [] {
        // A 16 x 16 header, then 15 MiB of data in its IDAT.
        std::string png = kelotest::plainPNG(16, 16, 90, 140, 200).string();
        std::string data(15 * kMiB, '\0');
        std::uint32_t state = 5;
        for (char& c : data) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            c = static_cast<char>(state);
        }
        std::string out = png.substr(0, 33);  // signature and header
        kelotest::detail::appendPngChunk(out, "IDAT", data);
        kelotest::detail::appendPngChunk(out, "IEND", "");
        return out;
    }();
    std::string endlessChunk = std::string(64 * 1024, 'x');
    // A passenger's avatar in a row of the hall.
    std::string avatar = makeJpeg(160, 160).string();
};

// What a hostile body near its end is: 16 MiB declared, all but its last 64 KiB sent at once.
inline constexpr std::size_t kNearEndDeclared = 16 * kMiB;
inline constexpr std::size_t kNearEndSent = 16 * kMiB - 64 * 1024;

// Serves the bodies; /feed/ answers after 20-50 ms (the same delay for the same name).
class PicturePeer {
public:
    explicit PicturePeer(const PictureBodies& bodies) {
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        const auto serveFrom = [](const std::string& body, const char* type, httplib::Response& res) {
            res.set_content_provider(body.size(), type, [&body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(body.data() + offset, std::min<std::size_t>(length, 256 * 1024));
            });
        };
        server_.Get(R"(/ordinary/(\d+)\.jpg)", [&, serveFrom](const httplib::Request&, httplib::Response& res) {
            serveFrom(bodies.ordinary, "image/jpeg", res);
        });
        server_.Get(R"(/raw/(\d+)\.png)", [&, serveFrom](const httplib::Request&, httplib::Response& res) {
            serveFrom(bodies.raw, "image/png", res);
        });
        server_.Get(R"(/fat/(\d+)\.png)", [&, serveFrom](const httplib::Request&, httplib::Response& res) {
            serveFrom(bodies.fat, "image/png", res);
        });
        server_.Get(R"(/endless/(\d+)\.png)", [&](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("image/png", [&](std::size_t, httplib::DataSink& sink) {
                return sink.write(bodies.endlessChunk.data(), bodies.endlessChunk.size());
            });
        });
        // Declares the download bound, then sends a byte every 2 s.
        server_.Get(R"(/stalled/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(16 * kMiB, "image/png", [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset > 0) {
                    std::unique_lock lock(mutex_);
                    if (stopped_.wait_for(lock, std::chrono::seconds(2), [this] { return stopping_; })) return false;
                }
                return sink.write("\x89", 1);
            });
        });
        // 16 MiB declared, all but 64 KiB sent, then a byte every 10 s.
        server_.Get(R"(/near-end/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kNearEndDeclared, "image/png", [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                static const std::string piece(256 * 1024, 'n');
                if (offset < kNearEndSent) {
                    const std::size_t length = std::min(piece.size(), kNearEndSent - offset);
                    if (!sink.write(piece.data(), length)) return false;
                    if (offset + length == kNearEndSent) bodyArrived();
                    return true;
                }
                if (pause(std::chrono::seconds(10))) return false;
                return sink.write("n", 1);
            });
        });
        // No length, 8 KiB every 0.1 s without end.
        server_.Get(R"(/trickle/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("image/png", [this](std::size_t offset, httplib::DataSink& sink) {
                static const std::string piece(8 * 1024, 't');
                if (offset == 0) bodyArrived();
                if (offset > 0 && pause(std::chrono::milliseconds(100))) return false;
                return sink.write(piece.data(), piece.size());
            });
        });
        server_.Get(R"(/avatar/(\d+)\.jpg)", [&, serveFrom](const httplib::Request&, httplib::Response& res) {
            serveFrom(bodies.avatar, "image/jpeg", res);
        });
        server_.Get(R"(/feed/(\d+)\.jpg)", [&, serveFrom](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + (n * 7919) % 31));
            serveFrom(bodies.ordinary, "image/jpeg", res);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~PicturePeer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Hostile bodies that have begun (trickle) or sent all but their end (near-end).
    std::size_t bodiesArrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    void bodyArrived() {
        std::lock_guard lock(mutex_);
        ++arrived_;
    }
    // True when the peer stops meanwhile.
    template <class Duration>
    bool pause(Duration duration) {
        std::unique_lock lock(mutex_);
        return stopped_.wait_for(lock, duration, [this] { return stopping_; });
    }

    httplib::Server server_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::size_t arrived_ = 0;
    int port_ = 0;
    std::thread thread_;
};

// Asks for the pictures at once, as cells of 110 x 110 points at scale 2, and runs the main
// loop until every one has landed and nothing is counted in flight.
inline void landPictures(const PicturePeer& peer, const std::vector<std::string>& paths) {
    std::size_t landed = 0;
    platform::DecodeBounds bounds;
    bounds.viewWidth = bounds.viewHeight = 220;
    for (const auto& path : paths) {
        WebImageManager::sharedManager()->downloadImageWithURL(peer.url(path), 0, bounds,
                                                               [&landed](auto&&...) { ++landed; });
    }
    auto loop = NSRunLoop::mainRunLoop();
    while (landed < paths.size() || platform::PicturesInFlight::shared()->inFlight() > 0) {
        loop->runReadyWork();
        loop->waitForWakeUp(0.002);
    }
}

inline std::vector<std::string> numbered(const std::string& folder, int count, const char* extension) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back("/" + folder + "/" + std::to_string(i) + extension);
    return paths;
}

// A screen of the driver's order hall flung on: six rows show their avatars, the hostile ones
// among them (`hostile`: the paths of rows 0, 1, ...) until their bodies have arrived, then the
// rows' image views are reused for the six rows flung into view, each with an ordinary avatar.
// Prints how many of those landed within 25 s and when the last did (ms after the fling).
inline void flingHall(PicturePeer& peer, const std::vector<std::string>& hostile) {
    constexpr int kRows = 6;
    std::vector<std::shared_ptr<UIImageView>> rows;
    for (int i = 0; i < kRows; ++i) {
        auto view = alloc<UIImageView>();
        view->initWithFrame(CGRectMake(0, 0, 55, 55));
        rows.push_back(view);
    }
    auto loop = NSRunLoop::mainRunLoop();
    const auto runFor = [&](const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            loop->runReadyWork();
            loop->waitForWakeUp(0.002);
        }
    };
    int shownFirst = 0;
    for (int i = 0; i < kRows; ++i) {
        const std::string path = i < static_cast<int>(hostile.size()) ? hostile[i] : "/avatar/" + std::to_string(i) + ".jpg";
        UIImageView_WebCache::setImageWithURL(rows[i], peer.url(path), nullptr, 0, [&shownFirst](auto&&...) { ++shownFirst; });
    }
    runFor([&] { return peer.bodiesArrived() >= hostile.size() && shownFirst >= kRows - static_cast<int>(hostile.size()); }, 30);
    // The hostile bodies hold what they hold for a moment, as rows do while the user reads them.
    runFor([] { return false; }, 1);

    const auto flung = std::chrono::steady_clock::now();
    int landed = 0;
    double lastMs = 0;
    for (int i = 0; i < kRows; ++i) {
        UIImageView_WebCache::setImageWithURL(rows[i], peer.url("/avatar/" + std::to_string(kRows + i) + ".jpg"), nullptr, 0,
                                              [&](const std::shared_ptr<UIImage>& image, auto&&...) {
                                                  if (!image) return;
                                                  ++landed;
                                                  lastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - flung).count();
                                              });
    }
    runFor([&] { return landed == kRows; }, 25);
    std::printf("landed %d\nlanded_ms %.1f\n", landed, landed == kRows ? lastMs : -1.0);
}

// One case in this process (started for it): prints "result <number>" (MiB of peak, or ms).
inline int runPictureCase(const std::string& name) {
    platform::keepFreedMemory();
    char pattern[] = "/tmp/kelo-picture-bench-XXXXXX";
    const std::string root = ::mkdtemp(pattern) ? pattern : "/tmp";
    platform::loadSettings({"--data-dir", root});
    kelo::bench::useAppResources();
    const PictureBodies bodies;
    PicturePeer peer(bodies);
    double result = 0;
    if (name == "stalled") {
        // Four bodies stall first; then the time until twelve ordinary pictures have landed
        // (-1 when they have not within 60 s).
        for (const auto& path : numbered("stalled", 4, ".png"))
            WebImageManager::sharedManager()->downloadImageWithURL(peer.url(path), 0, [](auto&&...) {});
        auto loop = NSRunLoop::mainRunLoop();
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
        while (platform::PicturesInFlight::shared()->inFlight() == 0 && elapsed() < 10000) {
            loop->runReadyWork();
            loop->waitForWakeUp(0.002);
        }
        std::size_t landed = 0;
        for (const auto& path : numbered("ordinary", 12, ".jpg"))
            WebImageManager::sharedManager()->downloadImageWithURL(peer.url(path), 0, [&landed](auto&&...) { ++landed; });
        while (landed < 12 && elapsed() < 60000) {
            loop->runReadyWork();
            loop->waitForWakeUp(0.002);
        }
        result = landed == 12 ? elapsed() : -1;
    } else if (name.starts_with("feed")) {
        if (name == "feed-unlimited") platform::PicturesInFlight::shared()->setLimit(std::numeric_limits<std::size_t>::max());
        const auto start = std::chrono::steady_clock::now();
        landPictures(peer, numbered("feed", 187, ".jpg"));
        result = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    } else if (name.starts_with("hall")) {
        kelo::bench::resetPeakResidentSet();
        std::vector<std::string> hostile;
        if (name == "hall-near-end") hostile = numbered("near-end", 4, ".png");
        if (name == "hall-trickle") hostile = numbered("trickle", 6, ".png");
        flingHall(peer, hostile);
        result = kelo::bench::statusKilobytes("VmHWM") / 1024;
    } else {
        kelo::bench::resetPeakResidentSet();
        if (name == "control") landPictures(peer, numbered("ordinary", 12, ".jpg"));
        if (name == "endless") landPictures(peer, numbered("endless", 12, ".png"));
        if (name == "fat") landPictures(peer, numbered("fat", 12, ".png"));
        if (name == "raw") landPictures(peer, numbered("raw", 9, ".png"));
        result = kelo::bench::statusKilobytes("VmHWM") / 1024;
    }
    std::printf("result %.1f\n", result);
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}

}  // namespace kelo::bench::pictures
