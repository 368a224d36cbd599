#pragma once

#include <QString>

#include "engine/path_store.h"

#include <memory>

namespace quorlin {

// What the comparison run reads and sets on the main window, and nothing more. The main window
// implements it; engine tests use a small fake. The engine never sees a widget.
class RunView {
public:
    virtual ~RunView() = default;

    // The texts of the two folder boxes, read afresh on every call.
    virtual QString left_folder_text() const = 0;
    virtual QString right_folder_text() const = 0;
    // Whether Ignore Content is ticked.
    virtual bool ignore_content() const = 0;

    // The running state: Start disabled, Stop and Pause enabled, both folder boxes, both browse
    // buttons and Ignore Content disabled, progress value 0, in this order. Nothing else changes.
    virtual void enter_running_state() = 0;
    // The common end: Start enabled, Stop and Pause disabled, the folder boxes, browse buttons and
    // Ignore Content enabled, progress value 0, status line emptied.
    virtual void leave_running_state() = 0;

    virtual void set_progress_maximum(double maximum) = 0;
    virtual void set_progress_value(double value) = 0;
    // The status line.
    virtual void set_status(const QString& text) = 0;
    // The caption of the Pause/Resume button.
    virtual void set_pause_caption(const QString& caption) = 0;

    // Appends the line and CR LF to the run log; the caret ends at the end.
    virtual void update_log(const QString& line) = 0;
    // The same for the path of slot `slot` of store followed by tail: the path shows as it is (it
    // needs no shown form) and neither holds a line break. A log that keeps the line as a
    // reference to the store rather than a copy of its text overrides it.
    virtual void update_log_path(const std::shared_ptr<const PathStore>& store, qsizetype slot,
                                 const QString& tail) {
        const PathStore::Pieces path = store->pieces(slot);
        QString line;
        line.reserve(path.size() + tail.size());
        line += path.folder;
        line += path.name;
        line += tail;
        update_log(line);
    }
    // Follows each line that says a file or folder could not be read (gone since the scan, no
    // permission, a path longer than the system allows), which the results then leave out or
    // size as 0: the comparison is incomplete.
    virtual void note_unread() {}

    // Records the run's two roots among the recent folders, left then right, and refills both
    // folder boxes' lists from them, left then right; the boxes keep their texts. A store that
    // cannot be written only costs the recent lists: nothing is reported and the run goes on.
    virtual void record_recent_folders(const QString& left_root, const QString& right_root) = 0;

    // True once the window has begun to close (Exit, the title bar, or a fatal error): the run must
    // leave at its next yield without touching the window again.
    virtual bool closing() const = 0;
};

}  // namespace quorlin
