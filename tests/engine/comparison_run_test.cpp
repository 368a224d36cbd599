#include "engine/comparison_run.h"

#include "engine/folder_scan.h"
#include "run_fixture.h"
#include "support/system_call_faults.h"
#include "support/unprivileged.h"
#include "support/worked_example.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>
#include <QTimeZone>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::RunFixture;

const QString kStart = QStringLiteral("Starting collecting files...");
const QString kScanned = QStringLiteral("Done. Start comparing...");
const QString kStopped = QStringLiteral("Comparing stopped.");
const QString kPaused = QStringLiteral("Comparing paused.");
const QString kResumed = QStringLiteral("Comparing resumed.");

// The two log items of the report at the normal end of a run.
QStringList report(int examined, int same, int different, int only_left, int only_right,
                   bool ignore_content) {
    const QString box = QStringLiteral(
                            "Report: \r\n# of pairs examined totally: %1\r\n%2%3\r\n"
                            "# of different pairs: %4\r\n# of files only left has: %5\r\n"
                            "# of files only right has: %6\r\n")
                            .arg(examined)
                            .arg(ignore_content ? QStringLiteral("# of pairs of same size: ")
                                                : QStringLiteral("# of identical pairs: "))
                            .arg(same)
                            .arg(different)
                            .arg(only_left)
                            .arg(only_right);
    return {QStringLiteral("Done.\r\n"), box + QStringLiteral("----------\r\n")};
}

class ComparisonRun : public RunFixture {
protected:
    // The log lines of the main loop in the order of the left list, from a line for each path.
    QStringList in_left_order(const QMap<QString, QString>& line_of) const {
        QStringList lines;
        for (const QString& path : state.left_files) {
            lines << line_of.value(path, QStringLiteral("<no line for %1>").arg(path));
        }
        return lines;
    }

    void expect_idle_after_run() {
        EXPECT_FALSE(state.running);
        EXPECT_FALSE(view.controls_running);
        EXPECT_EQ(view.progress_value, 0);
        EXPECT_EQ(view.status, QString());
    }

    // The worked example, the left root typed with a trailing separator.
    void make_worked_example() {
        testing::make_worked_example(tree);
        view.left_text = left_root() + u'/';
        view.right_text = right_root();
    }

    void check_worked_example(bool ignore_content) {
        EXPECT_EQ(entries(state.left_files),
                  (QStringList({QStringLiteral("\\x.txt"), QStringLiteral("\\z.txt"),
                                QStringLiteral("\\sub\\y.txt")})))
            << "a folder's files come before its subfolders; x and z in listing order";
        const QString x = QStringLiteral("\\x.txt");
        const QString z = QStringLiteral("\\z.txt");
        const QString y = QStringLiteral("\\sub\\y.txt");
        QMap<QString, QString> line_of;
        line_of[x] = x + (ignore_content ? QStringLiteral(" has the same size.")
                                         : QStringLiteral(" is identical."));
        line_of[z] = z + QStringLiteral(" doesn't exist under ") + right_root() + u'.';
        line_of[y] = y + (ignore_content ? QStringLiteral(" has differenet size.")
                                         : QStringLiteral(" is different in size and content."));
        EXPECT_EQ(view.log, QStringList({kStart, kScanned}) + in_left_order(line_of) +
                                report(3, 1, 1, 1, 1, ignore_content));

        EXPECT_EQ(entries(state.identical), QStringList({QStringLiteral("\\x.txt&10&10")}));
        EXPECT_EQ(entries(state.only_left), QStringList({QStringLiteral("\\z.txt&3")}));
        EXPECT_EQ(entries(state.size_diff), QStringList({QStringLiteral("\\sub\\y.txt&5&7")}));
        EXPECT_EQ(entries(state.only_right), QStringList({QStringLiteral("\\w.txt&4")}));
        EXPECT_TRUE(state.content_diff.empty());
        EXPECT_EQ(state.examined, 3);
        EXPECT_EQ(state.n_same, 1);
        EXPECT_EQ(state.n_different, 1);
        EXPECT_EQ(state.n_only_left, 1);
        EXPECT_EQ(state.n_only_right, 1);

        EXPECT_EQ(state.left_root, left_root());
        EXPECT_EQ(state.right_root, right_root());
        EXPECT_EQ(recent.load_recent(QStringLiteral("left")), QStringList({left_root()}));
        EXPECT_EQ(recent.load_recent(QStringLiteral("right")), QStringList({right_root()}));
        EXPECT_EQ(view.reload_count, 1);

        EXPECT_EQ(view.progress_maximum, 3);
        EXPECT_EQ(view.progress_values, (std::vector<double>{1, 2, 3}));
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("Report"));
        EXPECT_EQ(ui.boxes()[0].icon, MessageIcon::Information);
        EXPECT_EQ(ui.boxes()[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(ui.boxes()[0].text + QStringLiteral("----------\r\n"), view.log.back());
        expect_idle_after_run();
        EXPECT_EQ(view.calls.first(), QStringLiteral("enter"));
        EXPECT_EQ(view.calls.last(), QStringLiteral("leave"));
        // Four folders listed, one gate per left path, and without Ignore Content one gate at
        // the end of the only block compared.
        EXPECT_EQ(pumps(PumpMode::PaintOnly), 4);
        EXPECT_EQ(pumps(PumpMode::Poll), ignore_content ? 3 : 4);
        EXPECT_EQ(pumps(PumpMode::WaitForEvent), 0);
    }
};

TEST_F(ComparisonRun, WorkedExample) {
    make_worked_example();
    view.ignore = false;
    run_comparison(ctx);
    check_worked_example(false);
    EXPECT_EQ(view.statuses, QStringList({QStringLiteral("Checking 10/10 b...")}));
}

TEST_F(ComparisonRun, WorkedExampleIgnoringContent) {
    make_worked_example();
    view.ignore = true;
    run_comparison(ctx);
    check_worked_example(true);
    EXPECT_TRUE(view.statuses.isEmpty());
}

TEST_F(ComparisonRun, ChecksInTheirOrder) {
    tree.file(QStringLiteral("plain.txt"), "x");
    const QString missing = tree.path(QStringLiteral("missing"));
    const QString a = left_root();
    const QString file = tree.path(QStringLiteral("plain.txt"));
    struct Row {
        QString left;
        QString right;
        const char* message;
    };
    const Row rows[] = {
        {QString(), QString(), "Left path cannot be blank."},
        {QString(), a, "Left path cannot be blank."},
        {missing, QString(), "Right path cannot be blank."},
        {a, QString(), "Right path cannot be blank."},
        {missing, missing, "Left dir does not exist."},
        {file, a, "Left dir does not exist."},
        {QStringLiteral("  "), a, "Left dir does not exist."},
        {a, missing, "Right dir does not exist."},
        {a, file, "Right dir does not exist."},
    };
    // A previous run's results stay as they were.
    add_entry(QStringLiteral("\\old&1&1"), state.identical);
    state.n_same = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        ui.clear_records();
        view.log.clear();
        view.calls.clear();
        view.left_text = row.left;
        view.right_text = row.right;
        run_comparison(ctx);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.boxes()[0].text, QString::fromLatin1(row.message));
        EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(ui.boxes()[0].icon, MessageIcon::Error);
        EXPECT_EQ(ui.boxes()[0].buttons, MessageButtons::Ok);
        EXPECT_TRUE(view.log.isEmpty());
        EXPECT_TRUE(view.calls.isEmpty());
        EXPECT_EQ(ui.pump_count(), 0);
        EXPECT_EQ(entries(state.identical), QStringList({QStringLiteral("\\old&1&1")}));
        EXPECT_EQ(state.n_same, 1);
        EXPECT_FALSE(state.running);
    }
    EXPECT_TRUE(recent.load_recent(QStringLiteral("left")).isEmpty());
}

TEST_F(ComparisonRun, RootsLoseOneTrailingSeparator) {
    left(QStringLiteral("x.txt"), "1");
    right(QStringLiteral("x.txt"), "1");
    struct Row {
        QString typed;
        QString root;
    };
    const Row rows[] = {
        {left_root(), left_root()},
        {left_root() + u'/', left_root()},
        {left_root() + u'\\', left_root()},
        {left_root() + QStringLiteral("//"), left_root() + u'/'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        view.log.clear();
        view.left_text = row.typed;
        view.right_text = row.typed;
        run_comparison(ctx);
        EXPECT_EQ(state.left_root, row.root);
        EXPECT_EQ(state.right_root, row.root);
        EXPECT_EQ(entries(state.left_files), QStringList({QStringLiteral("\\x.txt")}));
        EXPECT_EQ(entries(state.identical), QStringList({QStringLiteral("\\x.txt&1&1")}));
        EXPECT_TRUE(recent.load_recent(QStringLiteral("left")).contains(row.root));
    }
}

// Runs body in a forked child whose file system root is the tree, and returns what it returned
// (std::nullopt when the child could not be made or did not finish). Needs root, as the suite
// runs in CI.
std::optional<QByteArray> run_in_root_of(const testing::TempTree& tree,
                                         const std::function<QByteArray()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        bool ok = ::chroot(tree.native(QString()).constData()) == 0 && ::chdir("/") == 0;
        if (ok) {
            const QByteArray out = body();
            ok = ::write(fds[1], out.constData(), static_cast<size_t>(out.size())) == out.size();
        }
        ::_exit(ok ? 0 : 1);  // the test's destructors belong to the parent
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}

// A root that is only a separator is the top of the file system: it keeps its separator in the
// state, the recent store and the log.
TEST(ComparisonRunAtTheTop, RootThatIsOnlyASeparatorStaysAsTyped) {
    testing::TempTree tree;
    tree.file(QStringLiteral("l/x"), "1");
    tree.file(QStringLiteral("l/only"), "22");
    tree.file(QStringLiteral("x"), "1");
    tree.folder(QStringLiteral("settings"));
    for (const QString& typed : {QStringLiteral("/"), QStringLiteral("\\")}) {
        SCOPED_TRACE(typed.toStdString());
        QFile::remove(tree.path(QStringLiteral("settings/quorlin.ini")));
        const std::optional<QByteArray> out = run_in_root_of(tree, [&typed] {
            CompareState state;
            testing::FakeRunView view;
            testing::ScriptedUiServices ui;
            RecentFolders recent(QStringLiteral("/settings/quorlin.ini"));
            view.recent = &recent;
            RunContext ctx{state, view, ui};
            view.left_text = QStringLiteral("/l");
            view.right_text = typed;
            run_comparison(ctx);
            QStringList lines = view.log;
            lines << state.right_root << recent.load_recent(QStringLiteral("right"));
            return lines.join(u'\n').toUtf8();
        });
        ASSERT_TRUE(out.has_value()) << "the run at the top of the tree did not finish";
        const QStringList lines = QString::fromUtf8(*out).split(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("\\x has the same size."))) << out->data();
        EXPECT_TRUE(lines.contains(QStringLiteral("\\only doesn't exist under ") + typed + u'.'))
            << out->data();
        EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({typed, typed})) << out->data();
    }
}

TEST_F(ComparisonRun, LeftTreeWithNoFiles) {
    tree.folder(QStringLiteral("a/empty/deeper"));
    right(QStringLiteral("r1"), "12");
    right(QStringLiteral("r2"), "");
    // A click that arrives during the scans finds no gate to act at.
    ui.at_pump(1, [this] { stop_run(ctx); });
    run_comparison(ctx);
    EXPECT_EQ(view.progress_maximum, 0);
    EXPECT_TRUE(view.progress_values.empty());
    EXPECT_EQ(pumps(PumpMode::Poll), 0);
    QStringList expected;
    for (const QString& path : state.right_files) {
        expected << path + (path == QLatin1String("\\r1") ? QStringLiteral("&2")
                                                          : QStringLiteral("&0"));
    }
    EXPECT_EQ(expected.size(), 2);
    EXPECT_EQ(entries(state.only_right), expected);
    EXPECT_EQ(view.log, QStringList({kStart, kScanned}) + report(0, 0, 0, 0, 2, true));
}

// A native name that holds "\" is its own file: it is never read as two levels, and a folder
// named so is descended.
TEST_F(ComparisonRun, NamesWithABackslashAreReachedAsThemselves) {
    left(QStringLiteral("dir\\f"), "AAAA");
    right(QStringLiteral("dir\\f"), "BBBBBB");
    left(QStringLiteral("dir/f"), "same");
    right(QStringLiteral("dir/f"), "same");
    left(QStringLiteral("x\\y/in"), "12");
    right(QStringLiteral("x\\y/in"), "13");
    view.ignore = false;
    run_comparison(ctx);
    const QString odd = QStringLiteral("\\dir\uf05cf");
    const QString real = QStringLiteral("\\dir\\f");
    const QString inner = QStringLiteral("\\x\uf05cy\\in");
    QMap<QString, QString> line_of;
    line_of[odd] = odd + QStringLiteral(" is different in size and content.");
    line_of[real] = real + QStringLiteral(" is identical.");
    line_of[inner] = inner + QStringLiteral(" is different in content only.");
    EXPECT_EQ(view.log, QStringList({kStart, kScanned}) + in_left_order(line_of) +
                            report(3, 1, 2, 0, 0, false));
    EXPECT_EQ(entries(state.identical), QStringList({real + QStringLiteral("&4&4")}));
    EXPECT_EQ(entries(state.size_diff), QStringList({odd + QStringLiteral("&4&6")}));
    EXPECT_EQ(entries(state.content_diff), QStringList({inner + QStringLiteral("&2&2")}));
    EXPECT_TRUE(state.only_left.empty());
    EXPECT_TRUE(state.only_right.empty());
}

TEST_F(ComparisonRun, LeftFileMissingWhenItsTurnComes) {
    // The file of slot k is deleted while the gate before it holds the run. The path after a
    // missing one follows without a gate; when the missing one is the last, the right-only pass
    // follows.
    right(QStringLiteral("p"), "1");
    right(QStringLiteral("q"), "2");
    right(QStringLiteral("r"), "3");
    for (const int k : {1, 2}) {
        SCOPED_TRACE(k);
        left(QStringLiteral("p"), "1");
        left(QStringLiteral("q"), "2");
        view.log.clear();
        view.progress_values.clear();
        ui.clear_records();
        QString gone;
        at_poll(k, [this, k, &gone] {
            while_held([this, k, &gone] {
                gone = state.left_root + state.left_files.at(k);
                ASSERT_TRUE(QFile::remove(FileSystem::to_native(gone)));
            });
        });
        run_comparison(ctx);
        const QString other = state.left_files.at(3 - k);
        const QString missing_line =
            gone + QStringLiteral(" doesn't exist; its name could contain illegal characters.");
        const QString other_line = other + QStringLiteral(" has the same size.");
        EXPECT_EQ(view.log, QStringList({kStart, kScanned}) +
                                (k == 1 ? QStringList({missing_line, other_line})
                                        : QStringList({other_line, missing_line})) +
                                report(2, 1, 0, 0, 1, true));
        EXPECT_EQ(pumps(PumpMode::Poll), k == 1 ? 1 : 2);
        EXPECT_EQ(entries(state.only_right), QStringList({QStringLiteral("\\r&1")}));
        EXPECT_EQ(view.progress_values, std::vector<double>{k == 1 ? 2.0 : 1.0});
        ASSERT_EQ(state.unread.size(), 1U);
        EXPECT_EQ(state.unread[0].kind, UnreadPath::Kind::Gone);
        EXPECT_FALSE(state.unread[0].right_side);
        EXPECT_EQ(state.unread[0].full_path, gone);
    }
}

TEST_F(ComparisonRun, RightFileThatVanishedAfterTheScan) {
    for (const bool ignore_content : {true, false}) {
        SCOPED_TRACE(ignore_content);
        view.log.clear();
        view.ignore = ignore_content;
        left(QStringLiteral("f"), "12345");
        right(QStringLiteral("f"), "12345");
        const QString gone = right_root() + QStringLiteral("\\f");
        at_poll(1, [this] { ASSERT_TRUE(QFile::remove(tree.path(QStringLiteral("b/f")))); });
        run_comparison(ctx);
        EXPECT_EQ(view.log,
                  (QStringList(
                       {kStart, kScanned,
                        gone + QStringLiteral(" doesn't exist; you shouldn't invoke sameSize()"),
                        QStringLiteral("\\f") +
                            (ignore_content ? QStringLiteral(" has differenet size.")
                                            : QStringLiteral(" is different in size and content.")),
                        gone + QStringLiteral(" doesn't exist; you shouldn't invoke get_size()")}) +
                   report(1, 0, 1, 0, 0, ignore_content)));
        EXPECT_EQ(entries(state.size_diff), QStringList({QStringLiteral("\\f&5&0")}));
        ui.clear_records();
    }
}

// The sizes of the paths only the right tree has are taken after the main loop, in the order of
// the right list, over more paths than one batch of the helpers: a file deleted at the last gate
// gets its note and a size of 0.
TEST_F(ComparisonRun, RightOnlySizesAreTakenAfterTheMainLoopInListOrder) {
    view.ignore = true;
    for (const char* name : {"f1", "f2", "f3"}) {
        left(QString::fromLatin1(name), "12");
        right(QString::fromLatin1(name), "12");
    }
    for (int k = 0; k < 700; ++k) {
        right(QStringLiteral("r%1").arg(k), QByteArray(1 + k % 5, 'x'));
    }
    const QString gone = QStringLiteral("\\r345");
    at_poll(3, [this] { ASSERT_TRUE(QFile::remove(tree.path(QStringLiteral("b/r345")))); });
    run_comparison(ctx);

    QStringList expected;
    for (const QString& path : state.right_files) {
        if (path.startsWith(QStringLiteral("\\r"))) {
            const int k = path.mid(2).toInt();
            expected << path + u'&' + QString::number(path == gone ? 0 : 1 + k % 5);
        }
    }
    ASSERT_EQ(expected.size(), 700);
    EXPECT_EQ(entries(state.only_right), expected);
    ASSERT_GE(view.log.size(), 6);
    EXPECT_EQ(
        view.log.at(5),
        right_root() + gone + QStringLiteral(" doesn't exist; you shouldn't invoke get_size()"));
    EXPECT_EQ(view.log.mid(6), report(3, 3, 0, 0, 700, true));
}

TEST_F(ComparisonRun, NamesDifferingOnlyInCaseAreDifferentPaths) {
    left(QStringLiteral("A.txt"), "abc");
    right(QStringLiteral("a.txt"), "abc");
    run_comparison(ctx);
    EXPECT_EQ(entries(state.only_left), QStringList({QStringLiteral("\\A.txt&3")}));
    EXPECT_EQ(entries(state.only_right), QStringList({QStringLiteral("\\a.txt&3")}));
    EXPECT_EQ(view.log,
              QStringList({kStart, kScanned,
                           QStringLiteral("\\A.txt doesn't exist under ") + right_root() + u'.'}) +
                  report(1, 0, 0, 1, 1, true));
}

TEST_F(ComparisonRun, PairsOfEqualSize) {
    // Two empty files are identical without a status or a gate of their own; under Ignore Content
    // equal sizes are enough, whatever the bytes.
    struct Row {
        QByteArray left;
        QByteArray right;
        bool ignore_content;
        const char* text;
        ResultTable CompareState::*table;
        int polls;
    };
    const Row rows[] = {
        {"", "", false, " is identical.", &CompareState::identical, 1},
        {"abc", "abd", true, " has the same size.", &CompareState::identical, 1},
        {"abc", "abd", false, " is different in content only.", &CompareState::content_diff, 1},
        {"abc", "abc", false, " is identical.", &CompareState::identical, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        left(QStringLiteral("e"), row.left);
        right(QStringLiteral("e"), row.right);
        view.log.clear();
        view.statuses.clear();
        view.ignore = row.ignore_content;
        ui.clear_records();
        run_comparison(ctx);
        const QString size = QString::number(row.left.size());
        EXPECT_EQ(entries(state.*row.table),
                  QStringList({QStringLiteral("\\e&") + size + u'&' + size}));
        EXPECT_EQ(view.log.mid(2, 1),
                  QStringList({QStringLiteral("\\e") + QLatin1String(row.text)}));
        EXPECT_EQ(pumps(PumpMode::Poll), row.polls);
        if (row.left.isEmpty() || row.ignore_content) {
            EXPECT_TRUE(view.statuses.isEmpty());
        }
    }
}

TEST_F(ComparisonRun, EveryTabledFileKeepsTheModificationTimeItWasProbedWith) {
    // Each file gets a time of its own, so a time taken from the wrong side or entry shows.
    struct File {
        const char* path;
        QByteArray bytes;
        qint64 seconds;
    };
    const File files[] = {
        {"a/only_left", "1", 1000}, {"b/only_right", "22", 2000}, {"a/same", "s", 3000},
        {"b/same", "s", 3001},      {"a/content", "x", 4000},     {"b/content", "y", 4001},
        {"a/size", "x", 5000},      {"b/size", "yy", 5001},
    };
    for (const File& f : files) {
        tree.file(QString::fromLatin1(f.path), f.bytes);
        const timespec times[2] = {{f.seconds, 7}, {f.seconds, 7}};
        ASSERT_EQ(::utimensat(AT_FDCWD,
                              QFile::encodeName(tree.path(QString::fromLatin1(f.path))).constData(),
                              times, 0),
                  0);
    }
    view.ignore = false;
    run_comparison(ctx);
    auto ns = [](qint64 seconds) { return seconds * 1000000000 + 7; };
    struct Row {
        TableKind kind;
        qint64 first;
        qint64 second;
    };
    const Row rows[] = {
        {TableKind::OnlyLeft, ns(1000), EntryTimes::kUnknown},
        {TableKind::OnlyRight, ns(2000), EntryTimes::kUnknown},
        {TableKind::Identical, ns(3000), ns(3001)},
        {TableKind::ContentOnly, ns(4000), ns(4001)},
        {TableKind::SizeAndContent, ns(5000), ns(5001)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        ASSERT_EQ(state.table(row.kind).last(), 1);
        EXPECT_EQ(state.times(row.kind).at(1).first, row.first);
        EXPECT_EQ(state.times(row.kind).at(1).second, row.second);
    }
    reset_state(state);
    EXPECT_EQ(state.times(TableKind::Identical).at(1).first, EntryTimes::kUnknown);
}

TEST_F(ComparisonRun, UnwritableRecentStoreDoesNotStopTheRun) {
    // The store's folder is a plain file, so the store can be neither created nor written.
    tree.file(QStringLiteral("blocker"), "x");
    RecentFolders blocked(tree.path(QStringLiteral("blocker/quorlin.ini")));
    view.recent = &blocked;
    left(QStringLiteral("x"), "1");
    right(QStringLiteral("x"), "1");
    run_comparison(ctx);
    EXPECT_EQ(view.log, (QStringList({kStart, kScanned, QStringLiteral("\\x has the same size.")}) +
                         report(1, 1, 0, 0, 0, true)));
}

TEST_F(ComparisonRun, FilesOfFourGibibytesAreTabledWithTheirSizes) {
    // Sparse files: sized without reading them; the content run stops at the first difference.
    const qint64 big = (qint64{1} << 32) + 7;
    sparse_pair(big, 100);
    const QString sizes = QStringLiteral("\\big&4294967303&4294967303");
    view.ignore = true;
    run_comparison(ctx);
    EXPECT_EQ(entries(state.identical), QStringList({sizes}));
    view.ignore = false;
    run_comparison(ctx);
    EXPECT_EQ(entries(state.content_diff), QStringList({sizes}));
    EXPECT_TRUE(view.statuses.contains(QStringLiteral("Checking 101/4294967303 b...")));
}

// Makes below the folder native a chain of folders named top, then 200 letters d a level, each
// holding a file f, going on past the longest path the system takes. Returns the relative paths
// of the files that can be listed, and sets too_long to the relative path of the first folder
// that cannot be.
QStringList make_chain(const QByteArray& native, const QByteArray& top, QString& too_long) {
    QStringList reachable;
    const QByteArray name(200, 'd');
    QByteArray path = native;
    QString relative;
    int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (QByteArray level = top; fd >= 0 && path.size() < PATH_MAX + 300; level = name) {
        if (::mkdirat(fd, level.constData(), 0755) != 0) {
            break;
        }
        const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += '/' + level;
        relative += u'\\' + QString::fromLatin1(level);
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (file >= 0) {
            ::close(file);
        }
        if (path.size() < PATH_MAX) {
            reachable << relative + QStringLiteral("\\f");
        } else if (too_long.isEmpty()) {
            too_long = relative;
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return reachable;
}

TEST_F(ComparisonRun, FoldersThatCannotBeReadAreSaidDuringTheScans) {
    left(QStringLiteral("shared"), "s");
    right(QStringLiteral("shared"), "s");
    // The same two chains on both sides: the first folder of each past the limit.
    QString too_long[2];
    QStringList reachable;
    for (int k = 0; k < 2; ++k) {
        const QByteArray top = "deep" + QByteArray::number(k);
        reachable += make_chain(tree.native(QStringLiteral("a")), top, too_long[k]);
        QString same;
        make_chain(tree.native(QStringLiteral("b")), top, same);
        ASSERT_EQ(same, too_long[k]);
    }
    // The files below the limit, on either side, are in no list, so the only path only on the
    // right is this one.
    right(QStringLiteral("deep0/inside"), "i");

    run_comparison(ctx);

    QStringList lines{kStart};
    QStringList unread_folders;
    // Left first, each tree in the scan's order: deep0 and deep1 in the listing order of its root.
    for (const QString& root : {left_root(), right_root()}) {
        const QStringList order = tree.listing_order(QFileInfo(root).fileName());
        const bool deep0_first = order.indexOf("deep0") < order.indexOf("deep1");
        for (const int k : {deep0_first ? 0 : 1, deep0_first ? 1 : 0}) {
            lines << root + too_long[k] +
                         QStringLiteral(" cannot be read; what it holds is left out.");
            unread_folders << (root == right_root() ? QStringLiteral("R ") : QStringLiteral("L ")) +
                                  root + too_long[k];
        }
    }
    QStringList recorded;
    for (const UnreadPath& unread : state.unread) {
        EXPECT_EQ(unread.kind, UnreadPath::Kind::Folder);
        recorded << (unread.right_side ? QStringLiteral("R ") : QStringLiteral("L ")) +
                        unread.full_path;
    }
    EXPECT_EQ(recorded, unread_folders);
    lines << kScanned;
    for (const QString& path : state.left_files) {
        lines << path + QStringLiteral(" has the same size.");
    }
    const int pairs = static_cast<int>(reachable.size()) + 1;
    EXPECT_EQ(view.log, lines + report(pairs, pairs, 0, 0, 1, true));
    EXPECT_EQ(state.left_files.last(), pairs);
    EXPECT_EQ(entries(state.only_right), QStringList{QStringLiteral("\\deep0\\inside&1")});
    EXPECT_TRUE(state.only_left.empty());
}

// The right tree is listed ahead while the left one is taken; a change to it while the scans were
// held (by a modal window the user had open) is seen.
TEST_F(ComparisonRun, TheRightTreeChangedWhileTheScansWereHeldIsReadAsItIsThen) {
    constexpr int kLeftFolders = 120;
    for (int i = 0; i < kLeftFolders; ++i) {
        left(QStringLiteral("L%1/f").arg(i), "f");
    }
    right(QStringLiteral("R/y"), "y");
    right(QStringLiteral("R/S/z"), "z");
    // The last repaint of the left scan: its root and every folder below it come first.
    ui.at_pump(kLeftFolders + 1, [this] {
        while_held([this] {
            right(QStringLiteral("R/new"), "n");
            ASSERT_TRUE(QDir(tree.path(QStringLiteral("b/R/S"))).removeRecursively());
        });
    });
    run_comparison(ctx);
    EXPECT_EQ(pumps(PumpMode::PaintOnly), kLeftFolders + 1 + 2);
    QStringList only_right = entries(state.only_right);
    only_right.sort();
    EXPECT_EQ(only_right, (QStringList{QStringLiteral("\\R\\new&1"), QStringLiteral("\\R\\y&1")}));
    EXPECT_EQ(state.n_only_left, kLeftFolders);
}

// ---- Pause, Resume, Stop, Reset and closing at chosen yields ----------------------------------

class RunControlDuringRun : public ComparisonRun {
protected:
    // Four left paths, each with an identical right file.
    void make_four_pairs(const QByteArray& bytes = "0123456789") {
        for (const char* name : {"p1", "p2", "p3", "p4"}) {
            left(QString::fromLatin1(name), bytes);
            right(QString::fromLatin1(name), bytes);
        }
    }
    // One identical pair "f" of ten bytes, compared by content in blocks of block_size, with the
    // log and the records of an earlier round cleared.
    void make_content_pair(qint64 block_size) {
        left(QStringLiteral("f"), "0123456789");
        right(QStringLiteral("f"), "0123456789");
        view.log.clear();
        ui.clear_records();
        view.ignore = false;
        ctx.block_size = block_size;
    }
    QString line(int slot, const char* text) const {
        return state.left_files.at(slot) + QLatin1String(text);
    }
    QStringList same_size_lines(int from, int to) const {
        QStringList lines;
        for (int i = from; i <= to; ++i) {
            lines << line(i, " has the same size.");
        }
        return lines;
    }
};

TEST_F(RunControlDuringRun, PauseThenResumeInTheSameYield) {
    make_four_pairs();
    at_poll(2, [this] {
        pause_resume(ctx);
        pause_resume(ctx);
    });
    run_comparison(ctx);
    EXPECT_EQ(view.log, QStringList({kStart, kScanned}) + same_size_lines(1, 1) +
                            QStringList({kResumed}) + same_size_lines(2, 4) +
                            report(4, 4, 0, 0, 0, true));
    EXPECT_EQ(pumps(PumpMode::WaitForEvent), 0);
    EXPECT_EQ(view.pause_caption, QStringLiteral("&Pause"));
}

TEST_F(RunControlDuringRun, LongPauseLogsItsNoticeOnce) {
    make_four_pairs();
    at_poll(3, [this] { pause_resume(ctx); });
    at_wait(40, [this] { pause_resume(ctx); });
    run_comparison(ctx);
    EXPECT_EQ(view.log, QStringList({kStart, kScanned}) + same_size_lines(1, 2) +
                            QStringList({kPaused, kResumed}) + same_size_lines(3, 4) +
                            report(4, 4, 0, 0, 0, true));
    // A held run sleeps in the pump instead of polling.
    EXPECT_EQ(pumps(PumpMode::WaitForEvent), 40);
    EXPECT_EQ(pumps(PumpMode::Poll), 4);
}

TEST_F(RunControlDuringRun, StopWhilePaused) {
    make_four_pairs();
    at_poll(2, [this] { pause_resume(ctx); });
    at_wait(3, [this] {
        EXPECT_EQ(view.pause_caption, QStringLiteral("R&esume"));
        stop_run(ctx);
        EXPECT_EQ(view.pause_caption, QStringLiteral("&Pause"));
    });
    run_comparison(ctx);
    EXPECT_EQ(view.log, QStringList({kStart, kScanned}) + same_size_lines(1, 1) +
                            QStringList({kPaused, kStopped}));
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(state.examined, 0);
    EXPECT_EQ(state.n_same, 1);
    EXPECT_TRUE(state.paused);
    EXPECT_TRUE(state.stop_requested);
    expect_idle_after_run();
}

TEST_F(RunControlDuringRun, StopDuringTheScansActsAtTheFirstGate) {
    make_four_pairs();
    ui.at_pump(1, [this] { stop_run(ctx); });  // a repaint pump of the left scan
    run_comparison(ctx);
    EXPECT_EQ(ui.pump_modes().front(), PumpMode::PaintOnly);
    EXPECT_EQ(view.log, (QStringList({kStart, kScanned, kStopped})));
    EXPECT_EQ(state.left_files.last(), 4);
    EXPECT_TRUE(state.identical.empty());
}

TEST_F(RunControlDuringRun, StopDuringTheScansAbandonsThemAtOnce) {
    // Each tree has a file in its root and one in each of its folders, so that every folder's
    // turn is one repaint of the scans.
    constexpr int kFolders = 40;
    left(QStringLiteral("top"), "t");
    right(QStringLiteral("top"), "t");
    for (int i = 0; i < kFolders; ++i) {
        left(QStringLiteral("L%1/f").arg(i), "f");
        right(QStringLiteral("R%1/f").arg(i), "f");
    }
    struct Row {
        const char* what;
        int stop_at_repaint;  // the left root's turn is the first, the right root's kFolders + 2
    };
    const Row rows[] = {
        {"in the left scan", 3},
        {"at the right root's turn", kFolders + 2},
        {"in the right scan", kFolders + 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        view.log.clear();
        ui.clear_records();
        at_pump_of(PumpMode::PaintOnly, row.stop_at_repaint, [this] { stop_run(ctx); });
        std::optional<testing::SystemCallFaults> faults;
        faults.emplace();
        run_comparison(ctx);
        const int folders_listed = faults->count(testing::SystemCallFaults::Call::Opendir);
        faults.reset();
        EXPECT_EQ(view.log, (QStringList({kStart, kScanned, kStopped})));
        for (const TableKind kind :
             {TableKind::OnlyLeft, TableKind::OnlyRight, TableKind::Identical,
              TableKind::ContentOnly, TableKind::SizeAndContent}) {
            EXPECT_EQ(state.table(kind).last(), 0) << static_cast<int>(kind);
        }
        EXPECT_EQ(state.examined, 0);
        EXPECT_TRUE(ui.boxes().empty());
        // The scans took no folder after the stop; the first gate then ended the run.
        EXPECT_EQ(pumps(PumpMode::PaintOnly), row.stop_at_repaint);
        EXPECT_EQ(pumps(PumpMode::Poll), 1);
        if (ctx.helpers == 0) {
            // Nobody lists ahead: only the folders whose turn came before the stop were read.
            EXPECT_EQ(folders_listed, row.stop_at_repaint - 1);
        }
        expect_idle_after_run();
    }
}

TEST_F(RunControlDuringRun, StopDuringTheScansOfALeftTreeWithoutFilesSoFar) {
    // A run that passes no gate is not stopped: while the left tree has shown no file, it may hold
    // none, and the scans go on.
    tree.folder(QStringLiteral("a/empty"));
    right(QStringLiteral("r"), "r");
    ui.at_pump(1, [this] { stop_run(ctx); });
    run_comparison(ctx);
    EXPECT_EQ(view.log, QStringList({kStart, kScanned}) + report(0, 0, 0, 0, 1, true));
    EXPECT_EQ(entries(state.only_right), QStringList({QStringLiteral("\\r&1")}));

    // Once a file is in the left list, the stop ends the scans.
    left(QStringLiteral("sub/f"), "f");
    right(QStringLiteral("more/g"), "g");
    view.log.clear();
    ui.clear_records();
    at_pump_of(PumpMode::PaintOnly, 1, [this] { stop_run(ctx); });
    run_comparison(ctx);
    EXPECT_EQ(view.log, (QStringList({kStart, kScanned, kStopped})));
    EXPECT_EQ(entries(state.left_files), QStringList({QStringLiteral("\\sub\\f")}));
    EXPECT_TRUE(state.only_right.empty());
    // The left root and its folders that come before "sub" in its listing, and sub itself.
    const QStringList order = tree.listing_order(QStringLiteral("a"));
    const int before_sub = static_cast<int>(order.indexOf(QStringLiteral("sub")));
    ASSERT_GE(before_sub, 0);
    EXPECT_EQ(pumps(PumpMode::PaintOnly), 1 + before_sub + 1);
}

TEST_F(RunControlDuringRun, PauseAndResetDuringTheScans) {
    make_four_pairs();
    for (int i = 0; i < 5; ++i) {
        left(QStringLiteral("d%1/f").arg(i), "f");
    }
    // A pause still holds the first gate; the scans read both trees whole.
    at_pump_of(PumpMode::PaintOnly, 2, [this] { pause_resume(ctx); });
    at_wait(1, [this] { pause_resume(ctx); });
    run_comparison(ctx);
    EXPECT_EQ(view.log.mid(0, 4), (QStringList({kStart, kScanned, kPaused, kResumed})));
    EXPECT_EQ(state.left_files.last(), 9);
    EXPECT_EQ(state.only_left.last(), 5);
    EXPECT_EQ(pumps(PumpMode::PaintOnly), 6 + 1);

    // A reset ends the scans, and leaves the emptied lists as they are.
    view.log.clear();
    ui.clear_records();
    at_pump_of(PumpMode::PaintOnly, 3, [this] { reset(); });
    run_comparison(ctx);
    EXPECT_EQ(view.log, QStringList({kStart}));
    EXPECT_EQ(pumps(PumpMode::PaintOnly), 3);
    EXPECT_EQ(state.left_files.last(), 0);
    EXPECT_EQ(state.right_files.last(), 0);
    EXPECT_FALSE(state.running);
}

TEST_F(RunControlDuringRun, StopDuringAContentComparison) {
    // Stop at the second block of the second pair, and at the last block of the last pair.
    struct Row {
        int stop_at_poll;
        int lines_before;
        const char* what;
    };
    // Each pair has one gate of the main loop and three blocks of 4 bytes, so 4 polls per pair.
    const Row rows[] = {{7, 1, "second pair"}, {16, 3, "last block of the last pair"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        make_four_pairs("0123456789ab");
        view.ignore = false;
        view.log.clear();
        view.progress_values.clear();
        ui.clear_records();
        ctx.block_size = 4;
        at_poll(row.stop_at_poll, [this] { stop_run(ctx); });
        run_comparison(ctx);
        QStringList expected{kStart, kScanned};
        for (int i = 1; i <= row.lines_before; ++i) {
            expected << line(i, " is identical.");
        }
        expected << kStopped;
        EXPECT_EQ(view.log, expected);
        EXPECT_EQ(state.n_same, row.lines_before);
        EXPECT_EQ(state.identical.last(), row.lines_before);
        EXPECT_EQ(static_cast<int>(view.progress_values.size()), row.lines_before);
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_EQ(state.examined, 0);
        expect_idle_after_run();
    }
}

TEST_F(RunControlDuringRun, ShowDuringARunSeesTheTablesSoFar) {
    make_four_pairs();
    left(QStringLiteral("only"), "1");
    QStringList shown;
    at_poll(4, [this, &shown] {
        // What the viewer shows at the fourth gate: the three paths classified so far, each
        // counter agreeing with its table.
        EXPECT_EQ(state.n_same, state.identical.last());
        EXPECT_EQ(state.n_only_left, state.only_left.last());
        shown = entries(state.identical) + entries(state.only_left);
    });
    run_comparison(ctx);
    EXPECT_EQ(shown.size(), 3);
    for (const QString& entry : shown) {
        EXPECT_TRUE(entries(state.identical).contains(entry) ||
                    entries(state.only_left).contains(entry));
    }
    EXPECT_EQ(state.examined, 5);
    EXPECT_EQ(state.n_same + state.n_only_left, 5);
}

TEST_F(RunControlDuringRun, ResetDuringTheMainLoop) {
    make_four_pairs();
    QStringList before_reset;
    at_poll(3, [this, &before_reset] {
        before_reset = view.log;
        reset();
    });
    run_comparison(ctx);
    EXPECT_EQ(before_reset.size(), 4) << "two path lines before the reset";
    EXPECT_EQ(view.log, before_reset) << "nothing after it";
    EXPECT_TRUE(state.left_files.empty());
    EXPECT_TRUE(state.identical.empty());
    EXPECT_EQ(state.n_same, 0);
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(pumps(PumpMode::Poll), 3);
    expect_idle_after_run();
}

TEST_F(RunControlDuringRun, ResetDuringAContentComparison) {
    make_four_pairs("0123456789ab");
    view.ignore = false;
    ctx.block_size = 4;
    at_poll(6, [this] { reset(); });  // inside the comparison of the second pair
    run_comparison(ctx);
    EXPECT_EQ(view.log, (QStringList({kStart, kScanned, view.log.value(2)})));
    EXPECT_TRUE(view.log.value(2).endsWith(QLatin1String(" is identical.")));
    EXPECT_TRUE(state.identical.empty());
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(pumps(PumpMode::Poll), 6);
    expect_idle_after_run();
}

TEST_F(RunControlDuringRun, ResetThenANewStartRunsToItsEndFirst) {
    make_four_pairs("0123456789ab");
    tree.file(QStringLiteral("c/only.txt"), "c");
    tree.file(QStringLiteral("d/only.txt"), "cc");
    view.ignore = false;
    ctx.block_size = 4;
    int nested_runs = 0;
    at_poll(6, [this, &nested_runs] {
        reset();
        view.left_text = tree.path(QStringLiteral("c"));
        view.right_text = tree.path(QStringLiteral("d"));
        ++nested_runs;
        run_comparison(ctx);
        EXPECT_FALSE(state.running);
    });
    run_comparison(ctx);
    ASSERT_EQ(nested_runs, 1);
    // The old run left without another line; the newer run's results are intact.
    const QStringList newer =
        QStringList({kStart, kScanned, QStringLiteral("\\only.txt has differenet size.")}) +
        report(1, 0, 1, 0, 0, true);
    ASSERT_GE(view.log.size(), 3);
    EXPECT_EQ(view.log.mid(3), newer);
    EXPECT_EQ(state.left_root, tree.path(QStringLiteral("c")));
    EXPECT_EQ(entries(state.size_diff), QStringList({QStringLiteral("\\only.txt&1&2")}));
    EXPECT_EQ(state.examined, 1);
    EXPECT_EQ(state.n_different, 1);
    EXPECT_TRUE(state.identical.empty());
    EXPECT_EQ(ui.boxes().size(), 1u);
    expect_idle_after_run();
    EXPECT_EQ(recent.load_recent(QStringLiteral("left")),
              (QStringList({left_root(), tree.path(QStringLiteral("c"))})));
}

TEST_F(RunControlDuringRun, ClosingTheWindowEndsTheRunWithoutTouchingIt) {
    struct Row {
        bool ignore_content;
        bool while_paused;
        const char* what;
    };
    const Row rows[] = {{true, false, "main loop"},
                        {false, false, "content comparison"},
                        {true, true, "held by a pause"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        make_four_pairs("0123456789ab");
        view.ignore = row.ignore_content;
        view.is_closing = false;
        view.calls.clear();
        ui.clear_records();
        ctx.block_size = 4;
        qsizetype calls_at_close = -1;
        const auto close = [this, &calls_at_close] {
            view.is_closing = true;
            calls_at_close = view.calls.size();
        };
        if (row.while_paused) {
            at_poll(2, [this] { pause_resume(ctx); });
            at_wait(5, close);
        } else {
            at_poll(3, close);
        }
        run_comparison(ctx);
        EXPECT_EQ(view.calls.size(), calls_at_close) << "nothing touched the window after it began "
                                                        "to close";
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_FALSE(state.running);
        EXPECT_EQ(state.examined, 0);
    }
}

// ---- Files that change or cannot be read during a run -----------------------------------------

TEST_F(RunControlDuringRun, FileThatShrinksWhileItIsCompared) {
    left(QStringLiteral("f"), "0123456789ab");
    right(QStringLiteral("f"), "0123456789ab");
    view.ignore = false;
    ctx.block_size = 4;
    // The gate after the first block, held by a modal window: what was read ahead is dropped, so
    // the rest is read as the file is now.
    at_poll(2, [this] {
        while_held([this] {
            QFile f(tree.path(QStringLiteral("b/f")));
            ASSERT_TRUE(f.resize(6));
        });
    });
    run_comparison(ctx);
    const QString left_path = left_root() + QStringLiteral("\\f");
    const QString right_path = right_root() + QStringLiteral("\\f");
    EXPECT_EQ(view.log, (QStringList({kStart, kScanned,
                                      QStringLiteral("size of ") + left_path +
                                          QStringLiteral(": 12 vs size of ") + right_path +
                                          QStringLiteral(": 6 => different size but sameContent() "
                                                         "is invoked."),
                                      QStringLiteral("\\f is different in size and content.")}) +
                         report(1, 0, 1, 0, 0, false)));
    EXPECT_EQ(entries(state.size_diff), QStringList({QStringLiteral("\\f&12&6")}));
    EXPECT_TRUE(ui.boxes().size() == 1u && ui.boxes()[0].title == QLatin1String("Report"))
        << "no other box";
}

TEST_F(RunControlDuringRun, SizesAreTakenAgainAfterAComparisonThatHeldTheRun) {
    // The right file is deleted while the third gate holds the run (a modal window, or a pause):
    // the comparison reads on from its open handle, and the entry's sizes are taken afresh.
    enum class Hold { Modal, Pause };
    for (const Hold hold : {Hold::Modal, Hold::Pause}) {
        SCOPED_TRACE(static_cast<int>(hold));
        make_content_pair(1);
        const auto remove = [this] {
            ASSERT_TRUE(QFile::remove(tree.path(QStringLiteral("b/f"))));
        };
        QStringList held_lines;
        if (hold == Hold::Modal) {
            at_poll(3, [this, remove] { while_held(remove); });
        } else {
            at_poll(3, [this] { pause_resume(ctx); });
            at_wait(1, [this, remove] {
                remove();
                pause_resume(ctx);
            });
            held_lines = QStringList({kPaused, kResumed});
        }
        run_comparison(ctx);
        const QString right_path = right_root() + QStringLiteral("\\f");
        EXPECT_EQ(
            view.log,
            QStringList({kStart, kScanned}) + held_lines +
                QStringList({QStringLiteral("\\f is identical."),
                             right_path + QStringLiteral(
                                              " doesn't exist; you shouldn't invoke get_size()")}) +
                report(1, 1, 0, 0, 0, false));
        EXPECT_EQ(entries(state.identical), QStringList({QStringLiteral("\\f&10&0")}));
    }
}

TEST_F(RunControlDuringRun, SizesAreTakenAgainAfterAComparisonThatReadPastAGate) {
    // The right file grows while its own comparison goes on, nothing holding the run: the entry
    // has the sizes the files have when the comparison ends, not those of the step's probe.
    for (const qint64 block_size : {qint64{1}, qint64{4}}) {
        SCOPED_TRACE(block_size);
        make_content_pair(block_size);
        // The gate after the first block.
        at_poll(2, [this] {
            QFile f(tree.path(QStringLiteral("b/f")));
            ASSERT_TRUE(f.open(QIODevice::Append));
            ASSERT_EQ(f.write("abcde"), 5);
        });
        run_comparison(ctx);
        EXPECT_EQ(view.log, QStringList({kStart, kScanned, QStringLiteral("\\f is identical.")}) +
                                report(1, 1, 0, 0, 0, false));
        EXPECT_EQ(entries(state.identical), QStringList({QStringLiteral("\\f&10&15")}));
    }
}

TEST_F(RunControlDuringRun, APairChangedWhileTheRunWasHeldIsComparedAgainFromItsFirstByte) {
    enum class Change { None, Grown, RewrittenInPlace, Replaced };
    struct Row {
        const char* what;
        Change change;
        qint64 block_size;
        int hold_at_poll;  // poll 1 is the step's gate, the comparison's gates follow
        bool modal;        // held by a modal window instead of a pause
        const char* line;
        const char* entry;
    };
    const Row rows[] = {
        // Both files get the same new length; they differ past the old end only.
        {"grown, in the middle", Change::Grown, 1, 4, false, " is different in content only.",
         "\\f&11&11"},
        {"grown, at the last gate", Change::Grown, 1, 11, false, " is different in content only.",
         "\\f&11&11"},
        {"grown, a pair read whole", Change::Grown, 64, 2, false, " is different in content only.",
         "\\f&11&11"},
        {"grown, blocks read ahead", Change::Grown, 4, 2, true, " is different in content only.",
         "\\f&11&11"},
        // The first byte, compared already, changes; the size stays, the time does not.
        {"rewritten in place", Change::RewrittenInPlace, 1, 5, true,
         " is different in content only.", "\\f&10&10"},
        {"rewritten, a pair read whole", Change::RewrittenInPlace, 64, 2, true,
         " is different in content only.", "\\f&10&10"},
        {"replaced by another file", Change::Replaced, 1, 5, false,
         " is different in content only.", "\\f&10&10"},
        {"unchanged", Change::None, 1, 5, false, " is identical.", "\\f&10&10"},
    };
    const QDateTime long_ago(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* side : {"a/f", "b/f"}) {
            tree.file(QString::fromLatin1(side), "0123456789");
            QFile f(tree.path(QString::fromLatin1(side)));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(long_ago, QFileDevice::FileModificationTime));
        }
        view.log.clear();
        view.statuses.clear();
        ui.clear_records();
        view.ignore = false;
        ctx.block_size = row.block_size;
        const auto change = [this, &row, &long_ago] {
            switch (row.change) {
                case Change::None:
                    break;
                case Change::Grown:
                    for (const auto& [side, byte] :
                         {std::pair{"a/f", "A"}, std::pair{"b/f", "B"}}) {
                        QFile f(tree.path(QString::fromLatin1(side)));
                        ASSERT_TRUE(f.open(QIODevice::Append));
                        ASSERT_EQ(f.write(byte), 1);
                    }
                    break;
                case Change::RewrittenInPlace: {
                    QFile f(tree.path(QStringLiteral("b/f")));
                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                    ASSERT_EQ(f.write("X"), 1);
                    break;
                }
                case Change::Replaced: {
                    // Another file of the same size and time takes the name.
                    tree.file(QStringLiteral("b/new"), "X123456789");
                    QFile f(tree.path(QStringLiteral("b/new")));
                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                    ASSERT_TRUE(f.setFileTime(long_ago, QFileDevice::FileModificationTime));
                    f.close();
                    ASSERT_EQ(::rename(QFile::encodeName(tree.path(QStringLiteral("b/new"))),
                                       QFile::encodeName(tree.path(QStringLiteral("b/f")))),
                              0);
                    break;
                }
            }
        };
        QStringList held_lines;
        if (row.modal) {
            at_poll(row.hold_at_poll, [this, change] { while_held(change); });
        } else {
            at_poll(row.hold_at_poll, [this] { pause_resume(ctx); });
            at_wait(1, [this, change] {
                change();
                pause_resume(ctx);
            });
            held_lines = QStringList({kPaused, kResumed});
        }
        run_comparison(ctx);
        EXPECT_EQ(view.log, QStringList({kStart, kScanned}) + held_lines +
                                QStringList({QStringLiteral("\\f") + QLatin1String(row.line)}) +
                                report(1, row.change == Change::None ? 1 : 0,
                                       row.change == Change::None ? 0 : 1, 0, 0, false));
        const ResultTable& table =
            row.change == Change::None ? state.identical : state.content_diff;
        EXPECT_EQ(entries(table), QStringList({QString::fromLatin1(row.entry)}));
        if (row.block_size < 10) {
            // Compared again: the label counts from the first block once more.
            const QString first = QStringLiteral("Checking %1/").arg(row.block_size);
            const auto from_first =
                std::count_if(view.statuses.begin(), view.statuses.end(),
                              [&first](const QString& text) { return text.startsWith(first); });
            EXPECT_EQ(from_first, row.change == Change::None ? 1 : 2)
                << view.statuses.join(u' ').toStdString();
        }
    }
}

TEST_F(RunControlDuringRun, StopWhileAChangedPairHeldTheRun) {
    // A stop that ends the hold ends the run, however the files changed meanwhile: "Comparing
    // stopped." once, and the pair in no table.
    for (const qint64 block_size : {qint64{1}, qint64{64}}) {
        SCOPED_TRACE(block_size);
        make_content_pair(block_size);
        at_poll(2, [this] { pause_resume(ctx); });
        at_wait(1, [this] {
            // The same bytes again, one more of them on each side.
            left(QStringLiteral("f"), "0123456789+");
            right(QStringLiteral("f"), "0123456789+");
            stop_run(ctx);
        });
        run_comparison(ctx);
        EXPECT_EQ(view.log, (QStringList({kStart, kScanned, kPaused, kStopped})));
        EXPECT_TRUE(state.identical.empty());
        EXPECT_TRUE(ui.boxes().empty());
    }
}

TEST_F(RunControlDuringRun, FilesChangedWhileThePumpHeldTheRunAreReadAsTheyAreThen) {
    // The run reads files a few steps ahead of the step that reports them. A file changed while
    // the run was held (here, by a pause at the second gate) must be reported as it is after the
    // change, however long before its own step it was first read.
    constexpr int kPairs = 40;
    for (int i = 0; i < kPairs; ++i) {
        const QByteArray bytes = QByteArray::number(1000 + i);
        left(QStringLiteral("p%1").arg(i), bytes);
        right(QStringLiteral("p%1").arg(i), bytes);
    }
    view.ignore = false;
    QString changed;
    at_poll(2, [this] { pause_resume(ctx); });
    at_wait(1, [this, &changed] {
        changed = state.left_files.at(kPairs - 2);
        QFile f(QString::fromUtf8(FileSystem::to_native(state.right_root + changed)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
        ASSERT_EQ(f.write("#"), 1);
        f.close();
        pause_resume(ctx);
    });
    run_comparison(ctx);
    ASSERT_FALSE(changed.isEmpty());
    QStringList identical;
    for (const QString& path : state.left_files) {
        if (path != changed) {
            identical << path + QStringLiteral("&4&4");
        }
    }
    EXPECT_EQ(entries(state.identical), identical);
    EXPECT_EQ(entries(state.content_diff), QStringList({changed + QStringLiteral("&4&4")}));
    EXPECT_TRUE(view.log.contains(changed + QStringLiteral(" is different in content only.")));
}

TEST_F(ComparisonRun, PseudoFilesComparedWithThemselvesAreIdentical) {
    // Each file of this folder reports the size of a page and holds a line.
    const QString folder = QStringLiteral("/sys/devices/system/cpu/cpu0/topology");
    if (!QFile::exists(folder + QStringLiteral("/core_id"))) {
        GTEST_SKIP() << "no /sys here";
    }
    view.left_text = folder;
    view.right_text = folder;
    view.ignore = false;
    run_comparison(ctx);
    ASSERT_GT(state.left_files.last(), 1);
    QStringList identical;
    QStringList lines;
    for (const QString& path : state.left_files) {
        const qint64 size = QFileInfo(folder + QString(path).replace(u'\\', u'/')).size();
        identical << QStringLiteral("%1&%2&%2").arg(path).arg(size);
        lines << path + QStringLiteral(" is identical.");
    }
    EXPECT_EQ(entries(state.identical), identical);
    EXPECT_TRUE(state.size_diff.empty());
    EXPECT_EQ(view.log, QStringList({kStart, kScanned}) + lines +
                            report(static_cast<int>(state.left_files.last()),
                                   static_cast<int>(state.left_files.last()), 0, 0, 0, false));
}

TEST_F(ComparisonRun, EveryTableFollowsTheOrderOfItsList) {
    // Paths in several folders, some on one side only, each with the entry the run must give it.
    // A table holds its entries in the order of its list (the right list for the only-right
    // table), whatever order the hash indexes keep.
    struct Row {
        const char* name;
        const char* left;   // nullptr: not on the left
        const char* right;  // nullptr: not on the right
        TableKind kind;
        const char* entry;
    };
    const Row rows[] = {
        {"f0", "aa", "aa", TableKind::Identical, "\\f0&2&2"},
        {"f1", "a", nullptr, TableKind::OnlyLeft, "\\f1&1"},
        {"d0/f2", "aaa", "aaaa", TableKind::SizeAndContent, "\\d0\\f2&3&4"},
        {"d0/f3", "", "", TableKind::Identical, "\\d0\\f3&0&0"},
        {"d0/f4", nullptr, "bbbbb", TableKind::OnlyRight, "\\d0\\f4&5"},
        {"d0/f5", "abc", "abd", TableKind::Identical, "\\d0\\f5&3&3"},
        {"d1/f6", "aaaa", "aa", TableKind::SizeAndContent, "\\d1\\f6&4&2"},
        {"d1/f7", "a", "a", TableKind::Identical, "\\d1\\f7&1&1"},
        {"d1/f8", "aaaaaa", nullptr, TableKind::OnlyLeft, "\\d1\\f8&6"},
        {"d1/e/f9", "aa", "aa", TableKind::Identical, "\\d1\\e\\f9&2&2"},
        {"d1/e/f10", nullptr, "", TableKind::OnlyRight, "\\d1\\e\\f10&0"},
        {"d1/e/f11", "a", "aaa", TableKind::SizeAndContent, "\\d1\\e\\f11&1&3"},
        {"d2/f12", "aaa", nullptr, TableKind::OnlyLeft, "\\d2\\f12&3"},
        {"d2/f13", nullptr, "a", TableKind::OnlyRight, "\\d2\\f13&1"},
        {"d2/f14", "aaaa", "aaaa", TableKind::Identical, "\\d2\\f14&4&4"},
        {"d3/f15", "aa", "a", TableKind::SizeAndContent, "\\d3\\f15&2&1"},
    };
    for (const Row& row : rows) {
        if (row.left != nullptr) {
            left(QString::fromLatin1(row.name), row.left);
        }
        if (row.right != nullptr) {
            right(QString::fromLatin1(row.name), row.right);
        }
    }
    view.ignore = true;
    run_comparison(ctx);

    // The path of an entry is the entry up to its first "&".
    const auto path_of = [](const QString& entry) { return entry.section(u'&', 0, 0); };
    for (const TableKind kind : {TableKind::OnlyLeft, TableKind::OnlyRight, TableKind::Identical,
                                 TableKind::ContentOnly, TableKind::SizeAndContent}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const PathList& list = kind == TableKind::OnlyRight ? state.right_files : state.left_files;
        QStringList expected;
        for (const QString& path : list) {
            for (const Row& row : rows) {
                const QString entry = QString::fromLatin1(row.entry);
                if (row.kind == kind && path_of(entry) == path) {
                    expected << entry;
                }
            }
        }
        EXPECT_EQ(entries(state.table(kind)), expected);
        EXPECT_EQ(entries(state.table(kind)).size(),
                  std::count_if(std::begin(rows), std::end(rows),
                                [kind](const Row& row) { return row.kind == kind; }));
    }
}

// With filters in force, one more line before the comparison says what they left out of each
// tree: entries the run would otherwise have listed, a folder once whatever it holds. What they
// leave out is in no table and no counter, and a path left out on one side only is one-sided.
TEST_F(ComparisonRun, WhatTheFiltersLeaveOutIsCountedOnceAndComparedNowhere) {
    left(QStringLiteral("a.o"), "1");
    left(QStringLiteral("sub/b.o"), "2");
    left(QStringLiteral("build/x"), "3");
    left(QStringLiteral("build/deeper/y"), "4");
    left(QStringLiteral(".hidden.o"), "5");  // hidden, and not compared: not counted
    left(QStringLiteral("same.txt"), "s");
    left(QStringLiteral("only.log"), "l");
    left(QStringLiteral(".gitignore"), "*.log\n");
    right(QStringLiteral("c.o"), "6");
    right(QStringLiteral("same.txt"), "s");
    right(QStringLiteral("only.log"), "l");
    view.ignore = false;

    const struct {
        const char* what;
        FilterOptions filters;
        QStringList before_comparing;
        QStringList lines;  // of the main loop, in any order
        int same;
        int only_left;
        int only_right;
    } rows[] = {
        {"no filters",
         {},
         {},
         {"\\a.o doesn't exist under R.", "\\sub\\b.o doesn't exist under R.",
          "\\build\\x doesn't exist under R.", "\\build\\deeper\\y doesn't exist under R.",
          "\\same.txt is identical.", "\\only.log is identical."},
         2,
         4,
         1},
        {"the user's rules",
         {QStringLiteral("*.o\nbuild/\n"), false, false},
         {"Left out by the filters: 2 files and 1 folder on the left, 1 file and 0 folders on "
          "the right."},
         {"\\same.txt is identical.", "\\only.log is identical."},
         2,
         0,
         0},
        // The left tree's .gitignore decides for the left tree alone.
        {"the trees' rules",
         {QStringLiteral("*.o"), true, false},
         {"Left out by the filters: 3 files and 0 folders on the left, 1 file and 0 folders on "
          "the right."},
         {"\\build\\x doesn't exist under R.", "\\build\\deeper\\y doesn't exist under R.",
          "\\same.txt is identical."},
         1,
         2,
         1},
        {"hidden entries alone",
         {QString(), false, true},
         {"Left out by the filters: 0 files and 0 folders on the left, 0 files and 0 folders on "
          "the right."},
         {"\\a.o doesn't exist under R.", "\\sub\\b.o doesn't exist under R.",
          "\\build\\x doesn't exist under R.", "\\build\\deeper\\y doesn't exist under R.",
          "\\same.txt is identical.", "\\only.log is identical.",
          "\\.hidden.o doesn't exist under R.", "\\.gitignore doesn't exist under R."},
         2,
         6,
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ctx.filters = row.filters;
        run_comparison(ctx);
        ASSERT_GE(view.log.size(), 2 + row.before_comparing.size());
        EXPECT_EQ(view.log.mid(0, 2 + row.before_comparing.size()),
                  QStringList{kStart} + row.before_comparing + QStringList{kScanned});
        QStringList lines = view.log.mid(2 + row.before_comparing.size(), row.lines.size());
        QStringList expected = row.lines;
        expected.replaceInStrings(QStringLiteral("under R."),
                                  QStringLiteral("under ") + right_root() + u'.');
        lines.sort();
        expected.sort();
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(view.log.mid(2 + row.before_comparing.size() + row.lines.size()),
                  report(static_cast<int>(row.lines.size()), row.same, 0, row.only_left,
                         row.only_right, false));
        EXPECT_EQ(state.only_left.last(), row.only_left);
        EXPECT_EQ(state.only_right.last(), row.only_right);
        view.log.clear();
    }
}

// A file of rules that cannot be read is named in the log, and the run goes on without its
// rules: an unreadable file and a .gitignore that is a link, the root's own among them.
TEST_F(ComparisonRun, RulesThatCannotBeReadAreNamedAndNotUsed) {
    left(QStringLiteral(".gitignore"), "*.log\n");
    left(QStringLiteral("sub/.gitignore"), "*.tmp\n");
    left(QStringLiteral("sub/a.tmp"), "t");
    left(QStringLiteral("b.log"), "l");
    left(QStringLiteral("linked/c.tmp"), "c");
    tree.link(QStringLiteral("a/linked/.gitignore"), tree.path(QStringLiteral("a/sub/.gitignore")));
    ASSERT_EQ(::chmod(tree.native(QStringLiteral("a/.gitignore")).constData(), 0), 0);
    ASSERT_EQ(::chmod(tree.native(QStringLiteral("a/sub/.gitignore")).constData(), 0), 0);
    // The unprivileged user must reach the tree (a temporary folder is private).
    ASSERT_EQ(::chmod(tree.native(QString()).constData(), 0755), 0);
    ctx.filters = {QString(), true, false};
    const std::optional<QByteArray> out = testing::run_unprivileged([this] {
        run_comparison(ctx);
        return (view.log.join(u'\n') + QStringLiteral("\n--\n") +
                QString::number(state.n_only_left))
            .toUtf8();
    });
    ASSERT_TRUE(out.has_value()) << "the unprivileged run did not finish";
    const QString text = QString::fromUtf8(*out);
    const QString note = QStringLiteral(" cannot be read; its rules are not used.");
    for (const QString& file : {left_root() + QStringLiteral("\\.gitignore"),
                                left_root() + QStringLiteral("\\sub\\.gitignore"),
                                left_root() + QStringLiteral("\\linked\\.gitignore")}) {
        EXPECT_TRUE(text.contains(file + note + u'\n')) << text.toStdString();
    }
    for (const char* compared : {"\\b.log", "\\sub\\a.tmp", "\\linked\\c.tmp"}) {
        EXPECT_TRUE(text.contains(QLatin1String(compared) + QStringLiteral(" doesn't exist")))
            << compared;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Left out by the filters: 0 files and 0 folders")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n--\n3"))) << text.toStdString();
}

}  // namespace
}  // namespace quorlin
