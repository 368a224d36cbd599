// The records of quorlin --compare --format, read back by each form's own reader: every name comes
// back byte for byte, the records are the run's tables in the run's order, a stopped run says so,
// and each record reaches the stream by the next gate after its decision.

#include "cli/command_line.h"
#include "cli/compare_command.h"
#include "cli/console_run_view.h"
#include "cli/console_ui_services.h"
#include "engine/compare_state.h"
#include "engine/comparison_run.h"
#include "engine/run_context.h"
#include "interrupting_ui.h"
#include "platform/native_names.h"
#include "support/qt_printers.h"
#include "support/temp_tree.h"
#include "support/unprivileged.h"
#include "support/worked_example.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlin {
namespace {

using Size = std::optional<qint64>;

// One record, both as a reader parses it and as a test expects it, so whole lists can be compared
// with ==. An empty size stands for an empty field, a JSON null, or a form that carries no sizes.
struct Record {
    QByteArray status;
    QByteArray path;  // the name's own bytes
    Size left;
    Size right;
    bool operator==(const Record&) const = default;
    bool operator<(const Record& o) const {
        // Status and path are enough to order the expected records, since no two of them share
        // both. The sizes still count in ==.
        return std::tie(status, path) < std::tie(o.status, o.path);
    }
};

// Percent-encoding keeps line breaks and bytes that are not UTF-8 visible in a failure message:
// "new\nline" prints as new%0Aline. The '/' stays as it is, and a missing size prints as "-".
void PrintTo(const Record& r, std::ostream* os) {
    const auto size = [](const Size& s) { return s ? std::to_string(*s) : std::string("-"); };
    *os << r.status.toStdString() << ' ' << r.path.toPercentEncoding("/").toStdString() << ' '
        << size(r.left) << ' ' << size(r.right);
}

// The records without their sizes, as nul gives them.
std::vector<Record> without_sizes(std::vector<Record> records) {
    // Works on the copy taken by value, so the caller's list keeps its sizes for the next format.
    for (Record& r : records) {
        r.left.reset();
        r.right.reset();
    }
    return records;
}

std::vector<Record> sorted(std::vector<Record> records) {
    std::sort(records.begin(), records.end());
    return records;
}

// What a reader made of one output: its records, or what it could not parse.
struct Parsed {
    std::vector<Record> records;
    // Empty after a full read. A reader that meets an error returns failure() instead of its own
    // Parsed, so the records read up to that point are dropped and cannot pass for a complete
    // output.
    QString error;
    QJsonObject header;  // jsonl
    QJsonObject summary;
};

Parsed failure(const QString& what) {
    Parsed p;
    p.error = what;
    return p;
}

// Reads an optional size: an empty field is valid and means that there is none. After false the
// value in size has no meaning, and the callers give up the whole output.
bool parse_size(const QByteArray& field, Size& size) {
    if (field.isEmpty()) {
        size.reset();
        return true;
    }
    bool ok = false;
    size = field.toLongLong(&ok);
    // Printing the number again rejects spellings that toLongLong accepts: "007" reads as 7, and
    // "7" is not the field.
    return ok && QByteArray::number(*size) == field;
}

// A path as git writes one: the bytes as they are, or between double quotes with C escapes and
// three octal digits for a byte.
std::optional<QByteArray> unquote(const QByteArray& field) {
    if (!field.startsWith('"')) {
        return field;
    }
    // A lone '"' both starts and ends with a quote, so the length has to be checked as well.
    if (field.size() < 2 || !field.endsWith('"')) {
        return std::nullopt;
    }
    QByteArray out;
    // Index of the closing quote; nothing from there on belongs to the name.
    const qsizetype end = field.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const char c = field[i];
        // A quote inside the name has to be escaped, so a bare one before the end makes the field
        // malformed.
        if (c == '"') {
            return std::nullopt;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash directly before the closing quote has nothing to escape: in "a\" with its
        // quotes, end is 3, the backslash is at 2, and the step to 3 fails here.
        if (++i >= end) {
            return std::nullopt;
        }
        const char e = field[i];
        // The two strings are matched by index: 'n' is at 3 in kFrom, and kTo[3] is the line feed.
        // Entries have to be added to both at the same place.
        static constexpr char kFrom[] = "abtnvfr\"\\";
        static constexpr char kTo[] = "\a\b\t\n\v\f\r\"\\";
        // strchr also finds the terminating NUL of kFrom, so a NUL byte after the backslash has to
        // be excluded by hand.
        if (const char* at = std::strchr(kFrom, e); at != nullptr && e != '\0') {
            out += kTo[at - kFrom];
        } else if (e >= '0' && e <= '3' && i + 2 < end && field[i + 1] >= '0' &&
                   field[i + 1] <= '7' && field[i + 2] >= '0' && field[i + 2] <= '7') {
            // Three bits for each digit: \377 gives 3 * 64 + 7 * 8 + 7 = 255. The first digit goes
            // up to 3, which keeps the value within one byte.
            out += static_cast<char>(((e - '0') << 6) | ((field[i + 1] - '0') << 3) |
                                     (field[i + 2] - '0'));
            // Skips the second and third digit; the loop's own ++i then moves to the byte after
            // them. In "bad\377byte" that is the 'b', read as a plain character.
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

Parsed read_tsv(const QByteArray& out) {
    if (!out.endsWith('\n')) {
        return failure("the text does not end with a line end");
    }
    // The last line end is taken off first, as split() would otherwise return an empty line after
    // it. Splitting at raw line ends and TABs is sound only because a name that holds one has to
    // come escaped; a raw one gives a line with a wrong number of fields.
    const QList<QByteArray> lines = out.chopped(1).split('\n');
    if (lines.first() != "status\tpath\tleft_size\tright_size") {
        return failure("no header line: " + QString::fromUtf8(lines.first()));
    }
    Parsed p;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        Record r;
        // The field count is tested first. With any other count path stays empty, and the || below
        // stops before it reads fields[2] or fields[3].
        const std::optional<QByteArray> path =
            fields.size() == 4 ? unquote(fields[1]) : std::nullopt;
        if (!path || !parse_size(fields[2], r.left) || !parse_size(fields[3], r.right)) {
            return failure("line " + QString::number(i) + ": " + QString::fromUtf8(lines[i]));
        }
        r.status = fields[0];
        r.path = *path;
        p.records.push_back(r);
    }
    return p;
}

// RFC 4180: fields separated by commas, records ended by CR LF; a field is plain (no '"', comma
// or line break) or quoted, a '"' inside it doubled. Whether each field was quoted goes to quoted.
bool read_csv(const QByteArray& text, std::vector<QList<QByteArray>>& rows,
              std::vector<QList<bool>>& quoted) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    // One pass reads one record, and the inner loop one field of it. An empty text gives no rows
    // and counts as well formed here; the caller asks for the header.
    while (i < n) {
        QList<QByteArray> row;
        QList<bool> row_quoted;
        for (;;) {
            QByteArray field;
            const bool is_quoted = text[i] == '"';
            if (is_quoted) {
                // Starts behind the opening quote. Commas and line breaks are ordinary bytes until
                // the closing quote, and a text that ends before it is refused.
                for (++i;; ++i) {
                    if (i >= n) {
                        return false;
                    }
                    if (text[i] == '"') {
                        // Two quotes stand for one: "a""b" gives a"b. This ++i passes the first of
                        // them and the loop's ++i the second.
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += text[i];
                }
            } else {
                // A plain field stops at a comma or a CR without taking it; the checks after the
                // field decide whether what stands there is allowed.
                while (i < n && text[i] != ',' && text[i] != '\r') {
                    if (text[i] == '"' || text[i] == '\n') {
                        return false;
                    }
                    field += text[i++];
                }
            }
            row << field;
            row_quoted << is_quoted;
            // After a field comes either a comma, which promises another field, or CR LF, which
            // ends the record. Anything else is refused, so text behind a closing quote, a CR
            // alone and a last record without its CR LF all fail.
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            if (i + 1 < n && text[i] == '\r' && text[i + 1] == '\n') {
                i += 2;
                break;
            }
            return false;
        }
        rows.push_back(row);
        // Grows in step with rows, so quoted[i][k] belongs to rows[i][k].
        quoted.push_back(row_quoted);
    }
    return true;
}

Parsed read_csv(const QByteArray& out) {
    // fromUtf8 puts a replacement character where bytes are invalid, so only valid text comes back
    // unchanged. Names that are not UTF-8 therefore have to arrive in octal escapes.
    if (QString::fromUtf8(out).toUtf8() != out) {
        return failure("the text is not UTF-8");
    }
    std::vector<QList<QByteArray>> rows;
    std::vector<QList<bool>> quoted;
    if (!read_csv(out, rows, quoted)) {
        return failure("not RFC 4180");
    }
    if (rows.empty() ||
        rows.front() != QList<QByteArray>{"status", "path", "left_size", "right_size"}) {
        return failure("no header row");
    }
    Parsed p;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const QList<QByteArray>& fields = rows[i];
        Record r;
        // A value that begins with '"' is given in the quoted form.
        const std::optional<QByteArray> path =
            fields.size() == 4 && quoted[i][1] ? unquote(fields[1]) : std::nullopt;
        // An empty path covers a wrong field count, a path field without CSV quotes and a bad
        // escape. Two layers are undone by now: a name that starts with a quote, "x, is first
        // written as "\"x" and then in CSV as """\""x""".
        if (!path || !parse_size(fields[2], r.left) || !parse_size(fields[3], r.right)) {
            return failure("row " + QString::number(i) + ": " +
                           QString::fromUtf8(fields.join(',')));
        }
        r.status = fields[0];
        r.path = *path;
        p.records.push_back(r);
    }
    return p;
}

// A name that is valid UTF-8 is a JSON string; other names are an object whose single member
// "bytes" holds them in base64, so the byte 0377 alone is {"bytes":"/w=="}. A value of any other
// type turns into an empty object and is refused.
std::optional<QByteArray> json_name(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString().toUtf8();
    }
    const QJsonObject bytes = value.toObject();
    if (bytes.size() == 1 && bytes.value(QLatin1String("bytes")).isString()) {
        // Malformed base64 decodes to an empty name, which matches no path that the tests expect.
        return QByteArray::fromBase64(bytes.value(QLatin1String("bytes")).toString().toLatin1(),
                                      QByteArray::AbortOnBase64DecodingErrors);
    }
    return std::nullopt;
}

bool json_size(const QJsonValue& value, Size& size) {
    if (value.isNull()) {
        size.reset();
        return true;
    }
    // A fraction, a string or a missing member all give the default of -1, which the next line
    // refuses together with negative sizes.
    size = value.toInteger(-1);
    return value.isDouble() && *size >= 0;
}

Parsed read_jsonl(const QByteArray& out) {
    if (!out.endsWith('\n')) {
        return failure("the text does not end with a line end");
    }
    Parsed p;
    const QList<QByteArray> lines = out.chopped(1).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // The text is checked by a round trip as well as by the parser, so that invalid bytes are
        // reported as such and do not depend on how the parser treats them.
        if (error.error != QJsonParseError::NoError || !doc.isObject() ||
            QString::fromUtf8(line).toUtf8() != line) {
            return failure("line " + QString::number(i) +
                           " is no JSON object in UTF-8: " + QString::fromUtf8(line));
        }
        const QJsonObject o = doc.object();
        const QString type = o.value(QLatin1String("type")).toString();
        // Position counts as much as type: the header is accepted on the first line and the
        // summary on the last. Elsewhere they fall through to the entry check and fail there.
        const bool first = i == 0;
        const bool last = i + 1 == lines.size();
        if (type == QLatin1String("header") && first) {
            p.header = o;
            continue;
        }
        if (type == QLatin1String("summary") && last) {
            p.summary = o;
            continue;
        }
        Record r;
        const std::optional<QByteArray> path = json_name(o.value(QLatin1String("path")));
        // The five members are type, status, path and the two sizes. Asking for exactly five
        // catches an extra member, and the checks beside it catch a missing or misnamed one.
        if (first || last || type != QLatin1String("entry") || o.size() != 5 || !path ||
            !o.value(QLatin1String("status")).isString() ||
            !json_size(o.value(QLatin1String("left_size")), r.left) ||
            !json_size(o.value(QLatin1String("right_size")), r.right)) {
            return failure("line " + QString::number(i) + ": " + QString::fromUtf8(line));
        }
        r.status = o.value(QLatin1String("status")).toString().toUtf8();
        r.path = *path;
        p.records.push_back(r);
    }
    // A text of a single line can be first and last at once, and would otherwise pass with just a
    // header or just a summary.
    if (p.header.isEmpty() || p.summary.isEmpty()) {
        return failure("no header or no summary");
    }
    return p;
}

// Fields come in pairs of status and path, each ended by a NUL, as in "size\0s/x\0". A file name
// cannot hold a NUL, so nothing is escaped. No output at all is valid and means no records.
Parsed read_nul(const QByteArray& out) {
    if (!out.isEmpty() && !out.endsWith('\0')) {
        return failure("the text does not end with a NUL");
    }
    const QList<QByteArray> fields = out.chopped(out.isEmpty() ? 0 : 1).split('\0');
    // split() returns one empty field for an empty text, which the test for an even number below
    // would refuse.
    if (out.isEmpty()) {
        return {};
    }
    if (fields.size() % 2 != 0) {
        return failure("an odd number of fields");
    }
    Parsed p;
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        // The form has no sizes; tests compare it with lists passed through without_sizes.
        p.records.push_back(Record{fields[i], fields[i + 1], {}, {}});
    }
    return p;
}

Parsed read_records(OutputFormat format, const QByteArray& out) {
    switch (format) {
        case OutputFormat::Tsv:
            return read_tsv(out);
        case OutputFormat::Csv:
            return read_csv(out);
        case OutputFormat::Jsonl:
            return read_jsonl(out);
        case OutputFormat::Nul:
            return read_nul(out);
        case OutputFormat::Log:
            break;
    }
    return failure("not a form of records");
}

// The formats that read_records has a reader for. Log is left out, since it would end in a failure
// there.
constexpr OutputFormat kFormats[] = {OutputFormat::Tsv, OutputFormat::Csv, OutputFormat::Jsonl,
                                     OutputFormat::Nul};

// Gives the word that follows --format on the command line, and the trace text that tells the
// formats apart in a failure.
const char* name_of(OutputFormat format) {
    switch (format) {
        case OutputFormat::Tsv:
            return "tsv";
        case OutputFormat::Csv:
            return "csv";
        case OutputFormat::Jsonl:
            return "jsonl";
        case OutputFormat::Nul:
            return "nul";
        case OutputFormat::Log:
            break;
    }
    return "log";
}

// The name's own bytes of a relative path in the program's form ("\" first), "." for the root.
QByteArray native_relative(QStringView relative) {
    // Takes off one leading '\' and no more. "\dir" becomes dir, and both "\" and an empty path
    // stand for the root.
    if (relative.startsWith(u'\\')) {
        relative = relative.mid(1);
    }
    return relative.isEmpty() ? QByteArray(".") : native_path(relative);
}

// The entry's path and sizes, split as the tables' readers split them.
Record entry_record(const char* status, const QString& entry, int sizes, bool right_only) {
    // Positions are counted from the end of the entry, so at[0] is the last separator and the
    // highest one found ends the path. The entry needs at least one separator, or the index below
    // is -1.
    const SizeSeparators at = size_separators(entry, sizes);
    const qsizetype path_end = at.at[at.found - 1];
    // Field k lies between separator k and the next one to its right, or the end of the entry for
    // k = 0. In an entry of 12 characters with separators at 8 and 10, at[0] is 10 and at[1] is 8,
    // so number(1) reads character 9 and number(0) character 11.
    const auto number = [&](int k) {
        const qsizetype end = k == 0 ? entry.size() : at.at[k - 1];
        return entry.mid(at.at[k] + 1, end - at.at[k] - 1).toLongLong();
    };
    // The first size after the path goes to the left. With two sizes that is number(1), and
    // number(0) then fills the right; with one size it is number(0).
    Record r{status, native_relative(QStringView(entry).left(path_end)), number(sizes - 1), {}};
    if (sizes == 2) {
        r.right = number(0);
    } else if (right_only) {
        // The single size was stored as the left one; the swap moves it to the right and leaves
        // the left empty.
        std::swap(r.left, r.right);
    }
    return r;
}

// The records that the state's tables and unread paths make, in the run's order: the folders that
// could not be listed, then each left path in the order of the left list, then the paths only the
// right tree has.
std::vector<Record> tables_in_run_order(const CompareState& s, bool identical_too) {
    std::vector<Record> records;
    // Keyed by relative path in the program's form. The tables are grouped by outcome, not in run
    // order, so their records wait here until the walk over left_files puts them in place.
    QHash<QString, Record> left;
    for (const UnreadPath& u : s.unread) {
        // The right root is cut off for folders of the right tree only; for an unread file the
        // length of the left root is used.
        const bool right_folder = u.kind == UnreadPath::Kind::Folder && u.right_side;
        const QString relative =
            u.full_path.mid((right_folder ? s.right_root : s.left_root).size());
        const Record r{"unreadable", native_relative(relative), {}, {}};
        // Unlisted folders go out at once, ahead of all pairs, while unread files wait for their
        // turn in the left list.
        if (u.kind == UnreadPath::Kind::Folder) {
            records.push_back(r);
        } else {
            left.insert(relative, r);
        }
    }
    const struct {
        const ResultTable& table;
        const char* status;
    } tables[] = {{s.only_left, "only-left"},
                  {s.identical, "identical"},
                  {s.content_diff, "content"},
                  {s.size_diff, "size"}};
    for (const auto& t : tables) {
        // The reference in the struct makes the address comparison work: it asks for the state's
        // own table, not for a copy. Entries of only_left carry one size, those of the other three
        // tables two.
        const int sizes = &t.table == &s.only_left ? 1 : 2;
        for (const QString& entry : t.table) {
            const Record r = entry_record(t.status, entry, sizes, false);
            // The key is the entry without its sizes and has to match the spelling in left_files,
            // or the record would not be found below.
            left.insert(entry.left(size_separators(entry, sizes).at[sizes - 1]), r);
        }
    }
    for (const QString& path : s.left_files) {
        const auto found = left.constFind(path);
        // A left path without a record is passed over, as happens when a run stops before reaching
        // it. With identical_too false the identical pairs drop out here too, as with
        // --only-differences.
        if (found != left.constEnd() && (identical_too || found->status != "identical")) {
            records.push_back(*found);
        }
    }
    for (const QString& entry : s.only_right) {
        records.push_back(entry_record("only-right", entry, 1, true));
    }
    return records;
}

// Runs quorlin --compare inside the test process. The caller passes in the CompareState and keeps
// it, so that the records read from the output can be held against the tables that the same run
// left behind.
class Records : public ::testing::Test {
protected:
    struct Result {
        int status;
        QByteArray out;
        QByteArray err;
    };

    Result run(const QStringList& arguments, CompareState& state, ConsoleUiServices& ui) {
        const CommandLine line = parse_command_line(arguments);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(line.action, CommandLine::Action::Compare) << line.error.toStdString();
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), std::fclose);
        Result result{run_compare_command(line, out.get(), err.get(), ui, state), {}, {}};
        result.out = contents(out.get());
        result.err = contents(err.get());
        return result;
    }
    Result run(const QStringList& arguments, CompareState& state) {
        ConsoleUiServices ui;
        return run(arguments, state, ui);
    }
    // --compare with the format, then the further arguments, then the two roots l and r.
    QStringList arguments(OutputFormat format, const QStringList& more = {}) const {
        return QStringList{QStringLiteral("--compare"),
                           QStringLiteral("--format=") + QLatin1String(name_of(format))} +
               more + QStringList{tree_.path(QStringLiteral("l")), tree_.path(QStringLiteral("r"))};
    }

    static QByteArray contents(std::FILE* file) {
        QFile f;
        // Flushing and rewinding come before the read, so that QFile finds the buffered output and
        // starts at its first byte. The handle stays open, and its unique_ptr closes it.
        std::fflush(file);
        std::rewind(file);
        EXPECT_TRUE(f.open(file, QIODevice::ReadOnly));
        return f.readAll();
    }

    testing::TempTree tree_;
};

// Names that break records that are split at line ends, TABs, commas or quotes, or that assume
// UTF-8, each as an identical pair, a pair different in content, one different in size, a file
// only the left has and one only the right has; one of them also as a folder, with a name that
// needs nothing and one that does.
TEST_F(Records, EveryNameComesBackByteForByteInEveryForm) {
    // Three of these names are not UTF-8: those with \377 and \376, and the one that ends on the
    // lead byte \303. They need octal escapes in tsv and csv and base64 in jsonl; nul takes them
    // as they are.
    const QByteArray names[] = {
        "new\nline",
        "carriage\rreturn",
        "tab\tstop",
        "double\"quote",
        "\"leading quote",
        "back\\slash",
        "-leading dash",
        "amper&sand",
        "comma, and space",
        // Bytes in octal, which ends after three digits.
        "bad\377byte",
        "lone\303",
        "mix\376\\\"\001",
        "caf\303\251",
        "private\357\201\234use",  // U+F05C
        "next\302\205line",        // U+0085, a control character
        "del\177",
        QByteArray(255, 'n'),
        QByteArray("\xc3\xa9").repeated(127) + 'x',
    };
    std::vector<Record> expected;
    for (const char* folder : {"l/c", "l/s", "l/o", "r/c", "r/s", "r/p"}) {
        tree_.folder(QString::fromLatin1(folder));
    }
    for (const QByteArray& name : names) {
        // 255 bytes is the usual limit for a name on Linux; the last name reaches it with 127
        // characters of two bytes and one 'x'.
        ASSERT_LE(name.size(), 255);
        tree_.native_file("l/" + name, "ab");
        tree_.native_file("r/" + name, "ab");
        tree_.native_file("l/c/" + name, "ab");
        // Same length as the left file, so only the --content passed below makes this pair differ.
        tree_.native_file("r/c/" + name, "ac");
        tree_.native_file("l/s/" + name, "a");
        tree_.native_file("r/s/" + name, "abc");
        tree_.native_file("l/o/" + name, "abcd");
        tree_.native_file("r/p/" + name, "xyz");
        expected.push_back({"identical", name, 2, 2});
        expected.push_back({"content", "c/" + name, 2, 2});
        expected.push_back({"size", "s/" + name, 1, 3});
        expected.push_back({"only-left", "o/" + name, 4, {}});
        expected.push_back({"only-right", "p/" + name, {}, 3});
    }
    const QByteArray folder = "fold\ter\xff\\";
    for (const char* side : {"l/", "r/"}) {
        // Made with mkdir because the name holds the byte 0xff, which the QString taken by
        // tree_.folder could not carry. The backslash at its end stands directly before the '/' in
        // the paths of the two files.
        ASSERT_EQ(::mkdir((tree_.native(QString::fromLatin1(side)) + folder).constData(), 0755), 0);
        tree_.native_file(side + folder + "/in\"side", "f");
        tree_.native_file(side + folder + "/plain", "g");
    }
    expected.push_back({"identical", folder + "/in\"side", 1, 1});
    expected.push_back({"identical", folder + "/plain", 1, 1});

    std::vector<Record> jsonl;
    for (const OutputFormat format : kFormats) {
        SCOPED_TRACE(name_of(format));
        CompareState state;
        const Result r = run(arguments(format, {QStringLiteral("--content")}), state);
        EXPECT_EQ(r.status, kExitDifferent);
        EXPECT_EQ(r.err, QByteArray());
        const Parsed parsed = read_records(format, r.out);
        ASSERT_EQ(parsed.error, QString());
        const bool sizes = format != OutputFormat::Nul;
        // Checks the set of records against the list written by hand, in which order plays no
        // part. The comparison with the tables below then checks the order.
        EXPECT_EQ(sorted(parsed.records), sorted(sizes ? expected : without_sizes(expected)));
        // The same run's order in every form, and the order of the run's tables.
        const std::vector<Record> tables = tables_in_run_order(state, true);
        EXPECT_EQ(parsed.records, sizes ? tables : without_sizes(tables));
        if (format == OutputFormat::Tsv) {
            // No raw line end or TAB inside a field: the reader found four fields a line.
            EXPECT_EQ(r.out.count('\n'), qsizetype(expected.size()) + 1);
        }
    }
}

// QJsonObject keeps its members sorted by key, so two equal objects give the same text whatever
// order they were written in, and a failure shows readable JSON.
QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The records are the tables in every mode, identical pairs left out on request; the header names
// the roots as given, less a trailing separator, and the summary holds the report's counts.
TEST_F(Records, AreTheRunsTablesWithItsRootsAndCounts) {
    testing::make_worked_example(tree_);
    tree_.file(QStringLiteral("a/amp&er&sand"), "12");
    tree_.file(QStringLiteral("b/amp&er&sand"), "123");
    tree_.file(QStringLiteral("b/sub/only&right"), "1");
    const QString left = tree_.path(QStringLiteral("a"));
    const QString right = tree_.path(QStringLiteral("b"));
    const struct {
        bool content;
        bool only_differences;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.content ? "--content" : "sizes only") +
                     (c.only_differences ? " --only-differences" : ""));
        QStringList arguments{QStringLiteral("--compare"), QStringLiteral("--format"),
                              QStringLiteral("jsonl")};
        if (c.content) {
            arguments << QStringLiteral("--content");
        }
        if (c.only_differences) {
            arguments << QStringLiteral("--only-differences");
        }
        CompareState state;
        // The right root gets a trailing '/' here, and the header below has to name it without
        // one.
        const Result r = run(arguments + QStringList{left, right + u'/'}, state);
        EXPECT_EQ(r.status, kExitDifferent);
        const Parsed parsed = read_jsonl(r.out);
        ASSERT_EQ(parsed.error, QString());
        const std::vector<Record> tables = tables_in_run_order(state, !c.only_differences);
        EXPECT_EQ(parsed.records, tables);
        // x.txt, z.txt, sub/y.txt, amp&er&sand, w.txt and sub/only&right, less x.txt on request.
        EXPECT_EQ(tables.size(), c.only_differences ? 5U : 6U);
        EXPECT_EQ(json(parsed.header), json({{"type", "header"},
                                             {"version", 1},
                                             {"left", left},
                                             {"right", right},
                                             {"content", c.content}}));
        // The same counts hold in all three cases. Examined covers the left files, 1 identical + 2
        // different + 1 only left = 4; the 2 only on the right come on top and make 6 records.
        // Leaving out the identical record does not lower its count.
        EXPECT_EQ(json(parsed.summary), json({{"type", "summary"},
                                              {"examined", 4},
                                              {"identical", 1},
                                              {"different", 2},
                                              {"only_left", 1},
                                              {"only_right", 2},
                                              {"unreadable", 0},
                                              {"stopped", false}}));
        EXPECT_EQ(state.examined, 4);
        EXPECT_EQ(state.n_different, 2);
    }
}

// Every form keeps the exit statuses of the log, and a failed check writes no record at all.
TEST_F(Records, KeepTheExitStatusAndAFailedCheckWritesNone) {
    tree_.file(QStringLiteral("l/f"), "1");
    tree_.file(QStringLiteral("r/f"), "1");
    // Also one byte long, so l and other look the same by size and only --content makes the second
    // run report a difference.
    tree_.file(QStringLiteral("other/f"), "2");
    for (const OutputFormat format : kFormats) {
        SCOPED_TRACE(name_of(format));
        CompareState state;
        Result r = run(arguments(format), state);
        EXPECT_EQ(r.status, kExitSame);
        EXPECT_EQ(r.err, QByteArray());
        const Size one = format == OutputFormat::Nul ? Size() : Size(1);
        EXPECT_EQ(read_records(format, r.out).records,
                  (std::vector<Record>{Record{"identical", "f", one, one}}));
        // The state still holds the previous run's results, so this also relies on a run starting
        // afresh with a state that was used before.
        r = run({QStringLiteral("--compare"), QStringLiteral("--content"),
                 QStringLiteral("--format"), QLatin1String(name_of(format)),
                 tree_.path(QStringLiteral("l")), tree_.path(QStringLiteral("other"))},
                state);
        EXPECT_EQ(r.status, kExitDifferent);
        r = run({QStringLiteral("--compare"), QStringLiteral("--format"),
                 QLatin1String(name_of(format)), tree_.path(QStringLiteral("missing")),
                 tree_.path(QStringLiteral("r"))},
                state);
        EXPECT_EQ(r.status, kExitTrouble);
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_EQ(r.err, "Left dir does not exist.\n");

        // Records that cannot be written are trouble, said on standard error.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "w"),
                                                             std::fclose);
        // /dev/full can be opened, but writing to it fails for lack of space. With a buffered
        // stream that may not show until the flush, so success cannot be judged by the print calls
        // alone.
        if (!full) {
            GTEST_SKIP() << "no /dev/full here";
        }
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), std::fclose);
        EXPECT_EQ(run_compare_command(parse_command_line(arguments(format)), full.get(), err.get()),
                  kExitTrouble);
        EXPECT_EQ(contents(err.get()),
                  "quorlin: the records could not be written to standard output\n");
    }
}

TEST_F(Records, TheSummaryOfAStoppedRunSaysSo) {
    testing::make_worked_example(tree_);
    const QStringList arguments{QStringLiteral("--compare"), QStringLiteral("--format=jsonl"),
                                tree_.path(QStringLiteral("a")), tree_.path(QStringLiteral("b"))};
    for (const bool at_report : {false, true}) {
        SCOPED_TRACE(at_report ? "Ctrl+C at the report" : "Ctrl+C at the first gate");
        testing::InterruptingUi ui(at_report ? testing::InterruptingUi::At::Report
                                             : testing::InterruptingUi::At::FirstGate);
        CompareState state;
        const Result r = run(arguments, state, ui);
        EXPECT_TRUE(ui.interrupted());
        // At the report all paths are already decided, so the interrupt changes neither the status
        // nor the summary: 3 files examined and 4 records. At the first gate nothing has been
        // decided yet, and the run ends as interrupted with a header and a summary alone.
        EXPECT_EQ(r.status, at_report ? kExitDifferent : kExitInterrupted);
        const Parsed parsed = read_jsonl(r.out);
        ASSERT_EQ(parsed.error, QString());
        EXPECT_EQ(parsed.summary.value(QLatin1String("stopped")), QJsonValue(!at_report));
        EXPECT_EQ(parsed.summary.value(QLatin1String("examined")), QJsonValue(at_report ? 3 : 0));
        EXPECT_EQ(parsed.records.size(), at_report ? 4U : 0U);
    }
}

// What could not be read is one unreadable record, without sizes, at its place in the run's
// order: a folder of either tree that cannot be listed (the root itself is "."), a pair that
// cannot be read, a left file gone at its turn. Runs without the privileges that read any file.
TEST_F(Records, WhatCouldNotBeReadIsAnUnreadableRecord) {
    const auto chmod = [this](const char* relative, mode_t mode) {
        ASSERT_EQ(::chmod(tree_.native(QString::fromLatin1(relative)).constData(), mode), 0);
    };
    const struct {
        const char* what;
        const char* locked;  // made unreadable
        mode_t mode;
        const char* record;  // the unreadable record's path
    } cases[] = {
        {"a left folder that cannot be listed", "l/dir", 0, "dir"},
        {"a right folder that cannot be listed", "r/dir", 0, "dir"},
        {"the right root", "r", 0, "."},
        {"a pair that cannot be read", "r/dir/f\nx", 0, "dir/f\nx"},
        {"a left file gone at its turn", "l/dir", 0444, "dir/f\nx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* side : {"l", "r"}) {
            // Both trees are built anew for each case, so that no case sees the permissions or
            // files of the one before.
            ASSERT_TRUE(QDir(tree_.path(QString::fromLatin1(side))).removeRecursively());
            tree_.file(QString::fromLatin1(side) + QStringLiteral("/dir/f\nx"), "12");
            tree_.file(QString::fromLatin1(side) + QStringLiteral("/g"), "1");
            tree_.file(QString::fromLatin1(side) + QStringLiteral("/h"), "1");
        }
        chmod(c.locked, c.mode);
        // An empty path is the temporary tree's own root, which the unprivileged run has to be
        // able to enter.
        chmod("", 0755);
        const std::optional<QByteArray> outcome = testing::run_unprivileged([&] {
            CompareState state;
            const Result r =
                run(arguments(OutputFormat::Jsonl, {QStringLiteral("--content")}), state);
            const Parsed parsed = read_jsonl(r.out);
            QByteArray unreadable;
            for (const Record& record : parsed.records) {
                if (record.status == "unreadable") {
                    // Marks a record that carries a size, so that the comparison below fails for
                    // it.
                    unreadable += record.path + (record.left || record.right ? "+sizes" : "") + ';';
                }
            }
            const bool tables = parsed.records == tables_in_run_order(state, true);
            return QByteArray::number(r.status) + ' ' + (tables ? "tables " : "other ") +
                   QByteArray::number(parsed.summary.value(QLatin1String("unreadable")).toInt()) +
                   ' ' + unreadable;
        });
        // Comes before the ASSERT, so that the tree can be removed even when the test ends there.
        chmod(c.locked, 0755);
        ASSERT_TRUE(outcome.has_value()) << "the unprivileged run did not finish";
        // Reads as exit status 2, records equal to the tables, one unreadable path in the summary,
        // and that path: "2 tables 1 dir;" for the first case.
        EXPECT_EQ(*outcome, "2 tables 1 " + QByteArray(c.record) + ';');
    }
}

// Console services that run a step at every pump, before the pump's own work.
class SteppingUi : public ConsoleUiServices {
public:
    explicit SteppingUi(std::function<void()> step) : step_(std::move(step)) {}
    void pump(PumpMode mode) override {
        step_();
        ConsoleUiServices::pump(mode);
    }

private:
    std::function<void()> step_;
};

// A record is written as soon as the run has decided its path: at every later gate, where the
// view hands its output on as it does on a terminal, the stream holds one record per path decided.
TEST_F(Records, EachRecordReachesTheStreamByTheNextGate) {
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        // Left sizes run 1, 2, 3, 1, 2, 3 and right sizes 1, 2, 1, 2, 1, 2, so f0 and f1 are equal
        // in size and the other four pairs differ. With the six files only on the left there are
        // 12 left paths to decide.
        tree_.file(QStringLiteral("l/") + name, QByteArray(i % 3 + 1, 'a'));
        tree_.file(QStringLiteral("r/") + name, QByteArray(i % 2 + 1, i % 4 == 0 ? 'a' : 'b'));
        tree_.file(QStringLiteral("l/only") + name, "x");
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
    CompareState state;
    // Put together by hand instead of through run_compare_command, because the step below needs
    // the view itself to flush it at each gate.
    ConsoleRunView view(tree_.path(QStringLiteral("l")), tree_.path(QStringLiteral("r")), false,
                        out.get());
    view.write_records(OutputFormat::Nul, ResultRecords::Identical::Written, state);
    const auto written = [&] {
        QByteArray bytes(1 << 16, Qt::Uninitialized);
        // pread leaves the file position alone, which the stream shares for its writing, and sees
        // just what has left the stdio buffer. Two NULs make one record; a failed read gives -1,
        // which no count of paths equals.
        const ssize_t n = ::pread(::fileno(out.get()), bytes.data(), bytes.size(), 0);
        return n < 0 ? qsizetype(-1) : bytes.left(n).count('\0') / 2;
    };
    std::vector<std::pair<qsizetype, qsizetype>> seen;  // records written, paths decided
    SteppingUi ui([&] {
        // Has to come before the count, which would otherwise miss records still held in a buffer.
        view.flush();
        seen.emplace_back(written(), state.n_same + state.n_different + state.n_only_left +
                                         qsizetype(state.unread.size()));
    });
    RunContext ctx{state, view, ui};
    run_comparison(ctx);
    ASSERT_GE(seen.size(), 12U);
    // The last gate comes before the last of the 12 paths is decided, hence 11.
    EXPECT_EQ(seen.back(), std::make_pair(qsizetype(11), qsizetype(11)));
    for (const auto& [records, decided] : seen) {
        // Equality works both ways: fewer records would mean that one was held back, more that one
        // was written before its path was counted.
        EXPECT_EQ(records, decided);
    }
}

}  // namespace
}  // namespace quorlin
