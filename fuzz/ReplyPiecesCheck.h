#pragma once
// A fetch's reply as the journal reads it from its file: ChatReplyReader over the streamed JSON
// reader, a piece at a time. Read in pieces of every size from 1 to 17, of 31, 64, 4096 and
// 64 KiB, and in one piece, it must read as the whole held in memory does: the same status,
// the same batches, the same rows. Every row's texts must be cleaned and within their bound.
// Anything else stops the run.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chat/store/ChatReplyReader.h"
#include "core/api/ReceivedTexts.h"
#include "fuzz/ReceivedTextsCheck.h"

namespace fuzzcheck {

inline void expectReadAlike(bool same, std::size_t piece, const char* what) {
    if (same) return;
    std::fprintf(stderr, "read in pieces of %zu bytes, the reply's %s differs from the whole's\n", piece, what);
    std::abort();
}

inline bool sameRows(const std::vector<CoreDataManager_Chat::ReceivedChatMessage>& a,
                     const std::vector<CoreDataManager_Chat::ReceivedChatMessage>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].message != b[i].message || a[i].msgType != b[i].msgType || a[i].timestamp != b[i].timestamp) return false;
    return true;
}

inline void expectSameReplyInPieces(std::string_view body) {
    namespace reader = ChatReplyReader;
    const reader::Scan whole = reader::scan(body);
    std::vector<std::vector<CoreDataManager_Chat::ReceivedChatMessage>> rows;
    std::uint64_t count = 0;
    for (const auto& batch : whole.batches) {
        auto messages = reader::messagesInPieces(body, batch, 0);
        expectReadAlike(messages.has_value(), body.size(), "batch (read whole)");
        for (const auto& m : *messages) {
            expectCleanText(m.message, "message");
            expectCleanText(m.timestamp, "timestamp");
            if (m.message.size() > ReceivedTexts::kChatTextBytes) {
                std::fprintf(stderr, "a row's text of %zu bytes is past its bound\n", m.message.size());
                std::abort();
            }
        }
        count += messages->size();
        rows.push_back(std::move(*messages));
    }
    expectReadAlike(count == whole.count, body.size(), "count (read whole)");
    std::vector<std::size_t> pieces;
    for (std::size_t piece = 1; piece <= 17; ++piece) pieces.push_back(piece);
    for (std::size_t piece : {31, 64, 4096, 64 * 1024}) pieces.push_back(piece);
    pieces.push_back(body.size());
    for (const std::size_t piece : pieces) {
        const reader::Scan scan = reader::scanInPieces(body, piece);
        expectReadAlike(scan.readable == whole.readable && scan.mappable == whole.mappable, piece, "reading");
        expectReadAlike(scan.status == whole.status, piece, "status");
        expectReadAlike(scan.count == whole.count && scan.batches.size() == whole.batches.size(), piece, "count");
        for (std::size_t b = 0; b < scan.batches.size(); ++b) {
            const auto& batch = scan.batches[b];
            const auto& wholeBatch = whole.batches[b];
            expectReadAlike(batch.offset == wholeBatch.offset && batch.items == wholeBatch.items && batch.count == wholeBatch.count,
                            piece, "batches");
            const auto messages = reader::messagesInPieces(body, batch, piece);
            expectReadAlike(messages && sameRows(*messages, rows[b]), piece, "rows");
        }
    }
}

}  // namespace fuzzcheck
