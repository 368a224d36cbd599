/*
 * Drives the real main window without a user: the constructor shows it, set_up_run() fills in its
 * controls, found by object name, and start_run() clicks its button. Message boxes raised through
 * AnsweringUi are closed from a timer, so none waits for a person. Call set_up_run() first, as
 * start_run() passes no folders.
 */
#include "bench_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <ctime>

namespace quorlin::bench {

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

MessageResult AnsweringUi::message_box(const QString& text, MessageButtons buttons,
                                       MessageIcon icon, const QString& title) {
    ++boxes;
    if (box_seconds < 0) {
        box_seconds = clock.seconds();
        box_cpu_seconds = thread_cpu_seconds();
    }
    // Queued before the box opens, because the call below blocks in the box's own event loop,
    // which then fires this timer.
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    return QtUiServices::message_box(text, buttons, icon, title);
}

bool AnsweringUi::show_save_dialog() {
    file_dialog().file_name = export_file;
    return !export_file.isEmpty();
}

// Members are built in declaration order, so settings_dir exists before recent takes its path, and
// state and ui before window.
BenchWindow::BenchWindow()
    : recent(settings_dir.filePath(QStringLiteral("quorlin.ini"))), window(state, ui, recent) {
    ui.set_parent_window(&window);
    window.show();
    QApplication::processEvents();
}

bool set_up_run(MainWindow& window, const char* left, const char* right, bool ignore_content) {
    auto* left_box = window.findChild<QComboBox*>(QStringLiteral("left_folder_box"));
    auto* right_box = window.findChild<QComboBox*>(QStringLiteral("right_folder_box"));
    auto* ignore_box = window.findChild<QCheckBox*>(QStringLiteral("ignore_content_box"));
    auto* start = window.findChild<QPushButton*>(QStringLiteral("start_button"));
    // Checked before any control is changed, so false leaves the window untouched.
    if (left_box == nullptr || right_box == nullptr || ignore_box == nullptr || start == nullptr) {
        return false;
    }
    left_box->setEditText(QString::fromLocal8Bit(left));
    right_box->setEditText(QString::fromLocal8Bit(right));
    ignore_box->setChecked(ignore_content);
    return true;
}

void start_run(MainWindow& window) {
    if (auto* start = window.findChild<QPushButton*>(QStringLiteral("start_button"))) {
        start->click();
    }
}

}  // namespace quorlin::bench
