/*
 * Turns a menu choice or a key press into a row action and runs that action with a progress
 * dialog. Menu items and keys lead to the same RowAction values, so a key added on one side needs
 * its match on the other. A plain Delete key gives TrashLeft without looking at the rows;
 * trash_side then corrects it from what they hold. The last function passes the action to
 * act_on_rows through a context whose callbacks drive the dialog.
 */
#include "tables/action_items.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>

#include <memory>

namespace quorlin {

void add_action_items(QMenu& menu, const ActionItems& items,
                      const std::function<void(RowAction)>& act) {
    const auto add = [&](const QString& text, RowAction action, const QKeySequence& key,
                         bool enabled) {
        // The item keeps its own copy of act, since it may be chosen after this function has
        // returned; the menu owns the item.
        QAction* item = menu.addAction(text, &menu, [act, action] { act(action); });
        item->setShortcut(key);
        item->setEnabled(enabled);
    };
    add(QStringLiteral("Copy to Ri&ght"), RowAction::CopyToRight,
        QKeySequence(Qt::ALT | Qt::Key_Right), items.copy_to_right);
    add(QStringLiteral("Copy to L&eft"), RowAction::CopyToLeft,
        QKeySequence(Qt::ALT | Qt::Key_Left), items.copy_to_left);
    if (items.left_files && items.right_files) {
        add(QStringLiteral("Move Left File to &Trash"), RowAction::TrashLeft,
            QKeySequence(Qt::Key_Delete), true);
        add(QStringLiteral("Move Right File to Tras&h"), RowAction::TrashRight,
            QKeySequence(Qt::SHIFT | Qt::Key_Delete), true);
    } else {
        // With files on neither side this picks TrashRight, but the item is disabled.
        add(QStringLiteral("Move to &Trash"),
            items.left_files ? RowAction::TrashLeft : RowAction::TrashRight,
            QKeySequence(Qt::Key_Delete), items.left_files || items.right_files);
    }
    add(QStringLiteral("Compare &Again"), RowAction::CompareAgain, QKeySequence(Qt::Key_F5),
        items.compare_again);
}

std::optional<RowAction> action_of_key(const QKeyEvent& key, bool right_key) {
    // Qt marks keypad keys with an extra modifier, which would make the exact comparisons below
    // fail.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::AltModifier && key.key() == Qt::Key_Right) {
        return RowAction::CopyToRight;
    }
    if (modifiers == Qt::AltModifier && key.key() == Qt::Key_Left) {
        return RowAction::CopyToLeft;
    }
    if (modifiers == Qt::NoModifier && key.key() == Qt::Key_F5) {
        return RowAction::CompareAgain;
    }
    if (key.key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        return RowAction::TrashLeft;
    }
    if (key.key() == Qt::Key_Delete && modifiers == Qt::ShiftModifier && right_key) {
        return RowAction::TrashRight;
    }
    return std::nullopt;
}

RowAction trash_side(RowAction action, bool left_files) {
    return action == RowAction::TrashLeft && !left_files ? RowAction::TrashRight : action;
}

bool act_with_progress(TableContext& ctx, QWidget& window, RowAction action,
                       const std::vector<ActedRow>& rows) {
    // Made at the first bytes, after the question: a dialog made before would show itself over
    // the question once its minimum duration passed.
    std::unique_ptr<QProgressDialog> progress;
    ActionContext actx{ctx.state, ctx.ui, ctx.update_log};
    // Both callbacks refer to locals of this function, so they must not be called after it
    // returns.
    actx.progress = [&](qint64 done, qint64 total) {
        if (!progress) {
            if (done >= total) {
                return;  // done before it was needed
            }
            progress = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0,
                                                         1000, &window);
            progress->setWindowTitle(window.windowTitle());
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(500);
            // Reaching the maximum would otherwise reset and hide the dialog.
            progress->setAutoReset(false);
            progress->setAutoClose(false);
            progress->setValue(0);
        }
        progress->setLabelText(
            QStringLiteral("%1 of %2 bytes")
                .arg(QLocale::system().toString(done), QLocale::system().toString(total)));
        // The bar counts thousandths, as byte counts may exceed an int: 3000 of 4000 bytes gives
        // 750. On a modal dialog setValue also processes events, which lets a click on Cancel
        // register.
        progress->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
    };
    // Until the dialog exists, nothing can have been cancelled.
    actx.cancelled = [&progress] { return progress && progress->wasCanceled(); };
    return act_on_rows(actx, action, rows);
}

}  // namespace quorlin
