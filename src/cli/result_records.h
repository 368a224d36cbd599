#pragma once

#include "cli/output_format.h"
#include "engine/compare_state.h"
#include "platform/native_names.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quorlin {

// The results of a run as records for a script: one per path the run decided, in the run's order
// (the folders the scans could not list, then the left paths, then the paths only the right tree
// has), each with its status, its path and the sizes of its two files.
//
// The records are read from the comparison state itself, the five tables and the paths left out
// as unreadable, so they are the tables' entries. A path is written relative to its root, with
// "/" between folders and no leading separator, as the name's own bytes in the native encoding:
// the forms that cannot carry every byte quote or encode the name so that a reader gets back
// exactly those bytes. The root itself, a folder that could not be listed, is ".".
//
// Statuses: only-left, only-right, identical (with sizes alone, a pair of the same size), content,
// size, and unreadable (no sizes). Sizes are empty, or null, where a side has no file.
//
// The text is gathered and handed to the sink in blocks; flush() hands on what is gathered.
class ResultRecords {
public:
    // Receives the next bytes; returns false when they could not be taken.
    using Sink = std::function<bool(const char* data, qsizetype size)>;
    enum class Identical { Written, LeftOut };

    // format is any but OutputFormat::Log.
    ResultRecords(OutputFormat format, Identical identical, Sink sink);

    // What comes before the records: the header line of tsv and csv, the header object of jsonl
    // with the two roots and whether bytes are compared; nothing in nul.
    void write_header(const QString& left_root, const QString& right_root, bool content);
    // The records of everything state has decided since the last call; none before the header.
    void write_decided(const CompareState& state);
    // What comes after them: in jsonl, an object with the report's counts, the number of paths
    // left out as unreadable and whether the run was stopped; nothing in the other forms, and
    // nothing before the header.
    void write_summary(const CompareState& state, bool stopped);
    // Hands the gathered bytes to the sink. False once the sink refused any; nothing more is
    // handed on after that.
    bool flush();

private:
    enum class Status { OnlyLeft, OnlyRight, Identical, Content, Size, Unreadable };
    static constexpr qint64 kNoSize = -1;

    void write_table(const CompareState& state, TableKind kind);
    void write_unread(const CompareState& state, const UnreadPath& unread);
    // One record of the path whose native bytes are in path_.
    void write_record(Status status, qint64 left_size, qint64 right_size);
    // The native bytes of a table's path, given as its folder (with its leading "\") and its
    // name, into path_, and what they hold into path_traits_. The folder's bytes are kept for the
    // next path, which is most often in the same folder.
    void take_path(QStringView folder, QStringView name);
    // The same for a relative path in one piece; "." for the root itself.
    void take_path(QStringView relative);

    void put(const char* data, qsizetype size);
    void put(QLatin1StringView text) { put(text.data(), text.size()); }
    void put(char c);
    void put_size(qint64 size);
    // The name in the quoted form: between double quotes, with C escapes for the control
    // characters, the quote and the backslash, and three octal digits for every other byte that
    // is no printable UTF-8.
    void put_quoted(const char* data, qsizetype size);
    // A JSON value for a name: a string where it is valid UTF-8, else {"bytes":"<base64>"}.
    void put_json_name(const char* data, qsizetype size);
    void put_json_size(qint64 size);

    OutputFormat format_;
    bool identical_written_;
    Sink sink_;
    std::string buffer_;
    bool failed_ = false;
    bool begun_ = false;  // the header is written: the run has passed its checks

    // How much of each table and of the unread list has been written, for the state's generation.
    std::uint64_t generation_ = 0;
    std::array<qsizetype, kTableKindCount> written_{};
    std::size_t unread_written_ = 0;

    // What a path's bytes hold, found in one pass over them.
    struct Traits {
        bool utf8 = true;      // the bytes are valid UTF-8
        bool special = false;  // a control character, a '"' or a '\'
    };
    static Traits traits_of(const char* data, qsizetype size);

    NativePath native_;
    std::string path_;
    Traits path_traits_;
    QString folder_;  // the folder of the last path of a table, in the program's form
    std::string folder_bytes_;
    Traits folder_traits_;
    bool folder_known_ = false;
};

}  // namespace quorlin
