#pragma once

#include "platform/ui_services.h"

#include <QString>

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <vector>

namespace quorlin::testing {

// UI services for tests: every message box and file dialog is recorded and answered from a script,
// and scripted actions run at chosen pump calls, so that what happens when a click arrives at the
// k-th yield is a deterministic test.
class ScriptedUiServices : public UiServices {
public:
    struct Box {
        QString text;
        MessageButtons buttons;
        MessageIcon icon;
        QString title;  // as shown: an empty title shows the application title
    };
    struct Dialog {
        bool save;
        FileDialogSettings settings;  // as they stood when the dialog was shown
    };

    // Runs action during pump call number n (counted from 1).
    void at_pump(int n, std::function<void()> action);
    // Runs action during every pump call from n on, until it returns true.
    void from_pump(int n, std::function<bool()> action);

    // Answers for the next YesNoCancel boxes, in order; without one a box answers Cancel.
    void answer_boxes(std::initializer_list<MessageResult> answers);
    // Runs action while the next message box is open (after it has been recorded).
    void on_next_box(std::function<void()> action);
    // Answers for the next file dialogs, in order: a full path, or std::nullopt for a cancel.
    // Without one a dialog is cancelled.
    void answer_dialogs(std::initializer_list<std::optional<QString>> answers);

    int pump_count() const { return pump_count_; }
    const std::vector<PumpMode>& pump_modes() const { return modes_; }
    const std::vector<Box>& boxes() const { return boxes_; }
    const std::vector<Dialog>& dialogs() const { return dialogs_; }
    void clear_records();

    // Consecutive WaitForEvent pumps without any scripted action before the pump gives up with an
    // exception, so that a test that forgets to resume a pause fails instead of hanging.
    int stall_limit = 100000;

    QString program_folder_value = QStringLiteral("/opt/quorlin/bin");
    QString short_date_value = QStringLiteral("12/22/26");

    void pump(PumpMode mode = PumpMode::Poll) override;
    MessageResult message_box(const QString& text, MessageButtons buttons, MessageIcon icon,
                              const QString& title) override;
    FileDialogSettings& file_dialog() override { return dialog_; }
    bool show_open_dialog() override { return show(false); }
    bool show_save_dialog() override { return show(true); }
    QString application_title() const override { return QStringLiteral("quorlin"); }
    QString program_folder() const override { return program_folder_value; }
    QString short_date() const override { return short_date_value; }

private:
    bool show(bool save);

    int pump_count_ = 0;
    int idle_waits_ = 0;
    std::vector<PumpMode> modes_;
    std::multimap<int, std::function<void()>> actions_;
    std::list<std::pair<int, std::function<bool()>>> repeating_;  // actions may add to it
    std::deque<MessageResult> box_answers_;
    std::deque<std::function<void()>> box_actions_;
    std::deque<std::optional<QString>> dialog_answers_;
    std::vector<Box> boxes_;
    std::vector<Dialog> dialogs_;
    FileDialogSettings dialog_;
};

}  // namespace quorlin::testing
