#include "engine/step_probes.h"

#include "engine/run_control.h"
#include "run_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::RunFixture;

class StepProbesTest : public RunFixture {
protected:
    static constexpr int kPairs = 40;
    static constexpr int kChanged = 30;  // the slot whose right file changes

    StepProbesTest() {
        state.running = true;
        view.ignore = false;
        state.left_root = left_root();
        state.right_root = right_root();
        for (int i = 1; i <= kPairs; ++i) {
            const QString name = QStringLiteral("p%1").arg(i);
            left(name, QByteArray::number(1000 + i));
            right(name, QByteArray::number(1000 + i));
            state.left_files.append(QStringLiteral("\\") + name);
            state.right_files.append(QStringLiteral("\\") + name);
        }
    }

    void change_right_file() {
        QFile f(tree.path(QStringLiteral("b/p%1").arg(kChanged)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
        ASSERT_EQ(f.write("#"), 1);
    }

    // The probes of slots from to kPairs; the changed slot's one must have matched or not.
    void expect_probes(StepProbes& probes, int from, bool changed_matches) {
        for (int i = from; i <= kPairs; ++i) {
            SCOPED_TRACE(i);
            const PairProbe probe = probes.take(i);
            ASSERT_TRUE(probe.whole.has_value());
            EXPECT_EQ(probe.whole->mismatch, i == kChanged && !changed_matches ? 0 : -1);
        }
    }
};

TEST_F(StepProbesTest, ProbesTakenAheadStandUntilSomethingHoldsTheRun) {
    const PathIndex right_index(state.right_files);

    // Nothing held the run: the probes taken ahead stand for the files' state, even for a file
    // that changed after its probe was taken.
    {
        StepProbes probes(ctx, right_index);
        probes.take(1);
        probes.wait_ahead();
        change_right_file();
        expect_probes(probes, 2, true);
    }

    // A paused gate held the run after the probes were taken ahead: they are taken again, and
    // the changed file is read as it is now.
    tree.file(QStringLiteral("b/p%1").arg(kChanged), QByteArray::number(1000 + kChanged));
    StepProbes probes(ctx, right_index);
    probes.take(1);
    probes.wait_ahead();
    at_poll(1, [this] { pause_resume(ctx); });
    at_wait(1, [this] {
        change_right_file();
        pause_resume(ctx);
    });
    EXPECT_FALSE(pause_gate(ctx));
    expect_probes(probes, 2, false);
}

TEST_F(StepProbesTest, BoxesAndModalWindowsHoldTheRunLikeAPause) {
    const PathIndex right_index(state.right_files);
    StepProbes probes(ctx, right_index);
    probes.take(1);
    probes.wait_ahead();
    // A handler that opens a box during a gate: the user may change files while it is open.
    at_poll(1, [this] {
        ui.on_next_box([this] { change_right_file(); });
        ui.message_box(QStringLiteral("x"), MessageButtons::Ok, MessageIcon::None, QString());
    });
    EXPECT_FALSE(pause_gate(ctx));
    expect_probes(probes, 2, false);
}

}  // namespace
}  // namespace quorlin
