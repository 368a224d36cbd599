#pragma once

#include "engine/compare_state.h"
#include "platform/ui_services.h"

#include <QString>
#include <QStringView>

#include <functional>

class QWidget;

namespace quorlin {

// Hands the whole log, as log_text gives it, to sink in pieces, in order: the export writes a
// long log on without holding a copy of it. Each piece stays as it is until the writer returns,
// so that the export may compose it a little later, on a helper.
using LogWriter = std::function<void(const std::function<void(QStringView)>& sink)>;

// What the table viewer and the log export need of the main window.
struct TableContext {
    CompareState& state;
    UiServices& ui;
    QWidget* parent;                                 // the main window
    std::function<void(const QString&)> update_log;  // appends a line to the run log
    std::function<QString()> log_text;               // the whole log, lines ending in CR LF
    QString settings_file =
        {};                    // the settings store's file, which may name the file comparison tool
    LogWriter write_log = {};  // the log in pieces, with its breaks as it holds them; used when set
};

}  // namespace quorlin
