#include "tables/export_text.h"

#include "engine/decimal.h"
#include "engine/result_table.h"
#include "platform/shown_text.h"

#include <algorithm>
#include <charconv>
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

namespace {

// Copies n units to out, narrowed; true when all of them are ASCII, which every 8-bit encoding
// the system may have keeps as it is, so that what was written is their text.
bool narrow_ascii(const char16_t* units, qsizetype n, char* out) {
    char16_t seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        seen |= units[i];
        out[i] = static_cast<char>(units[i]);
    }
    return seen < 0x80;
}

}  // namespace

void ExportText::append(QStringView text) {
    char* const start = room(encoder_.requiredSpace(text.size()));
    // The log's lines are nearly all ASCII, and the encoder's own work per call is more than
    // that of a short line.
    if (narrow_ascii(text.utf16(), text.size(), start)) {
        size_ += text.size();
        return;
    }
    size_ = encoder_.appendToBuffer(start, text) - bytes_.constData();
}

namespace {

struct Narrowed {
    bool plain;    // ASCII without any control character: what was written is the text
    bool control;  // a control character, C0 or U+007F
};

// Narrows n units to out. Every 8-bit encoding the system may have keeps ASCII as it is, so for
// an ASCII piece (by far the most common) this is its text. The same pass finds out whether the
// piece is ASCII and holds no control character, with plain reductions that the compiler turns
// into vector code.
Narrowed narrow(const char16_t* units, qsizetype n, char* out) {
    char16_t seen = 0;
    char16_t lowest = 0xFFFF;
    char16_t lowest_from_delete = 0xFFFF;  // 0 when the piece holds U+007F
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        seen |= c;
        lowest = std::min(lowest, c);
        lowest_from_delete = std::min(lowest_from_delete, static_cast<char16_t>(c ^ 0x7f));
        out[i] = static_cast<char>(c);
    }
    const bool control = lowest < 0x20 || lowest_from_delete == 0;
    return Narrowed{!control && seen < 0x80, control};
}

// At most 20 characters, "-9223372036854775808".
char* put_decimal(char* at, qint64 value) {
    return std::to_chars(at, at + 20, value).ptr;
}

}  // namespace

ExportText::ExportText(QByteArray buffer) : ExportText() {
    bytes_ = std::move(buffer);
}

char* ExportText::put_piece(char* at, QStringView piece, Shown shown) {
    const Narrowed n = narrow(piece.utf16(), piece.size(), at);
    if (n.plain) {
        return at + piece.size();
    }
    // A name's CR, LF or TAB would end the line or add a column, and a byte of a name that is no
    // UTF-8 has no character of its own: such a piece is shown instead (see shown_text).
    if (shown == Shown::Not && (n.control || needs_shown_form(piece))) {
        return nullptr;
    }
    return encoder_.appendToBuffer(at, piece);
}

void ExportText::append_entry_line(QStringView entry, int sizes) {
    if (!put_entry_line(entry, sizes, Shown::Not)) {
        // Showing adds no "&" and takes none away, so the shown entry has the same fields.
        put_entry_line(shown_text(entry.toString()), sizes, Shown::Already);
    }
}

bool ExportText::put_entry_line(QStringView entry, int sizes, Shown shown) {
    // An entry with fewer "&" than sizes has every one of them as a separator.
    const SizeSeparators separators = size_separators(entry, sizes);
    const qsizetype path_end =
        separators.found > 0 ? separators.at[separators.found - 1] : entry.size();
    char* const start = room(encoder_.requiredSpace(entry.size()) + 3);
    char* end = put_piece(start, entry.first(path_end), shown);
    for (qsizetype from = path_end; end != nullptr && from < entry.size();) {
        const qsizetype next = entry.indexOf(u'&', from + 1);
        const qsizetype field_end = next < 0 ? entry.size() : next;
        *end++ = '\t';
        end = put_piece(end, entry.sliced(from + 1, field_end - from - 1), shown);
        from = field_end;
    }
    if (end == nullptr) {
        return false;
    }
    *end++ = '\t';
    *end++ = '\r';
    *end++ = '\n';
    size_ = end - bytes_.constData();
    return true;
}

void ExportText::append_entry_line(const ResultTable::Parts& entry, int sizes) {
    if (entry.is_text) {
        append_entry_line(entry.text, sizes);
        return;
    }
    // The path's two pieces, a TAB, two sizes each with its TAB, and CR LF.
    char* const start = room(encoder_.requiredSpace(entry.path.folder.size()) +
                             encoder_.requiredSpace(entry.path.name.size()) + 1 + 2 * 21 + 2);
    char* end = put_piece(start, entry.path.folder, Shown::Not);
    if (end != nullptr) {
        end = put_piece(end, entry.path.name, Shown::Not);
    }
    if (end == nullptr) {
        QString text;
        text += entry.path.folder;
        text += entry.path.name;
        text += u'&';
        append_decimal(text, entry.first);
        if (entry.has_second) {
            text += u'&';
            append_decimal(text, entry.second);
        }
        append_entry_line(text, entry.has_second ? 2 : 1);
        return;
    }
    *end++ = '\t';
    end = put_decimal(end, entry.first);
    *end++ = '\t';
    if (entry.has_second) {
        end = put_decimal(end, entry.second);
        *end++ = '\t';
    }
    *end++ = '\r';
    *end++ = '\n';
    size_ = end - bytes_.constData();
}

void ExportText::append_bytes(const char* data, qsizetype size) {
    if (size <= 0) {
        return;
    }
    if (sink_ && size_ + size > chunk_) {
        // A large piece goes on as it is, after what was held before it.
        flush();
        if (!failed_ && !sink_(data, size)) {
            failed_ = true;
        }
        return;
    }
    std::memcpy(room(size), data, static_cast<std::size_t>(size));
    size_ += size;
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
