#pragma once

#include "engine/result_table.h"

#include <QByteArray>
#include <QStringConverter>
#include <QStringView>

#include <functional>

namespace quorlin {

// The export's text, composed straight into the file's bytes: every piece is converted to the
// system's default 8-bit encoding (UTF-8 on Linux and macOS, the ANSI code page on Windows) as it
// is appended, without a byte-order mark. With a sink, the bytes are handed on in pieces of about
// one chunk, so that a large table is never held a second time; without one they are kept whole.
class ExportText {
public:
    // Receives the next bytes of the text; returns false when they could not be taken.
    using Sink = std::function<bool(const char* data, qsizetype size)>;

    static constexpr qsizetype kChunk = qsizetype{1} << 20;

    explicit ExportText(Sink sink = {}, qsizetype chunk = kChunk);
    // Without a sink, composing into buffer's memory (its bytes are dropped): a piece composed
    // again and again then needs no new memory.
    explicit ExportText(QByteArray buffer);

    void append(QStringView text);
    // One table entry as a line: its path, then each of its sizes (the last `sizes` fields,
    // split at "&" from the entry's right end, so that an "&" of the path stays), every field
    // followed by a TAB, then CR LF. The path is shown as shown_text shows it.
    void append_entry_line(QStringView entry, int sizes);
    // The same line for an entry given by its parts, without building its text first.
    void append_entry_line(const ResultTable::Parts& entry, int sizes);
    // Bytes already in the export's encoding, as they are: a piece composed elsewhere.
    void append_bytes(const char* data, qsizetype size);

    // Hands the rest to the sink. False when the sink refused any of the text, after which
    // nothing more was handed on.
    bool finish();

    // Without a sink: the whole text; the text is empty afterwards.
    QByteArray take();
    // True once the sink has refused some of the text: the rest need not be composed.
    bool failed() const { return failed_; }
    // The bytes held now and not yet handed on.
    qsizetype size() const { return size_; }

private:
    // At least n bytes of room at the end; returns where they begin.
    char* room(qsizetype n);
    bool flush();
    // Whether a text is shown already: shown_text is not applied twice, as the shown form of a
    // mark holds the mark.
    enum class Shown { Not, Already };
    // Writes piece at `at` in the export's encoding and returns its end; nullptr when it is not
    // shown yet and shown_text would show it otherwise. `at` has room for requiredSpace(piece).
    char* put_piece(char* at, QStringView piece, Shown shown);
    // The line of append_entry_line(); false, with nothing kept, where a piece needs showing.
    bool put_entry_line(QStringView entry, int sizes, Shown shown);

    QStringEncoder encoder_;
    Sink sink_;
    qsizetype chunk_;
    QByteArray bytes_;
    qsizetype size_ = 0;
    bool failed_ = false;
};

}  // namespace quorlin
