#pragma once

#include <QString>
#include <QStringView>

namespace quorlin {

// What the results window's search box asks of a name. Letter case never counts. Text without
// "*" or "?" matches every name that holds it; with them, the pattern must match the whole name,
// "*" standing for any run of characters and "?" for one. An empty pattern matches everything.
class NamePattern {
public:
    NamePattern() = default;
    explicit NamePattern(const QString& text);

    bool empty() const { return folded_.isEmpty(); }
    bool matches(QStringView name) const;

private:
    QString folded_;  // the pattern in folded case, with "*" at both ends when it had no wildcard
};

}  // namespace quorlin
