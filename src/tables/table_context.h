#pragma once

#include "engine/compare_state.h"
#include "platform/ui_services.h"

#include <QString>

#include <functional>

class QWidget;

namespace quorlin {

// What the table viewer and the log export need of the main window.
struct TableContext {
    CompareState& state;
    UiServices& ui;
    QWidget* parent;                                 // the main window
    std::function<void(const QString&)> update_log;  // appends a line to the run log
    std::function<QString()> log_text;               // the whole log, lines ending in CR LF
    QString settings_file;  // the settings store's file, which may name the file comparison tool
};

}  // namespace quorlin
