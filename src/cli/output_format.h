#pragma once

#include <QStringView>

#include <array>
#include <optional>

namespace quorlin {

// What quorlin --compare writes on standard output: the run's log, as the log box shows it, or
// one record per path the run decided, in one of four forms a script can parse.
enum class OutputFormat {
    Log,    // the log, line by line
    Tsv,    // a header line, then status, path and both sizes separated by TABs
    Csv,    // the same as comma-separated values, every path quoted
    Jsonl,  // a header object, one object per record and a summary object, one a line
    Nul,    // status and path, each ended by a NUL byte
};

struct OutputFormatName {
    QStringView name;
    OutputFormat format;
};

inline constexpr std::array<OutputFormatName, 5> kOutputFormatNames{{
    {u"log", OutputFormat::Log},
    {u"tsv", OutputFormat::Tsv},
    {u"csv", OutputFormat::Csv},
    {u"jsonl", OutputFormat::Jsonl},
    {u"nul", OutputFormat::Nul},
}};

// The format a --format value names; nullopt when it names none.
inline std::optional<OutputFormat> output_format_named(QStringView name) {
    for (const OutputFormatName& f : kOutputFormatNames) {
        if (name == f.name) {
            return f.format;
        }
    }
    return std::nullopt;
}

}  // namespace quorlin
