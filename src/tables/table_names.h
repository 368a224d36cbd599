#pragma once

#include "engine/compare_state.h"

#include <QString>
#include <QStringList>

namespace quorlin {

// The names of the five result tables, in the order of their kinds: the items of the main window's
// table selector and the titles of the viewer.
const QStringList& table_names();

// The name of one table.
QString table_name(TableKind kind);

}  // namespace quorlin
