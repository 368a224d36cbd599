#pragma once

#include "platform/ui_services.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class QThread;

namespace quorlin {

// An input event that the repaints held back: its receiver, its type, and how to make it when it
// is handed over.
struct HeldInput {
    QPointer<QObject> receiver;
    QEvent::Type type;
    std::function<std::unique_ptr<QEvent>()> make;
};

// The UI services over Qt Widgets. The pump handles events only when a few milliseconds have passed
// since it last did, so a run can call it once per path or per block at almost no cost.
//
// Every nested event loop that a handler runs inside the pump is a hold: a context menu, a drag, a
// dialog of Qt's own or of a style. Qt runs each of them as a QEventLoop, which deepens the
// thread's loop level, and whatever ends such a loop comes to it as an event; so an event handled
// at a level deeper than the pump's own is the sign of one. Watching for that at one place counts
// every such loop, the ones no call site of the program opens included.
//
// While the pump repaints only (PaintOnly), it handles every event but holds the user's input back:
// the same filter takes each input event as it arrives, keeps a copy with its receiver, and the
// next full pump (or, when none comes, the application's own loop) hands the copies to their
// receivers, in their order, before it handles anything else. So input during the repaints acts
// where it would have acted had it waited in the window system's queue. Only the input of the
// control named to act during the repaints (Stop) acts at once, and only while no input that may
// act (a press, a key) waits before it: behind such input it waits too, in its order.
class QtUiServices : public UiServices {
public:
    QtUiServices();
    ~QtUiServices() override;
    QtUiServices(const QtUiServices&) = delete;
    QtUiServices& operator=(const QtUiServices&) = delete;

    // The window that message boxes and dialogs are opened over.
    void set_parent_window(QWidget* window) { parent_ = window; }
    void set_acting_during_repaints(QWidget* control) override { acting_ = control; }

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
    // Both, while assistive technology is on: its questions come as events, and a screen reader
    // asks many in a row, each waiting for the answer to the last.
    static constexpr qint64 kAssistedIntervalMs = 4;
    // Other intervals, for tests that need a pump that surely skips or surely handles.
    void set_intervals(qint64 poll_ms, qint64 paint_ms) {
        poll_interval_ms_ = poll_ms;
        paint_interval_ms_ = paint_ms;
    }

private:
    class LoopWatch;

    bool show_dialog(bool save);
    bool due(qint64 interval_ms) const;
    // Whether the interval, or the shorter one while assistive technology is on, has passed.
    bool due_for(qint64 interval_ms) const;
    // One round of event handling, with nested event loops counted as holds.
    void handle_events(QEventLoop::ProcessEventsFlags flags, bool repaint_only = false);
    // The application is about to handle an event; true when the event is to be held back.
    bool filter(QObject* receiver, QEvent* event);
    void event_seen();
    // During the repaints: whether the event is held back, and if so keeps its copy.
    bool hold_back(QObject* receiver, QEvent* event);
    // Whether the input is the acting control's own, which acts at once.
    bool acts_during_repaints(QObject* receiver, QEvent* event);
    // Whether some input held back may act when it is handed over (as a press may; a move or a
    // release does not).
    bool held_input_may_act() const;
    // Hands the held input over, the oldest first.
    void hand_over_held();

    QPointer<QWidget> parent_;
    FileDialogSettings dialog_;
    QElapsedTimer since_events_;  // invalid until the first round of event handling
    qint64 poll_interval_ms_ = kPollIntervalMs;
    qint64 paint_interval_ms_ = kPaintIntervalMs;
    bool input_held_ = false;  // a PaintOnly came since the last full pump

    std::unique_ptr<LoopWatch> loop_watch_;  // the application's event filter, once installed
    QThread* thread_ = nullptr;              // the thread that pumps
    int pump_level_ = -1;  // the loop level of the pump handling events, -1 outside one
    bool nested_ = false;  // a nested loop of the pump has been counted and still runs

    QPointer<QWidget> acting_;       // the control whose input acts during the repaints
    bool repainting_ = false;        // a PaintOnly round is handling events
    std::deque<HeldInput> held_;     // the input held back, the oldest first
    int hand_over_level_ = -1;       // the loop level of a hand-over in progress, -1 for none
    bool hand_over_posted_ = false;  // a request to hand the held input over is queued
    bool acting_mouse_ = false;      // a press on the acting control passed: up to its release
    int acting_key_ = 0;             // the key pressed on the acting control, until its release
};

}  // namespace quorlin
