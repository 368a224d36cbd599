#include "platform/qt_ui_services.h"

#include "platform/screen_fit.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>

namespace quorlin {

namespace {

constexpr char16_t kNativeBackslash = 0xF05C;

// "Label|pattern" pairs to Qt's "Label (patterns)" filters. "*.*" means every name, as it does in
// the program's own wildcard rules, so it becomes "*". The dialog hides the patterns that Qt adds,
// so that each filter reads as its label alone.
QStringList qt_name_filters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        QStringList list = patterns.split(u' ', Qt::SkipEmptyParts);
        for (QString& p : list) {
            if (p == QLatin1String("*.*")) {
                p = QStringLiteral("*");
            }
        }
        result << QStringLiteral("%1 (%2)").arg(parts.at(i), list.join(u' '));
    }
    return result;
}

// The dialog speaks the system's paths. On this system a "\" is a character of a name, which the
// program's paths hold as U+F05C (as the file system layer does), and its "\" is a separator.
QString from_dialog_path(QString path) {
#if defined(Q_OS_UNIX)
    path.replace(u'\\', QChar(kNativeBackslash));
#endif
    return path;
}

QString to_dialog_path(QString path) {
#if defined(Q_OS_UNIX)
    path.replace(u'\\', u'/');
    path.replace(QChar(kNativeBackslash), u'\\');
#endif
    return path;
}

}  // namespace

QtUiServices::QtUiServices() = default;

bool QtUiServices::due(qint64 interval_ms) const {
    return !since_events_.isValid() || since_events_.elapsed() >= interval_ms;
}

void QtUiServices::pump(PumpMode mode) {
    switch (mode) {
        case PumpMode::Poll:
            if (!input_held_ && !due(poll_interval_ms_)) {
                return;
            }
            input_held_ = false;
            run_before_pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            break;
        case PumpMode::WaitForEvent:
            // Handles what is pending, or sleeps in the event dispatcher until something arrives.
            input_held_ = false;
            run_before_pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            break;
        case PumpMode::PaintOnly:
            // Input that comes while the repaints hold it back (even between two of them, when
            // none was due) is handled by the very next full pump, whatever its interval says:
            // a click during the scans acts at the first gate.
            input_held_ = true;
            if (!due(paint_interval_ms_)) {
                return;
            }
            run_before_pump();
            // Input events are not dropped: they stay queued for the next full pump. The glib
            // event dispatcher takes queued input up only after a wake-up, and the one that
            // brought the input in has been spent here, so the next pump gets one of its own.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
                dispatcher->wakeUp();
            }
            break;
    }
    since_events_.start();
}

MessageResult QtUiServices::message_box(const QString& text, MessageButtons buttons,
                                        MessageIcon icon, const QString& title) {
    count_hold();
    QMessageBox box(parent_);
    box.setWindowTitle(title.isEmpty() ? application_title() : title);
    box.setText(text);
    switch (icon) {
        case MessageIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
    }
    if (buttons == MessageButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MessageResult::Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes:
            return MessageResult::Yes;
        case QMessageBox::No:
            return MessageResult::No;
        default:
            return MessageResult::Cancel;
    }
}

bool QtUiServices::show_open_dialog() {
    return show_dialog(false);
}

bool QtUiServices::show_save_dialog() {
    return show_dialog(true);
}

bool QtUiServices::show_dialog(bool save) {
    count_hold();
    QFileDialog dialog(parent_);
    keep_on_screen(dialog);
    dialog.setWindowTitle(dialog_.title);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(qt_name_filters(dialog_.filter));
    if (!dialog_.initial_folder.isEmpty()) {
        dialog.setDirectory(to_dialog_path(dialog_.initial_folder));
    }
    if (save) {
        // The save dialog offers new names whatever option a browse left set, and asks nothing
        // itself: the export asks about an existing file.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((dialog_.options & kFileMustExist) != 0 ? QFileDialog::ExistingFile
                                                                   : QFileDialog::AnyFile);
    }
    if (!dialog_.file_name.isEmpty()) {
        dialog.selectFile(to_dialog_path(dialog_.file_name));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        // A cancel leaves the last chosen name as it was.
        return false;
    }
    dialog_.file_name = from_dialog_path(dialog.selectedFiles().constFirst());
    return true;
}

QString QtUiServices::application_title() const {
    return QStringLiteral("quorlin");
}

QString QtUiServices::program_folder() const {
    return from_dialog_path(QCoreApplication::applicationDirPath());
}

QString QtUiServices::short_date() const {
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

}  // namespace quorlin
