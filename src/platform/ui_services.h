#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace quorlin {

// OkCancel returns Ok or Cancel; OkCancelDefaultCancel the same, with Cancel the default button,
// for a question whose Ok replaces or removes something.
enum class MessageButtons { Ok, YesNoCancel, OkCancel, OkCancelDefaultCancel };
enum class MessageIcon { None, Error, Information };
enum class MessageResult { Ok, Yes, No, Cancel };

// How one call of the event pump may handle events.
enum class PumpMode {
    // Handle every pending event, each to its end, then return. Cheap when called often: an
    // implementation may skip the work when it handled events only a moment ago.
    Poll,
    // As Poll, but when nothing is pending, sleep until the next event arrives. Used while the
    // run is held by a pause, so that a paused run does not spin a core.
    WaitForEvent,
    // Repaint only: no user input is handled, save that of the control named to act during the
    // repaints. Used during the folder scans, which must not run any command but must not look
    // hung either. A stop (the window's Stop button, the command line's Ctrl+C) may still be
    // handed over: it only sets a flag, which the scans look at. Any other input waits for the
    // next full pump and is handled there, in its order.
    PaintOnly,
};

// The option bit that lets the dialog accept only the name of an existing file.
inline constexpr int kFileMustExist = 4096;

// The settings of the one shared file dialog of the main window. Every setting, and the last chosen
// name, stays from one use to the next until somebody sets it again.
struct FileDialogSettings {
    bool cancel_error = false;  // report a cancel as a failure of the showing step
    QString title;
    int options = 0;  // kFileMustExist, or 0
    QString filter;   // label and pattern joined by "|", as in "All Files (*.*)|*.*"
    QString initial_folder;
    QString file_name;  // the full path of the last chosen file
};

// The services of the user-interface platform that the program relies on beyond the widgets
// themselves. QtUiServices implements it over Qt; the tests use a scripted implementation that
// records every box and dialog and answers from a script.
class UiServices {
public:
    virtual ~UiServices() = default;

    // The event pump: the only way a long command lets other commands run.
    virtual void pump(PumpMode mode = PumpMode::Poll) = 0;

    // A modal message box. An empty title shows the application title. With YesNoCancel the box
    // returns the button pressed, closing the box counting as Cancel; with Ok it returns Ok.
    virtual MessageResult message_box(const QString& text, MessageButtons buttons, MessageIcon icon,
                                      const QString& title) = 0;

    // Names the control whose own input acts at once also while the pump repaints only: a click
    // on it while it is enabled, its access key, and Space while it has the focus, each only while
    // no other input waits before it. nullptr names none. Services without a window ignore it.
    virtual void set_acting_during_repaints(QWidget* control) { static_cast<void>(control); }

    // The shared file dialog.
    virtual FileDialogSettings& file_dialog() = 0;
    // Shows the dialog for opening or saving a file and waits. On a choice, stores the chosen
    // full path in file_dialog().file_name and returns true. Returns false when the user
    // cancelled (the program always sets cancel_error, which makes a cancel a failure of the
    // showing step) or when the dialog could not be shown; file_name then stays as it was.
    virtual bool show_open_dialog() = 0;
    virtual bool show_save_dialog() = 0;

    // The application title, "quorlin": the settings store's name and the untitled boxes' title.
    virtual QString application_title() const = 0;
    // The folder that holds the program, in the program's path form.
    virtual QString program_folder() const = 0;
    // The current date as text in the user's short date format, without a time of day.
    virtual QString short_date() const = 0;

    // Called at the start of every pump, before any event is handled, so that work batched
    // between two pumps (the appended log lines) is in place whenever anyone can look.
    void set_before_pump(std::function<void()> hook) { before_pump_ = std::move(hook); }

    // Runs a modal window of the program's own (the table viewer, the export options): open
    // shows it and returns once it has closed. Every modal window goes through here, so that it
    // is counted as a hold like a box or a dialog.
    void run_modal(const std::function<void()>& open) {
        const Hold hold(*this);
        open();
    }

    // How many times so far something held whoever called the pump or opened a box: each message
    // box, file dialog and modal window these services opened, and each nested event loop that a
    // handler ran inside the pump (a context menu, a drag), however briefly. While it was open the
    // user may have changed the files a run is about to read. A run that reads ahead of its steps
    // drops what it read once this count has moved. A paused gate, the other way a run is held,
    // is counted on the run's side.
    std::uint64_t holds() const { return holds_; }

protected:
    // One hold counted, and open for the guard's lifetime: a box, dialog or modal window of these
    // services. A nested event loop that runs while one is open is part of that hold.
    class Hold {
    public:
        explicit Hold(UiServices& ui) : ui_(ui) {
            ui_.count_hold();
            ++ui_.open_holds_;
        }
        ~Hold() { --ui_.open_holds_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        UiServices& ui_;
    };

    void run_before_pump() {
        if (before_pump_) {
            before_pump_();
        }
    }
    void count_hold() { ++holds_; }
    // True while a box, dialog or modal window of these services is open.
    bool hold_open() const { return open_holds_ > 0; }

private:
    std::function<void()> before_pump_;
    std::uint64_t holds_ = 0;
    int open_holds_ = 0;
};

}  // namespace quorlin
