#pragma once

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

    void append(QStringView text);
    // One table entry as a line: the entry with every "&" turned into a TAB, then TAB and CR LF.
    // A control character of the entry is shown as its picture (see shown_text).
    void append_entry_line(QStringView entry);

    // Hands the rest to the sink. False when the sink refused any of the text, after which
    // nothing more was handed on.
    bool finish();

    // Without a sink: the whole text; the text is empty afterwards.
    QByteArray take();
    // The bytes held now and not yet handed on.
    qsizetype size() const { return size_; }

private:
    // At least n bytes of room at the end; returns where they begin.
    char* room(qsizetype n);
    bool flush();

    QStringEncoder encoder_;
    Sink sink_;
    qsizetype chunk_;
    QByteArray bytes_;
    qsizetype size_ = 0;
    bool failed_ = false;
};

}  // namespace quorlin
