#pragma once

#include "engine/compare_state.h"
#include "platform/ui_services.h"

#include <QString>
#include <QStringView>

#include <functional>

class QWidget;

namespace quorlin {

// Hands the whole log, lines ending in CR LF, to sink in pieces, in order: the export writes a
// long log on without holding a copy of it.
using LogWriter = std::function<void(const std::function<void(QStringView)>& sink)>;

// What the table viewer and the log export need of the main window.
struct TableContext {
    CompareState& state;
    UiServices& ui;
    QWidget* parent;                                 // the main window
    std::function<void(const QString&)> update_log;  // appends a line to the run log
    std::function<QString()> log_text;               // the whole log, lines ending in CR LF
    LogWriter write_log = {};                        // the same in pieces; used when set
};

}  // namespace quorlin
