/*
 * Answers a blur request from one process-wide list, or runs gaussianBlur in place and stores a
 * copy of the result. Rows are packed without stride padding, both as the key and as the answer. A
 * hash of the rows rules out most entries before the full byte comparison. Hits and new entries go
 * to the front and trimming takes from the back, so list order is order of use. The byte total
 * must change together with the list, since trimming relies on it.
 */
#include "platform/graphics/BlurCache.h"

#include <cstring>
#include <list>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct BlurEntry {
    std::uint64_t hash = 0;
    int width = 0, height = 0;
    BlurFormat format = BlurFormat::A8;
    double sigma = 0;
    BlurEdges edges = BlurEdges::Transparent;
    std::vector<std::uint8_t> source;  // rows packed, no padding
    std::vector<std::uint8_t> result;
    // Added on insertion and subtracted on removal, so the vectors of a listed entry must not
    // change size or the store's total would drift.
    std::size_t bytes() const { return source.size() + result.size(); }
};

// The mutex guards all the other fields; trim takes no lock itself, so its caller must hold it.
struct BlurStore {
    std::mutex mutex;
    std::list<BlurEntry> entries;  // most recently used first
    std::size_t bytes = 0;
    std::size_t limit = kDefaultBlurCacheBytes;
    std::uint64_t hits = 0, misses = 0;

    // With a limit of 32768 and entries of 8192, a fifth entry makes 40960; one is dropped and the
    // loop stops at exactly the limit.
    void trim() {
        while (bytes > limit && !entries.empty()) {
            bytes -= entries.back().bytes();
            entries.pop_back();
        }
    }
};

BlurStore& blurStore() {
    static BlurStore c;
    return c;
}

// Multiplication carries a change only towards higher bits; the shift folds the high bits back
// down so they affect the low ones too.
std::uint64_t blurHashMix(std::uint64_t h, std::uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

std::uint64_t blurHashRows(const std::uint8_t* pixels, std::size_t rowBytes, int height, int stride) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::size_t x = 0;
        for (; x + 8 <= rowBytes; x += 8) {
            std::uint64_t v;
            // Copying avoids an unaligned or wrongly typed read, as a row may start at any
            // address.
            std::memcpy(&v, row + x, 8);
            h = blurHashMix(h, v);
        }
        std::uint64_t tail = 0;
        // Takes the 0 to 7 bytes left over: a 30-byte row gives three words and a tail of 6. The
        // row number is mixed in even when the tail is empty; the shift keeps only its low 8 bits.
        std::memcpy(&tail, row + x, rowBytes - x);
        h = blurHashMix(h, tail ^ (static_cast<std::uint64_t>(y) << 56));
    }
    return h;
}

bool blurSameRows(const std::vector<std::uint8_t>& packed, const std::uint8_t* pixels, std::size_t rowBytes, int height,
              int stride) {
    for (int y = 0; y < height; ++y) {
        if (std::memcmp(packed.data() + static_cast<std::size_t>(y) * rowBytes,
                        pixels + static_cast<std::ptrdiff_t>(y) * stride, rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> blurPackRows(const std::uint8_t* pixels, std::size_t rowBytes, int height, int stride) {
    std::vector<std::uint8_t> out(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(out.data() + static_cast<std::size_t>(y) * rowBytes, pixels + static_cast<std::ptrdiff_t>(y) * stride,
                    rowBytes);
    }
    return out;
}

// Writes only rowBytes in each row, so the caller's stride padding stays untouched.
void blurUnpackRows(const std::vector<std::uint8_t>& packed, std::uint8_t* pixels, std::size_t rowBytes, int height,
                int stride) {
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride, packed.data() + static_cast<std::size_t>(y) * rowBytes,
                    rowBytes);
    }
}

}  // namespace

bool cachedGaussianBlur(std::uint8_t* pixels, int width, int height, int stride, BlurFormat format, double sigma,
                        BlurEdges edges) {
    if (gaussianKernelRadius(sigma) == 0) return true;
    // Arguments the cache cannot index go straight to gaussianBlur, whose answer stands.
    if (!pixels || width <= 0 || height <= 0 || stride % 4 != 0) return gaussianBlur(pixels, width, height, stride, format, sigma, edges);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (format == BlurFormat::ARGB32 ? 4 : 1);
    if (static_cast<std::size_t>(stride) < rowBytes) return false;
    BlurStore& c = blurStore();
    const std::uint64_t hash = blurHashRows(pixels, rowBytes, height, stride);
    {
        std::lock_guard lock(c.mutex);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
            // The size and format tests must come before blurSameRows: they ensure that the stored
            // source has as many bytes as the comparison reads.
            if (it->hash != hash || it->width != width || it->height != height || it->format != format ||
                it->sigma != sigma || it->edges != edges || !blurSameRows(it->source, pixels, rowBytes, height, stride)) {
                continue;
            }
            // Copied while the lock is held, so another thread cannot trim the entry away midway.
            blurUnpackRows(it->result, pixels, rowBytes, height, stride);
            c.entries.splice(c.entries.begin(), c.entries, it);
            ++c.hits;
            return true;
        }
        ++c.misses;
    }
    // Counts source and result, as BlurEntry::bytes does. A 64 x 64 A8 image needs 8192 bytes,
    // exactly a quarter of a 32768 limit, and is still kept.
    const std::size_t entryBytes = 2 * rowBytes * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> source;
    {
        std::lock_guard lock(c.mutex);
        if (entryBytes > c.limit / 4) return gaussianBlur(pixels, width, height, stride, format, sigma, edges);
    }
    // Must precede the blur, which overwrites these pixels; the stored hash likewise belongs to
    // the unblurred image.
    source = blurPackRows(pixels, rowBytes, height, stride);
    if (!gaussianBlur(pixels, width, height, stride, format, sigma, edges)) return false;
    BlurEntry e{hash, width, height, format, sigma, edges, std::move(source), blurPackRows(pixels, rowBytes, height, stride)};
    // The lock was free during the blur, so two threads missing on the same pixels may each add an
    // entry; both hold the same result.
    std::lock_guard lock(c.mutex);
    c.bytes += e.bytes();
    c.entries.push_front(std::move(e));
    c.trim();
    return true;
}

BlurCacheStats blurCacheStats() {
    BlurStore& c = blurStore();
    std::lock_guard lock(c.mutex);
    return {c.entries.size(), c.bytes, c.hits, c.misses};
}

void setBlurCacheLimit(std::size_t bytes) {
    BlurStore& c = blurStore();
    std::lock_guard lock(c.mutex);
    c.limit = bytes;
    c.trim();
}

void clearBlurCache() {
    BlurStore& c = blurStore();
    std::lock_guard lock(c.mutex);
    // The limit is left as it was set.
    c.entries.clear();
    c.bytes = 0;
    c.hits = c.misses = 0;
}

}  // namespace platform
