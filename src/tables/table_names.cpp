/*
 * Turns a table kind into its display name by using the enum value as a list index.
 */
#include "tables/table_names.h"

namespace quorlin {

const QStringList& table_names() {
    static const QStringList names = {
        QStringLiteral("Paths only left has"),
        QStringLiteral("Paths only right has"),
        QStringLiteral("Paths that are identical"),
        QStringLiteral("Paths that are different in content only"),
        QStringLiteral("Paths that are different in size and content"),
    };
    return names;
}

QString table_name(TableKind kind) {
    // A kind outside 0 to 4 breaks the precondition of at().
    return table_names().at(static_cast<int>(kind));
}

}  // namespace quorlin
