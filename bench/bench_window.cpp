#include "bench_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace quorlin::bench {

MessageResult AnsweringUi::message_box(const QString& text, MessageButtons buttons,
                                       MessageIcon icon, const QString& title) {
    ++boxes;
    if (box_seconds < 0) {
        box_seconds = clock.seconds();
    }
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    return QtUiServices::message_box(text, buttons, icon, title);
}

BenchWindow::BenchWindow()
    : recent(settings_dir.filePath(QStringLiteral("quorlin.ini"))), window(state, ui, recent) {
    ui.set_parent_window(&window);
    window.show();
    QApplication::processEvents();
}

bool set_up_run(Form1& window, const char* left, const char* right, bool ignore_content) {
    auto* left_box = window.findChild<QComboBox*>(QStringLiteral("tbp1"));
    auto* right_box = window.findChild<QComboBox*>(QStringLiteral("tbp2"));
    auto* ignore_box = window.findChild<QCheckBox*>(QStringLiteral("cxi"));
    auto* start = window.findChild<QPushButton*>(QStringLiteral("cbst"));
    if (left_box == nullptr || right_box == nullptr || ignore_box == nullptr || start == nullptr) {
        return false;
    }
    left_box->setEditText(QString::fromLocal8Bit(left));
    right_box->setEditText(QString::fromLocal8Bit(right));
    ignore_box->setChecked(ignore_content);
    return true;
}

void start_run(Form1& window) {
    if (auto* start = window.findChild<QPushButton*>(QStringLiteral("cbst"))) {
        start->click();
    }
}

}  // namespace quorlin::bench
