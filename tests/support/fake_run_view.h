#pragma once

#include "engine/run_view.h"
#include "recent/recent_folders.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace quorlin::testing {

// The main window as the run sees it, with every call recorded: the log as the list of lines
// handed to update_log (and as the text the log box would hold), every status text, progress
// value and caption, and whether the controls are in their running or idle state.
class FakeRunView : public RunView {
public:
    QString left_text;
    QString right_text;
    bool ignore = true;
    bool is_closing = false;

    QStringList log;  // one item per update_log call
    QStringList statuses;
    std::vector<double> progress_values;
    double progress_maximum = 1;
    double progress_value = 0;
    QString status;
    QString pause_caption = QStringLiteral("&Pause");
    bool controls_running = false;
    int enter_count = 0;
    int leave_count = 0;
    int reload_count = 0;
    // The store record_recent_folders records the roots in, when given; the lists it reloads.
    RecentFolders* recent = nullptr;
    // Every call that changes the window, in order: "enter", "leave", "reload", "log", "status",
    // "max", "value", "caption".
    QStringList calls;
    // Called after each update_log, for tests that act on a given line.
    std::function<void(const QString&)> on_log;

    // The whole log text: each line followed by CR LF.
    QString log_text() const {
        QString text;
        for (const QString& line : log) {
            text += line + QStringLiteral("\r\n");
        }
        return text;
    }

    // What Reset does to the window (its half that comes before the state's reset): the controls
    // go idle and Ignore Content is ticked again. The caption of Pause stays.
    void reset_controls() {
        controls_running = false;
        progress_value = 0;
        progress_maximum = 1;
        status.clear();
        ignore = true;
        calls << QStringLiteral("reset_controls");
    }

    QString left_folder_text() const override { return left_text; }
    QString right_folder_text() const override { return right_text; }
    bool ignore_content() const override { return ignore; }

    void enter_running_state() override {
        controls_running = true;
        progress_value = 0;
        ++enter_count;
        calls << QStringLiteral("enter");
    }
    void leave_running_state() override {
        controls_running = false;
        progress_value = 0;
        status.clear();
        ++leave_count;
        calls << QStringLiteral("leave");
    }
    void set_progress_maximum(double maximum) override {
        progress_maximum = maximum;
        calls << QStringLiteral("max");
    }
    void set_progress_value(double value) override {
        progress_value = value;
        progress_values.push_back(value);
        calls << QStringLiteral("value");
    }
    void set_status(const QString& text) override {
        status = text;
        statuses << text;
        calls << QStringLiteral("status");
    }
    void set_pause_caption(const QString& caption) override {
        pause_caption = caption;
        calls << QStringLiteral("caption");
    }
    void update_log(const QString& line) override {
        log << line;
        calls << QStringLiteral("log");
        if (on_log) {
            on_log(line);
        }
    }
    void record_recent_folders(const QString& left_root, const QString& right_root) override {
        if (recent != nullptr) {
            recent->record_recent(QStringLiteral("left"), left_root);
            recent->record_recent(QStringLiteral("right"), right_root);
        }
        ++reload_count;
        calls << QStringLiteral("reload");
    }
    bool closing() const override { return is_closing; }
};

}  // namespace quorlin::testing
