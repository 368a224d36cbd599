#include "tables/export_text.h"

#include "platform/shown_text.h"

#include <algorithm>
#include <cstring>

namespace quorlin {

ExportText::ExportText(Sink sink, qsizetype chunk)
    : encoder_(QStringConverter::System, QStringConverter::Flag::Stateless),
      sink_(std::move(sink)),
      chunk_(chunk) {}

bool ExportText::flush() {
    if (sink_ && size_ > 0) {
        if (!failed_ && !sink_(bytes_.constData(), size_)) {
            failed_ = true;
        }
        size_ = 0;
    }
    return !failed_;
}

char* ExportText::room(qsizetype n) {
    if (sink_ && size_ > 0 && size_ + n > std::max(chunk_, bytes_.size())) {
        flush();
    }
    if (bytes_.size() - size_ < n) {
        const qsizetype least = sink_ ? chunk_ : 4096;
        bytes_.resize(std::max({bytes_.size() * 2, size_ + n, least}));
    }
    return bytes_.data() + size_;
}

void ExportText::append(QStringView text) {
    char* const start = room(encoder_.requiredSpace(text.size()));
    size_ = encoder_.appendToBuffer(start, text) - bytes_.constData();
}

void ExportText::append_entry_line(QStringView entry) {
    const char16_t* const units = entry.utf16();
    const qsizetype n = entry.size();
    // Every 8-bit encoding the system may have keeps ASCII as it is, so an ASCII entry (by far the
    // most common) is narrowed here directly, its separators becoming TABs. The same pass finds
    // out whether the entry is ASCII and holds no control character, with plain reductions that
    // the compiler turns into vector code; otherwise what it wrote is not kept.
    char* const out = room(n + 3);
    char16_t seen = 0;
    char16_t lowest = 0xFFFF;
    char16_t lowest_from_delete = 0xFFFF;  // 0 when the entry holds U+007F
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        seen |= c;
        lowest = std::min(lowest, c);
        lowest_from_delete = std::min(lowest_from_delete, static_cast<char16_t>(c ^ 0x7f));
        out[i] = c == u'&' ? '\t' : static_cast<char>(c);
    }
    if (lowest < 0x20 || lowest_from_delete == 0) {
        // A name's CR, LF or TAB would end the line or add a column: it is shown as its picture,
        // which holds no control character.
        append_entry_line(shown_text(entry.toString()));
        return;
    }
    if (seen < 0x80) {
        out[n] = '\t';
        out[n + 1] = '\r';
        out[n + 2] = '\n';
        size_ += n + 3;
        return;
    }
    char* const start = room(encoder_.requiredSpace(n) + 3);
    char* end = encoder_.appendToBuffer(start, entry);
    // The byte of "&" never occurs inside the encoding of another character, in UTF-8 or in the
    // double-byte code pages, so the separators can be changed after the conversion.
    for (char* c = start; (c = static_cast<char*>(std::memchr(c, '&', end - c))) != nullptr; ++c) {
        *c = '\t';
    }
    *end++ = '\t';
    *end++ = '\r';
    *end++ = '\n';
    size_ = end - bytes_.constData();
}

bool ExportText::finish() {
    return flush();
}

QByteArray ExportText::take() {
    bytes_.resize(size_);
    size_ = 0;
    return std::move(bytes_);
}

}  // namespace quorlin
