#pragma once

#include "platform/ui_services.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <vector>

namespace quorlin {

// The UI services of a run without a window, for the command line. Nothing here waits for a user:
// every message box is recorded and answered at once (Yes for a question),
// the save dialog answers with the file the caller named, and the pump handles one kind of input
// only, an interrupt (Ctrl+C), which it hands to the caller's handler at the next poll, as a click
// on Stop would arrive at the run's next gate. Needs QCoreApplication only.
class ConsoleUiServices : public UiServices {
public:
    struct Box {
        QString text;
        MessageButtons buttons;
        MessageIcon icon;
        QString title;
    };

    ConsoleUiServices();
    ~ConsoleUiServices() override;
    ConsoleUiServices(const ConsoleUiServices&) = delete;
    ConsoleUiServices& operator=(const ConsoleUiServices&) = delete;

    // From now on a SIGINT sets a flag that the next poll passes to on_interrupt, once; a second
    // SIGINT ends the program as SIGINT does by default. An interrupt that the program was started
    // with ignored (a background job of a script) stays ignored. The destructor puts the default
    // back, as release_interrupts() does at once.
    void catch_interrupts(std::function<void()> on_interrupt);
    void release_interrupts();
    // True once an interrupt has arrived.
    bool interrupted() const;

    // The full path that the open and save dialogs choose; an empty one cancels them.
    void set_dialog_answer(const QString& path) { dialog_answer_ = path; }
    // The boxes shown since the last clear, in order.
    const std::vector<Box>& boxes() const { return boxes_; }
    void clear_boxes() { boxes_.clear(); }

    void pump(PumpMode mode = PumpMode::Poll) override;
    MessageResult message_box(const QString& text, MessageButtons buttons, MessageIcon icon,
                              const QString& title) override;
    FileDialogSettings& file_dialog() override { return dialog_; }
    bool show_open_dialog() override { return show_dialog(); }
    bool show_save_dialog() override { return show_dialog(); }
    QString application_title() const override;
    QString program_folder() const override;
    QString short_date() const override;

    // How often the pump runs the before-pump hook (the output is handed on there).
    static constexpr qint64 kPollIntervalMs = 16;

private:
    bool show_dialog();

    std::function<void()> on_interrupt_;
    bool interrupt_handled_ = false;
    bool catching_ = false;
    QString dialog_answer_;
    std::vector<Box> boxes_;
    FileDialogSettings dialog_;
    QElapsedTimer since_hook_;
};

}  // namespace quorlin
