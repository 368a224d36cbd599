#include "platform/qt_ui_services.h"

#include "platform/native_names.h"
#include "platform/screen_fit.h"

#include <private/qcoreapplication_p.h>
#include <qpa/qwindowsysteminterface.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace quorlin {

namespace {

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

// Asks the next loop that handles events outside the repaints to hand the held input over: the
// application's own loop, after a run that passed no gate.
const QEvent::Type kHandOverHeld = static_cast<QEvent::Type>(QEvent::registerEventType());

// The input the window system hands to a window: what a repaint holds back.
bool is_window_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
        case QEvent::NativeGesture:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// Input that may run a command, move the focus or open a window once handled; a move or a
// release of a press handled before does none of that.
bool may_act(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::ContextMenu:
        case QEvent::NativeGesture:
        case QEvent::Close:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

// A window that a modal window blocks takes no input: the window system's input for it is
// dropped, and so is held input handed over while a modal window is open.
bool blocked(const QObject* receiver) {
    const auto* window = qobject_cast<const QWindow*>(receiver);
    const QWindow* modal = QGuiApplication::modalWindow();
    return window != nullptr && modal != nullptr && window != modal &&
           !modal->isAncestorOf(window, QWindow::IncludeTransients);
}

// An input event kept to be handed over later: the type at once, the event itself when handed
// over. A mouse or wheel event is made afresh then, from its values: a copy made now would share
// its point with the pointing device's, which the next events move. Like the window system's,
// the event is spontaneous when the original was, as the focus rules of a click need.
HeldInput keep_input(QObject* receiver, const QEvent* event) {
    HeldInput held{receiver, event->type(), {}};
    const bool spontaneous = event->spontaneous();
    const auto made = [spontaneous](std::unique_ptr<QEvent> fresh) {
        QCoreApplicationPrivate::setEventSpontaneous(fresh.get(), spontaneous);
        return fresh;
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            held.make = [=, type = mouse->type(), at = mouse->position(),
                         scene = mouse->scenePosition(), global = mouse->globalPosition(),
                         button = mouse->button(), buttons = mouse->buttons(),
                         modifiers = mouse->modifiers(), source = mouse->source(),
                         device = QPointer<const QPointingDevice>(mouse->pointingDevice()),
                         time = mouse->timestamp()] {
                auto fresh = std::make_unique<QMouseEvent>(type, at, scene, global, button, buttons,
                                                           modifiers, source, device);
                fresh->setTimestamp(time);
                return made(std::move(fresh));
            };
            break;
        }
        case QEvent::Wheel: {
            const auto* wheel = static_cast<const QWheelEvent*>(event);
            held.make = [=, at = wheel->position(), global = wheel->globalPosition(),
                         pixels = wheel->pixelDelta(), angle = wheel->angleDelta(),
                         buttons = wheel->buttons(), modifiers = wheel->modifiers(),
                         phase = wheel->phase(), inverted = wheel->inverted(),
                         source = wheel->source(),
                         device = QPointer<const QPointingDevice>(wheel->pointingDevice()),
                         time = wheel->timestamp()] {
                auto fresh = std::make_unique<QWheelEvent>(
                    at, global, pixels, angle, buttons, modifiers, phase, inverted, source, device);
                fresh->setTimestamp(time);
                return made(std::move(fresh));
            };
            break;
        }
        default: {
            std::shared_ptr<QEvent> copy(event->clone());
            held.make = [copy] { return std::unique_ptr<QEvent>(copy->clone()); };
            break;
        }
    }
    return held;
}

}  // namespace

// The application's event filter: it sees the events the application hands to the objects of its
// thread, before their receivers do. It takes only the input that the repaints hold back.
class QtUiServices::LoopWatch : public QObject {
public:
    explicit LoopWatch(QtUiServices& services) : services_(services) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        return services_.filter(watched, event);
    }

private:
    QtUiServices& services_;
};

QtUiServices::QtUiServices() = default;

QtUiServices::~QtUiServices() = default;

bool QtUiServices::due(qint64 interval_ms) const {
    return !since_events_.isValid() || since_events_.elapsed() >= interval_ms;
}

bool QtUiServices::due_for(qint64 interval_ms) const {
    if (due(interval_ms)) {
        return true;
    }
    // The clock first: asking whether assistive technology is on costs more than reading it.
    return kAssistedIntervalMs < interval_ms && due(kAssistedIntervalMs) && QAccessible::isActive();
}

void QtUiServices::pump(PumpMode mode) {
    switch (mode) {
        case PumpMode::Poll:
            if (!input_held_ && !due_for(poll_interval_ms_)) {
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
            if (!due_for(paint_interval_ms_)) {
                return;
            }
            run_before_pump();
            handle_events(QEventLoop::AllEvents, true);
            if (!held_.empty() && !hand_over_posted_) {
                hand_over_posted_ = true;
                QCoreApplication::postEvent(loop_watch_.get(), new QEvent(kHandOverHeld));
            }
            break;
    }
    since_events_.start();
}

void QtUiServices::handle_events(QEventLoop::ProcessEventsFlags flags, bool repaint_only) {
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
    if (repaint_only) {
        // Every event is handled, so that the input of the acting control gets through; the
        // filter holds back the rest. (Left in the window system's queue, it would be out of
        // reach: on X11 the platform keeps it.)
        const bool outer_repainting = repainting_;
        repainting_ = true;
        QCoreApplication::processEvents(flags);
        repainting_ = outer_repainting;
    } else {
        // The input held back came first, so it is handled first, at the pump's own level.
        hand_over_held();
        QCoreApplication::processEvents(flags);
    }
    pump_level_ = outer_level;
    nested_ = outer_nested;
}

bool QtUiServices::filter(QObject* receiver, QEvent* event) {
    event_seen();
    if (event->type() == kHandOverHeld) {
        hand_over_posted_ = false;
        if (!repainting_) {
            hand_over_held();
        }
        return true;
    }
    if (repainting_) {
        return hold_back(receiver, event);
    }
    if (!held_.empty()) {
        // The input held back goes before any input that comes after it, and inside a loop
        // that a handed-over event opened (a box) it is handled as it would have been there.
        const bool input =
            receiver->isWindowType() && event->spontaneous() && is_window_input(event->type());
        const bool deeper = hand_over_level_ >= 0 && thread_->loopLevel() > hand_over_level_;
        if ((hand_over_level_ < 0 && input) || deeper) {
            hand_over_held();
        }
    }
    return false;
}

bool QtUiServices::hold_back(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        if (acts_during_repaints(receiver, event)) {
            return false;
        }
        // Taken as overridden, the key goes on to the window as a key event and is held there;
        // its shortcut is looked up when it is handed over, in the state it then finds.
        event->accept();
        return true;
    }
    const bool input = type == QEvent::Shortcut || type == QEvent::InputMethod ||
                       (receiver->isWindowType() && event->spontaneous() && is_window_input(type));
    if (!input || acts_during_repaints(receiver, event)) {
        return false;
    }
    held_.push_back(keep_input(receiver, event));
    return true;
}

bool QtUiServices::held_input_may_act() const {
    return std::any_of(held_.begin(), held_.end(),
                       [](const HeldInput& held) { return may_act(held.type); });
}

bool QtUiServices::acts_during_repaints(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    if (acting_mouse_ && mouse) {
        // A press on the control got through: so do the events up to its release.
        if (type == QEvent::MouseButtonRelease &&
            static_cast<const QMouseEvent*>(event)->buttons() == Qt::NoButton) {
            acting_mouse_ = false;
        }
        return true;
    }
    if (acting_key_ != 0 && type == QEvent::KeyRelease && receiver->isWindowType()) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == acting_key_) {
            if (!key->isAutoRepeat()) {
                acting_key_ = 0;
            }
            return true;
        }
    }
    // Input held before would act first; the control's input waits behind it, in its order.
    QWidget* control = acting_;
    if (control == nullptr || !control->isEnabled() || !control->isVisible() ||
        held_input_may_act()) {
        return false;
    }
    switch (type) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<const QMouseEvent*>(event);
            QWidget* top = control->window();
            if (receiver != top->windowHandle() || press->button() != Qt::LeftButton) {
                return false;
            }
            QWidget* hit = top->childAt(press->position().toPoint());
            if (hit == nullptr || (hit != control && !control->isAncestorOf(hit))) {
                return false;
            }
            acting_mouse_ = true;
            return true;
        }
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const auto* button = qobject_cast<const QAbstractButton*>(control);
            if (type == QEvent::ShortcutOverride && button != nullptr &&
                !button->shortcut().isEmpty() &&
                QKeySequence(key->keyCombination()) == button->shortcut()) {
                return true;  // its access key: the shortcut is sent to the control
            }
            const bool press_key = key->key() == Qt::Key_Space || key->key() == Qt::Key_Select;
            if (!press_key || key->modifiers() != Qt::NoModifier ||
                QApplication::focusWidget() != control) {
                return false;
            }
            if (type == QEvent::KeyPress) {
                if (!receiver->isWindowType()) {
                    return false;
                }
                acting_key_ = key->key();
            }
            return true;
        }
        case QEvent::Shortcut:
            return receiver == control && !static_cast<const QShortcutEvent*>(event)->isAmbiguous();
        default:
            return false;
    }
}

void QtUiServices::hand_over_held() {
    // One at a time off the front: a handed-over event may open a loop (a box) that hands the
    // rest over, or run a new run whose repaints hold more input back behind the rest.
    const int outer_level = hand_over_level_;
    hand_over_level_ = thread_->loopLevel();
    while (!held_.empty()) {
        const HeldInput held = std::move(held_.front());
        held_.pop_front();
        QObject* receiver = held.receiver;
        if (receiver == nullptr || blocked(receiver)) {
            continue;
        }
        const std::unique_ptr<QEvent> made = held.make();
        QEvent* event = made.get();
        auto* window = qobject_cast<QWindow*>(receiver);
        if (event->type() == QEvent::KeyPress && window != nullptr) {
            // A key press has its shortcut looked up first, now, as the window system's key
            // would at this point, with the key's native codes (which the keyboard layout's
            // other readings of the key come from). A key that a shortcut took goes no further.
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (QWindowSystemInterface::handleShortcutEvent(
                    window, key->timestamp(), key->key(), key->modifiers(), key->nativeScanCode(),
                    key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                    key->isAutoRepeat(), static_cast<ushort>(key->count()))) {
                continue;
            }
        }
        if (event->spontaneous()) {
            // As the window system's: a click moves the focus to what it clicks.
            QCoreApplication::instance()->notify(receiver, event);
        } else {
            QCoreApplication::sendEvent(receiver, event);
        }
    }
    hand_over_level_ = outer_level;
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
    if (buttons == MessageButtons::OkCancel || buttons == MessageButtons::OkCancelDefaultCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(buttons == MessageButtons::OkCancel ? QMessageBox::Ok
                                                                 : QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        box.exec();
        return box.standardButton(box.clickedButton()) == QMessageBox::Ok ? MessageResult::Ok
                                                                          : MessageResult::Cancel;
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
