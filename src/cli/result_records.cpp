/*
 * Turns the tables and the unread list of a CompareState into records in TSV, CSV, JSON Lines or
 * NUL-ended form. write_header() has to come first: until then write_decided() and write_summary()
 * return without writing. write_decided() may be called at any time after that, as it remembers
 * how far each table was written and adds only the new rows. For each row a take_path() sets the
 * path's bytes and traits, and write_record() then picks the cheapest form that is still exact.
 * Bytes gather in one buffer, which flush() hands to the sink.
 */
#include "cli/result_records.h"

#include <charconv>
#include <utility>

namespace quorlin {

namespace {

// Gathered bytes are handed on in blocks of about this many.
constexpr qsizetype kBlock = qsizetype{1} << 16;

// The status is used as a plain index, so a new or moved Status value needs the same change in
// this table.
QLatin1StringView status_token(int status) {
    // In the order of ResultRecords::Status.
    static constexpr const char* kTokens[] = {"only-left", "only-right", "identical",
                                              "content",   "size",       "unreadable"};
    return QLatin1StringView(kTokens[status]);
}

// The length of the UTF-8 sequence at s[i], or 0 where the bytes there are not UTF-8. Sets
// control for U+0080 to U+009F, the control characters beyond ASCII.
int utf8_length(const unsigned char* s, qsizetype n, qsizetype i, bool& control) {
    char32_t cp = 0;
    const int length =
        utf8_sequence(s, static_cast<std::size_t>(n), static_cast<std::size_t>(i), cp);
    // Holds for bytes from 0x80 up only: the callers deal with ASCII first, since an ASCII code
    // point would pass this test too.
    control = length != 0 && cp <= 0x9F;
    return length;
}

bool is_ascii_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The C escape of an ASCII byte, or 0 where it has none and is written as octal or as itself.
char c_escape(unsigned char c) {
    // 0 can stand for "none" because the NUL byte has no letter escape either: put_quoted() then
    // writes it as \000.
    switch (c) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\v':
            return 'v';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '"':
            return '"';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

}  // namespace

// Finds out once what a path needs, so that the writers can copy plain ones whole. special means a
// control character, '"' or a backslash. A byte that is no UTF-8 is stepped over alone and the
// scan goes on, so the bytes 61 FF 22 give both utf8 false and special true.
ResultRecords::Traits ResultRecords::traits_of(const char* data, qsizetype size) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    Traits traits;
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            traits.special = traits.special || is_ascii_control(c) || c == '"' || c == '\\';
            ++i;
            continue;
        }
        bool control = false;
        const int length = utf8_length(s, size, i, control);
        if (length == 0) {
            traits.utf8 = false;
            ++i;
            continue;
        }
        traits.special = traits.special || control;
        i += length;
    }
    return traits;
}

ResultRecords::ResultRecords(OutputFormat format, Identical identical, Sink sink)
    : format_(format), identical_written_(identical == Identical::Written), sink_(std::move(sink)) {
    // The buffer is checked against kBlock only after a whole record, so it may run past it by one
    // record. The extra 4096 bytes take that record without a new allocation unless it is longer.
    buffer_.reserve(kBlock + 4096);
}

void ResultRecords::put(const char* data, qsizetype size) {
    buffer_.append(data, size);
}

void ResultRecords::put(char c) {
    buffer_.push_back(c);
}

void ResultRecords::put_size(qint64 size) {
    // An unknown size is an empty field in TSV and CSV. The separators around it are still
    // written, so the columns keep their places.
    if (size == kNoSize) {
        return;
    }
    // The longest qint64, the smallest negative one, takes 20 characters, so the conversion cannot
    // run out of room and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, size).ptr;
    put(digits, end - digits);
}

void ResultRecords::put_json_size(qint64 size) {
    // JSON has no empty value, so an unknown size is null there.
    if (size == kNoSize) {
        put(QLatin1StringView("null"));
    } else {
        put_size(size);
    }
}

// Writes the name in double quotes with C escapes, so that the result has no raw control character
// and the exact bytes can be had back. In CSV, where write_record() adds the field's own quotes
// around this, the path "a comes out here as ""\""a"" and the whole field as """\""a""".
void ResultRecords::put_quoted(const char* data, qsizetype size) {
    // In csv the quoted form is itself a quoted field's text: its every '"' is doubled there.
    const bool csv = format_ == OutputFormat::Csv;
    const auto quote = [this, csv] {
        put('"');
        if (csv) {
            put('"');
        }
    };
    // Three digits are written even for small values, so a digit that follows in the name cannot
    // be read as part of the escape. 0xE9 is 3, 5, 1 in octal and gives \351.
    const auto octal = [this](unsigned char c) {
        const char digits[4] = {'\\', static_cast<char>('0' + (c >> 6)),
                                static_cast<char>('0' + ((c >> 3) & 7)),
                                static_cast<char>('0' + (c & 7))};
        put(digits, 4);
    };
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    quote();
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (const char e = c_escape(c); e != 0) {
                put('\\');
                // An escaped quote goes through quote() as well, or CSV would get a single '"'
                // that ends the field early.
                if (e == '"') {
                    quote();
                } else {
                    put(e);
                }
            } else if (is_ascii_control(c)) {
                octal(c);
            } else {
                put(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        bool control = false;
        const int length = utf8_length(s, size, i, control);
        // U+0085 is the bytes C2 85 and gives \302\205. Other characters beyond ASCII are copied
        // as they are.
        if (length == 0 || control) {
            // A byte that is no UTF-8, or each byte of a control character.
            const int bytes = length == 0 ? 1 : length;
            for (int k = 0; k < bytes; ++k) {
                octal(s[i + k]);
            }
            i += bytes;
            continue;
        }
        put(data + i, length);
        i += length;
    }
    quote();
}

// Writes a JSON value in one of two shapes: a string when the name is UTF-8, else an object whose
// "bytes" member holds the name in base64. A reader must be ready for both, for paths and for the
// roots in the header.
void ResultRecords::put_json_name(const char* data, qsizetype size) {
    // Most names are printable ASCII: those are written as they are.
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    qsizetype ascii = 0;
    while (ascii < size && s[ascii] >= 0x20 && s[ascii] < 0x80 && s[ascii] != '"' &&
           s[ascii] != '\\') {
        ++ascii;
    }
    if (ascii == size) {
        put('"');
        put(data, size);
        put('"');
        return;
    }
    // The bytes before ascii are known to be ASCII, so the check may start after them. The base64
    // still covers the whole name: the bytes 61 FF give "Yf8=". Its alphabet has nothing that JSON
    // escapes.
    if (!traits_of(data + ascii, size - ascii).utf8) {
        put(QLatin1StringView("{\"bytes\":\""));
        const QByteArray base64 = QByteArray::fromRawData(data, size).toBase64();
        put(base64.constData(), base64.size());
        put(QLatin1StringView("\"}"));
        return;
    }
    put('"');
    qsizetype plain = 0;  // the start of the bytes not yet written, which need no escape
    // Clean bytes are copied in runs: for a"b the stop at i = 1 writes a, sets plain to 2 and
    // writes the escape, and the put() after the loop writes b. The first run also takes in the
    // ASCII start that was skipped above.
    for (qsizetype i = ascii; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        // Bytes from 0x80 up pass unchanged, which is right only because the name was found to be
        // UTF-8 above. JSON asks for no escape of 0x7F.
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        put(data + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"':
                put(QLatin1StringView("\\\""));
                break;
            case '\\':
                put(QLatin1StringView("\\\\"));
                break;
            case '\b':
                put(QLatin1StringView("\\b"));
                break;
            case '\f':
                put(QLatin1StringView("\\f"));
                break;
            case '\n':
                put(QLatin1StringView("\\n"));
                break;
            case '\r':
                put(QLatin1StringView("\\r"));
                break;
            case '\t':
                put(QLatin1StringView("\\t"));
                break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                put(escape, 6);
            }
        }
    }
    put(data + plain, size - plain);
    put('"');
}

void ResultRecords::write_header(const QString& left_root, const QString& right_root,
                                 bool content) {
    // Set for the forms without a header too, as it is what lets the later calls write.
    begun_ = true;
    switch (format_) {
        case OutputFormat::Tsv:
            put(QLatin1StringView("status\tpath\tleft_size\tright_size\n"));
            break;
        case OutputFormat::Csv:
            put(QLatin1StringView("status,path,left_size,right_size\r\n"));
            break;
        case OutputFormat::Jsonl: {
            put(QLatin1StringView("{\"type\":\"header\",\"version\":1,\"left\":"));
            const QByteArray left = native_path(left_root);
            put_json_name(left.constData(), left.size());
            put(QLatin1StringView(",\"right\":"));
            const QByteArray right = native_path(right_root);
            put_json_name(right.constData(), right.size());
            put(content ? QLatin1StringView(",\"content\":true}\n")
                        : QLatin1StringView(",\"content\":false}\n"));
            break;
        }
        case OutputFormat::Nul:
        case OutputFormat::Log:
            break;
    }
}

void ResultRecords::write_decided(const CompareState& state) {
    if (!begun_) {
        return;
    }
    // The counts are positions in one generation's tables. Kept for a new one, they would lose
    // rows: with 10 rows written and a new table of 3, write_table() would start at row 11 and
    // write none.
    if (state.generation != generation_) {
        generation_ = state.generation;
        written_.fill(0);
        unread_written_ = 0;
    }
    // Every decision of the run is logged before it is made, the next one only after its own
    // line, and this is asked at every line: so at most one of the unread list and the tables of
    // left paths has grown since the last call, and the paths only the right tree has all come
    // after the last left path. These few comparisons are all that a line costs when nothing
    // grew.
    while (unread_written_ < state.unread.size()) {
        write_unread(state, state.unread[unread_written_++]);
    }
    // OnlyRight stays last so that the records keep the order of the decisions, also when several
    // left-side rows are followed by right-side ones within one call.
    for (const TableKind kind : {TableKind::OnlyLeft, TableKind::Identical, TableKind::ContentOnly,
                                 TableKind::SizeAndContent, TableKind::OnlyRight}) {
        write_table(state, kind);
    }
}

void ResultRecords::write_table(const CompareState& state, TableKind kind) {
    const ResultTable& table = state.table(kind);
    // A reference, so that the assignments below move the stored count. Rows are numbered from 1,
    // which lets a count of 0 mean that none is written.
    qsizetype& written = written_[static_cast<std::size_t>(kind)];
    if (written == table.last()) {
        return;
    }
    // Rows left out are still counted as dealt with. The summary is not touched by this, as it
    // takes its numbers from the state.
    if (kind == TableKind::Identical && !identical_written_) {
        written = table.last();
        return;
    }
    // One field of an entry is the path; the others are its sizes.
    const int sizes = entry_field_count(kind) - 1;
    for (qsizetype i = written + 1; i <= table.last(); ++i) {
        const ResultTable::Parts parts = table.parts(i);
        qint64 first = parts.first;
        qint64 second = parts.has_second ? parts.second : kNoSize;
        if (parts.is_text) {
            // An entry kept as its text: the sizes are its last fields.
            const SizeSeparators at = size_separators(parts.text, sizes);
            // The separators are numbered from the end of the text, so the last one found is where
            // the path ends. With a path of 6 characters and the sizes 12 and 15, they stand at 9
            // and 6: number(1) reads from 7 up to 9 and gives 12, number(0) reads from 10 to the
            // end and gives 15. With no separator, the whole text is the path.
            const qsizetype path_end = at.found > 0 ? at.at[at.found - 1] : parts.text.size();
            const auto number = [&](int k) {
                const qsizetype begin = at.at[k] + 1;
                const qsizetype end = k == 0 ? parts.text.size() : at.at[k - 1];
                bool ok = false;
                const qint64 value = parts.text.sliced(begin, end - begin).toLongLong(&ok);
                return ok ? value : kNoSize;
            };
            // number() may be asked only for separators that were found. An entry with too few of
            // them keeps its record, with both sizes unknown.
            first = at.found == sizes ? number(sizes - 1) : kNoSize;
            second = sizes == 2 && at.found == 2 ? number(0) : kNoSize;
            take_path(parts.text.left(path_end));
        } else {
            take_path(parts.path.folder, parts.path.name);
        }
        switch (kind) {
            case TableKind::OnlyLeft:
                write_record(Status::OnlyLeft, first, kNoSize);
                break;
            case TableKind::OnlyRight:
                // The single size of such a row is the right file's, so it goes into the second
                // place.
                write_record(Status::OnlyRight, kNoSize, first);
                break;
            case TableKind::Identical:
                write_record(Status::Identical, first, second);
                break;
            case TableKind::ContentOnly:
                write_record(Status::Content, first, second);
                break;
            case TableKind::SizeAndContent:
                write_record(Status::Size, first, second);
                break;
        }
    }
    written = table.last();
}

void ResultRecords::write_unread(const CompareState& state, const UnreadPath& unread) {
    // The full path is its root followed by the relative path; a folder may be the right tree's.
    const QString& root = unread.kind == UnreadPath::Kind::Folder && unread.right_side
                              ? state.right_root
                              : state.left_root;
    // The root is cut off by its length alone, without a comparison, so the side chosen above must
    // be the one the path was built from. An unread root itself leaves nothing here and is written
    // as ".".
    take_path(QStringView(unread.full_path).mid(root.size()));
    write_record(Status::Unreadable, kNoSize, kNoSize);
}

void ResultRecords::take_path(QStringView folder, QStringView name) {
    // Neighbouring rows often share a folder, so its bytes and traits are kept and made again only
    // when the folder changes. folder_known_ covers the first call, when folder_ holds nothing to
    // compare with.
    if (!folder_known_ || folder != folder_) {
        folder_ = folder.toString();
        folder_known_ = true;
        // A folder piece begins with "\" and ends with one; the root's is that "\" alone.
        native_.assign(folder.mid(1));
        // Copied out because native_ is used again for the name just below.
        folder_bytes_.assign(native_.c_str(), static_cast<std::size_t>(native_.length()));
        folder_traits_ = traits_of(folder_bytes_.data(), native_.length());
    }
    native_.assign(name);
    path_.assign(folder_bytes_);
    path_.append(native_.c_str(), static_cast<std::size_t>(native_.length()));
    // The folder's bytes end with "/", so no UTF-8 sequence runs from the folder into the name.
    const Traits name_traits = traits_of(native_.c_str(), native_.length());
    path_traits_ = Traits{folder_traits_.utf8 && name_traits.utf8,
                          folder_traits_.special || name_traits.special};
}

// For paths that come in one piece, from text entries and the unread list. It leaves the kept
// folder alone, so the other overload can go on using it.
void ResultRecords::take_path(QStringView relative) {
    if (relative.startsWith(u'\\')) {
        relative = relative.mid(1);
    }
    if (relative.isEmpty()) {
        path_ = ".";
    } else {
        native_.assign(relative);
        path_.assign(native_.c_str(), static_cast<std::size_t>(native_.length()));
    }
    path_traits_ = traits_of(path_.data(), static_cast<qsizetype>(path_.size()));
}

void ResultRecords::write_record(Status status, qint64 left_size, qint64 right_size) {
    const QLatin1StringView token = status_token(static_cast<int>(status));
    const char* path = path_.data();
    const auto size = static_cast<qsizetype>(path_.size());
    // Most paths are UTF-8 and hold nothing that any form escapes: those are written as they are.
    const bool plain = path_traits_.utf8 && !path_traits_.special;
    switch (format_) {
        case OutputFormat::Tsv:
            put(token);
            put('\t');
            if (plain) {
                put(path, size);
            } else {
                // A plain path never begins with '"', as that character counts as special. The
                // first byte of the field thus tells a reader which form it has, and a TAB or LF
                // in a name cannot break the row.
                put_quoted(path, size);
            }
            put('\t');
            put_size(left_size);
            put('\t');
            put_size(right_size);
            put('\n');
            break;
        case OutputFormat::Csv:
            put(token);
            put(',');
            put('"');
            if (plain) {
                put(path, size);
            } else if (path_traits_.utf8 && (size == 0 || path[0] != '"')) {
                // The path itself, its every '"' doubled.
                qsizetype from = 0;
                for (qsizetype i = 0; i < size; ++i) {
                    if (path[i] == '"') {
                        put(path + from, i + 1 - from);
                        // from stays on the quote, not after it, so the next put() writes it a
                        // second time: a"b goes out as a" and then "b, which makes a""b. Other
                        // characters, line breaks too, need no change inside a quoted field.
                        from = i;
                    }
                }
                put(path + from, size - from);
            } else {
                // A path that is no UTF-8, or one that begins with '"': the quoted form, which
                // begins with '"' as no other value does.
                put_quoted(path, size);
            }
            put('"');
            put(',');
            put_size(left_size);
            put(',');
            put_size(right_size);
            put(QLatin1StringView("\r\n"));
            break;
        case OutputFormat::Jsonl:
            put(QLatin1StringView("{\"type\":\"entry\",\"status\":\""));
            put(token);
            put(QLatin1StringView("\",\"path\":"));
            if (plain) {
                put('"');
                put(path, size);
                put('"');
            } else {
                put_json_name(path, size);
            }
            put(QLatin1StringView(",\"left_size\":"));
            put_json_size(left_size);
            put(QLatin1StringView(",\"right_size\":"));
            put_json_size(right_size);
            put(QLatin1StringView("}\n"));
            break;
        case OutputFormat::Nul:
            put(token);
            put('\0');
            // The raw bytes, without any escape: a NUL cannot occur in a path, so it is enough to
            // mark the end. This form carries no sizes.
            put(path, size);
            put('\0');
            break;
        case OutputFormat::Log:
            break;
    }
    // Checked between records only, so a block handed to the sink here ends with a whole record. A
    // failure is kept in failed_ for a later flush() to return.
    if (static_cast<qsizetype>(buffer_.size()) >= kBlock) {
        flush();
    }
}

void ResultRecords::write_summary(const CompareState& state, bool stopped) {
    // The other forms have no place for a line that is not a record.
    if (format_ != OutputFormat::Jsonl || !begun_) {
        return;
    }
    // Each label holds the punctuation before its number, the first one the opening brace, so the
    // order here is the order in the output.
    const std::pair<const char*, qint64> counts[] = {
        {"{\"type\":\"summary\",\"examined\":", state.examined},
        {",\"identical\":", state.n_same},
        {",\"different\":", state.n_different},
        {",\"only_left\":", state.n_only_left},
        {",\"only_right\":", state.n_only_right},
        {",\"unreadable\":", static_cast<qint64>(state.unread.size())},
    };
    for (const auto& [label, count] : counts) {
        put(QLatin1StringView(label));
        put_size(count);
    }
    put(stopped ? QLatin1StringView(",\"stopped\":true}\n")
                : QLatin1StringView(",\"stopped\":false}\n"));
}

bool ResultRecords::flush() {
    // After the first failure the sink is not called again, and each later call returns false.
    if (!failed_ && !buffer_.empty() &&
        !sink_(buffer_.data(), static_cast<qsizetype>(buffer_.size()))) {
        failed_ = true;
    }
    // Emptied after a failure too; otherwise the buffer would grow for as long as the run goes on
    // adding records.
    buffer_.clear();
    return !failed_;
}

}  // namespace quorlin
