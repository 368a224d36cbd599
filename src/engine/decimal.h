#pragma once

#include <QLatin1StringView>
#include <QString>

#include <charconv>

namespace quorlin {

// Appends value in plain decimal (no grouping, no leading zeros) without a temporary string: the
// run builds a table entry and a status text for every path, so each allocation saved counts.
inline void append_decimal(QString& text, qint64 value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(QLatin1StringView(digits, end - digits));
}

}  // namespace quorlin
