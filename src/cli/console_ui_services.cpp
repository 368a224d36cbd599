#include "cli/console_ui_services.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include <atomic>
#include <csignal>

namespace quorlin {

namespace {

// Set by the signal handler, read by the pump. A lock-free atomic is safe to set there.
std::atomic<bool> interrupt_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_sigint(int /*signal*/) {
    interrupt_flag.store(true, std::memory_order_relaxed);
}

// Installs handler for SIGINT unless SIGINT is ignored now; returns whether it did. The handler
// takes one signal; the next one has the default effect.
bool install_sigint(void (*handler)(int)) {
#if defined(Q_OS_UNIX)
    struct sigaction old {};
    if (sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // One Ctrl+C stops the run; a second one ends the program at once, as it would without us.
    // The write the signal comes in is cut short, not begun again: a pipe that nobody reads does
    // not hold the program (the helpers take no signal, so this is the main thread's).
    action.sa_flags = SA_RESETHAND;
    return sigaction(SIGINT, &action, nullptr) == 0;
#else
    const auto old = std::signal(SIGINT, handler);
    if (old == SIG_IGN) {
        std::signal(SIGINT, SIG_IGN);
        return false;
    }
    return old != SIG_ERR;
#endif
}

void restore_sigint() {
#if defined(Q_OS_UNIX)
    struct sigaction old {};
    if (sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler == on_sigint) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
    }
#else
    std::signal(SIGINT, SIG_DFL);
#endif
}

}  // namespace

ConsoleUiServices::ConsoleUiServices() = default;

ConsoleUiServices::~ConsoleUiServices() {
    release_interrupts();
}

void ConsoleUiServices::release_interrupts() {
    if (catching_) {
        restore_sigint();
        catching_ = false;
    }
    on_interrupt_ = nullptr;
}

void ConsoleUiServices::catch_interrupts(std::function<void()> on_interrupt) {
    on_interrupt_ = std::move(on_interrupt);
    interrupt_flag.store(false, std::memory_order_relaxed);
    interrupt_handled_ = false;
    catching_ = install_sigint(on_sigint);
}

bool ConsoleUiServices::interrupted() const {
    return interrupt_flag.load(std::memory_order_relaxed);
}

void ConsoleUiServices::pump(PumpMode /*mode*/) {
    // An interrupt stops the run, which only sets a flag: the scans take it too, so that they end
    // at once. Nothing pauses a run here, so a pump that may wait for an event is only ever a
    // poll.
    if (!interrupt_handled_ && interrupted()) {
        interrupt_handled_ = true;
        if (on_interrupt_) {
            on_interrupt_();
        }
    }
    if (!since_hook_.isValid() || since_hook_.elapsed() >= kPollIntervalMs) {
        since_hook_.start();
        run_before_pump();
    }
}

MessageResult ConsoleUiServices::message_box(const QString& text, MessageButtons buttons,
                                             MessageIcon icon, const QString& title) {
    boxes_.push_back(Box{text, buttons, icon, title.isEmpty() ? application_title() : title});
    switch (buttons) {
        case MessageButtons::YesNoCancel:
            return MessageResult::Yes;
        case MessageButtons::OkCancel:
        case MessageButtons::OkCancelDefaultCancel:
            return MessageResult::Cancel;  // no one to ask: nothing is written
        case MessageButtons::Ok:
            break;
    }
    return MessageResult::Ok;
}

bool ConsoleUiServices::show_dialog() {
    if (dialog_answer_.isEmpty()) {
        return false;
    }
    dialog_.file_name = dialog_answer_;
    return true;
}

QString ConsoleUiServices::application_title() const {
    return QStringLiteral("quorlin");
}

QString ConsoleUiServices::program_folder() const {
    return QCoreApplication::applicationDirPath();
}

QString ConsoleUiServices::short_date() const {
    // The same date text as the window's export writes.
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

}  // namespace quorlin
