#pragma once

#include "engine/comparison_run.h"
#include "engine/run_control.h"
#include "support/fake_run_view.h"
#include "support/qt_printers.h"
#include "support/scripted_ui_services.h"
#include "support/temp_tree.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorlin::testing {

// One comparison state, a fake main window, scripted UI services and a real recent-folder store in
// a temporary INI file, all wired into one RunContext (its helpers as QUORLIN_TEST_HELPERS says,
// when set), with a temporary tree whose folders "a" and "b" are the usual left and right roots.
class RunFixture : public ::testing::Test {
protected:
    RunFixture() : recent(tree.path(QStringLiteral("settings/quorlin.ini"))), ctx{state, view, ui} {
        view.recent = &recent;
        tree.folder(QStringLiteral("a"));
        tree.folder(QStringLiteral("b"));
        view.left_text = left_root();
        view.right_text = right_root();
        // The engine's suites run twice: with the helpers this machine gives, and with none.
        bool set = false;
        const int helpers = qEnvironmentVariableIntValue("QUORLIN_TEST_HELPERS", &set);
        if (set) {
            ctx.helpers = helpers;
        }
    }

    QString left_root() const { return tree.path(QStringLiteral("a")); }
    QString right_root() const { return tree.path(QStringLiteral("b")); }
    void left(const QString& relative, const QByteArray& bytes) {
        tree.file(QStringLiteral("a/") + relative, bytes);
    }
    void right(const QString& relative, const QByteArray& bytes) {
        tree.file(QStringLiteral("b/") + relative, bytes);
    }

    // A pair of sparse files "big" of size bytes, holding zeros but for an "x" at byte
    // differ_at of the right one: large files that cost nothing to make.
    void sparse_pair(qint64 size, qint64 differ_at) {
        for (const char* side : {"a/big", "b/big"}) {
            QFile f(tree.path(QString::fromLatin1(side)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(size));
        }
        QFile f(tree.path(QStringLiteral("b/big")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(differ_at));
        ASSERT_EQ(f.write("x"), 1);
    }

    // Runs action during the n-th pump of the given mode (counted from 1). at_poll(n) is the n-th
    // pass through a gate; the scans' repaint-only pumps and the waits of a held pause do not
    // count there. at_wait(n) is the n-th wait of a held pause.
    void at_pump_of(PumpMode mode, int n, std::function<void()> action) {
        auto count = std::make_shared<int>(0);
        ui.from_pump(1, [this, mode, n, count, action = std::move(action)] {
            if (ui.pump_modes().back() != mode || ++*count != n) {
                return false;
            }
            action();
            return true;
        });
    }
    void at_poll(int n, std::function<void()> action) {
        at_pump_of(PumpMode::Poll, n, std::move(action));
    }
    void at_wait(int n, std::function<void()> action) {
        at_pump_of(PumpMode::WaitForEvent, n, std::move(action));
    }

    // Runs action as if the user did it while a modal window (the table viewer, say) that a
    // handler opened held the run.
    void while_held(const std::function<void()>& action) { ui.run_modal(action); }

    // The two halves of Reset, in their order.
    void reset() {
        view.reset_controls();
        reset_state(state);
    }

    int pumps(PumpMode mode) const {
        int n = 0;
        for (PumpMode m : ui.pump_modes()) {
            n += m == mode ? 1 : 0;
        }
        return n;
    }

    template <typename List>
    static QStringList entries(const List& list) {
        QStringList out;
        for (const QString& s : list) {
            out << s;
        }
        return out;
    }

    TempTree tree;
    CompareState state;
    FakeRunView view;
    ScriptedUiServices ui;
    RecentFolders recent;
    RunContext ctx;
};

}  // namespace quorlin::testing
