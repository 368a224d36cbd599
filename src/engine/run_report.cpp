/*
 * Ends a run by showing its five counts twice, first in the log and then in a box, both from one
 * text built once.
 */
#include "engine/run_report.h"

namespace quorlin {

void write_report(RunContext& ctx) {
    const CompareState& state = ctx.state;
    const QString crlf = QStringLiteral("\r\n");

    // With the line end that update_log adds, an empty line follows "Done.".
    ctx.view.update_log(QStringLiteral("Done.") + crlf);

    // The wording follows the Ignore Content box: with it ticked only sizes are compared, so a
    // counted pair is not known to be identical.
    const QString same_label = ctx.view.ignore_content()
                                   ? QStringLiteral("# of pairs of same size: ")
                                   : QStringLiteral("# of identical pairs: ");
    const QString box =
        QStringLiteral("Report: ") + crlf + QStringLiteral("# of pairs examined totally: ") +
        QString::number(state.examined) + crlf + same_label + QString::number(state.n_same) + crlf +
        QStringLiteral("# of different pairs: ") + QString::number(state.n_different) + crlf +
        QStringLiteral("# of files only left has: ") + QString::number(state.n_only_left) + crlf +
        QStringLiteral("# of files only right has: ") + QString::number(state.n_only_right) + crlf;
    // The log gets its copy before the box, which holds the run until it is closed.
    ctx.view.update_log(box + QStringLiteral("----------") + crlf);
    ctx.ui.message_box(box, MessageButtons::Ok, MessageIcon::Information, QStringLiteral("Report"));
}

}  // namespace quorlin
