#include "platform/qt_ui_services.h"

#include "platform/screen_fit.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QThread>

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

// The application's event filter: it sees the events the application hands to the objects of its
// thread, before their receivers do, and never takes one.
class QtUiServices::LoopWatch : public QObject {
public:
    explicit LoopWatch(QtUiServices& services) : services_(services) {}

    bool eventFilter(QObject* /*watched*/, QEvent* /*event*/) override {
        services_.event_seen();
        return false;
    }

private:
    QtUiServices& services_;
};

QtUiServices::QtUiServices() = default;

QtUiServices::~QtUiServices() = default;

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
            handle_events(QEventLoop::AllEvents);
            break;
        case PumpMode::WaitForEvent:
            // Handles what is pending, or sleeps in the event dispatcher until something arrives.
            input_held_ = false;
            run_before_pump();
            handle_events(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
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
            handle_events(QEventLoop::ExcludeUserInputEvents);
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
                dispatcher->wakeUp();
            }
            break;
    }
    since_events_.start();
}

void QtUiServices::handle_events(QEventLoop::ProcessEventsFlags flags) {
    if (!loop_watch_) {
        // The application exists by the first pump, and the filter stays for the services'
        // lifetime: a filter installed once costs a call per event, one put in and taken out
        // at every pump would cost more.
        thread_ = QThread::currentThread();
        loop_watch_ = std::make_unique<LoopWatch>(*this);
        QCoreApplication::instance()->installEventFilter(loop_watch_.get());
    }
    // A pump inside a nested loop (of a pump, or of a modal window) counts from its own level.
    const int outer_level = pump_level_;
    const bool outer_nested = nested_;
    pump_level_ = thread_->loopLevel();
    nested_ = false;
    QCoreApplication::processEvents(flags);
    pump_level_ = outer_level;
    nested_ = outer_nested;
}

void QtUiServices::event_seen() {
    if (pump_level_ < 0) {
        return;  // nobody is held: no pump is handling events
    }
    if (thread_->loopLevel() <= pump_level_) {
        // The pump handles events itself again: any nested loop it ran has ended.
        nested_ = false;
        return;
    }
    if (!nested_) {
        nested_ = true;
        // A box, dialog or modal window of these services has counted its own loop already.
        if (!hold_open()) {
            count_hold();
        }
    }
}

MessageResult QtUiServices::message_box(const QString& text, MessageButtons buttons,
                                        MessageIcon icon, const QString& title) {
    const Hold hold(*this);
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
    const Hold hold(*this);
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
