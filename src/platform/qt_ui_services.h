#pragma once

#include "platform/ui_services.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

namespace quorlin {

// The UI services over Qt Widgets. The pump handles events only when a few milliseconds have passed
// since it last did, so a run can call it once per path or per block at almost no cost.
class QtUiServices : public UiServices {
public:
    QtUiServices();

    // The window that message boxes and dialogs are opened over.
    void set_parent_window(QWidget* window) { parent_ = window; }

    void pump(PumpMode mode = PumpMode::Poll) override;
    MessageResult message_box(const QString& text, MessageButtons buttons, MessageIcon icon,
                              const QString& title) override;
    FileDialogSettings& file_dialog() override { return dialog_; }
    bool show_open_dialog() override;
    bool show_save_dialog() override;
    QString application_title() const override;
    QString program_folder() const override;
    QString short_date() const override;

    // How long the pump lets pass between two rounds of event handling: a Poll, and a PaintOnly
    // (a frame). The first pump always handles events, and so does the first Poll after a
    // PaintOnly.
    static constexpr qint64 kPollIntervalMs = 16;
    static constexpr qint64 kPaintIntervalMs = 16;
    // Other intervals, for tests that need a pump that surely skips or surely handles.
    void set_intervals(qint64 poll_ms, qint64 paint_ms) {
        poll_interval_ms_ = poll_ms;
        paint_interval_ms_ = paint_ms;
    }

private:
    bool show_dialog(bool save);
    bool due(qint64 interval_ms) const;

    QPointer<QWidget> parent_;
    FileDialogSettings dialog_;
    QElapsedTimer since_events_;  // invalid until the first round of event handling
    qint64 poll_interval_ms_ = kPollIntervalMs;
    qint64 paint_interval_ms_ = kPaintIntervalMs;
    bool input_held_ = false;  // a PaintOnly came since the last full pump
};

}  // namespace quorlin
