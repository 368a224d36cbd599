#include "engine/file_pool.h"
#include "engine/folder_scan.h"

#include "support/system_call_faults.h"
#include "support/temp_tree.h"

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using testing::SystemCallFaults;
using testing::TempTree;
using Call = SystemCallFaults::Call;

// Polls until the condition holds; false when it still does not after half a minute, so that a
// fault fails the test instead of hanging it.
bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QStringList scan(const QString& root) {
    CompareState state;
    PathList list;
    FolderScan(state.file_system, root, root.size(), QStringLiteral("*.*"), {}, 0).collect(list);
    QStringList out;
    for (const QString& s : list) {
        out << s;
    }
    return out;
}

// A listing that gives no entry types needs a status call for every entry. Once one is slow (a
// share), the status calls of the folder's next entries are in flight together, and the scan
// still finds what a listing with types finds, in the same order.
TEST(SlowCalls, AListingWithoutTypesMakesItsStatusCallsTogether) {
    if (file_pool_threads() < 2) {
        GTEST_SKIP() << "too few helpers";
    }
    TempTree tree;
    for (int i = 0; i < 24; ++i) {
        tree.file(QStringLiteral("f%1").arg(i), "x");
    }
    tree.file("sub/s1", "s");
    tree.file("sub/s2", "s");
    tree.file(".hidden", "h");
    tree.fifo("fifo");
    tree.link("link_file", tree.path("f1"));
    tree.link("link_dir", tree.path("sub"));
    const QStringList expected = scan(tree.root());
    ASSERT_EQ(expected.size(), 24 + 1 + 2);

    QStringList got;
    {
        SystemCallFaults faults;
        faults.list_without_types();
        faults.hold(Call::Stat);
        std::thread scanning([&] { got = scan(tree.root()); });
        // The first status call is slow: held well beyond what a call to memory takes.
        const bool first = eventually([&] { return faults.held(Call::Stat) >= 1; });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        faults.let_pass(Call::Stat, 1);
        // The next ones wait side by side.
        const bool together = first && eventually([&] { return faults.held(Call::Stat) >= 3; });
        faults.release(Call::Stat);
        scanning.join();
        EXPECT_TRUE(first);
        EXPECT_TRUE(together) << "status calls in flight at once: at most one";
    }
    EXPECT_EQ(got, expected);
}

// The same listing ends where it fails, with what came before the failure, whether its status
// calls are made in turn or together.
TEST(SlowCalls, AListingWithoutTypesThatFailsPartWayEndsThere) {
    TempTree tree;
    for (int i = 0; i < 40; ++i) {
        tree.file(QStringLiteral("f%1").arg(i), "x");
    }
    // The names among the first ten entries the system lists, "." and ".." counted among them.
    QStringList first_ten;
    if (DIR* dir = ::opendir(tree.native(QString()).constData())) {
        for (int i = 0; i < 10; ++i) {
            const dirent* entry = ::readdir(dir);
            if (entry != nullptr && entry->d_name[0] != '.') {
                first_ten << u'\\' + QString::fromUtf8(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow);
        if (slow && file_pool_threads() < 2) {
            continue;
        }
        QStringList got;
        bool unreadable = false;
        {
            SystemCallFaults faults;
            faults.list_without_types();
            faults.fail(Call::Readdir, EIO, 1, 10);
            if (slow) {
                faults.hold(Call::Stat);
            }
            std::thread scanning([&] {
                CompareState state;
                PathList list;
                ScanHooks hooks;
                hooks.unreadable = [&unreadable](const QString&) { unreadable = true; };
                FolderScan(state.file_system, tree.root(), tree.root().size(),
                           QStringLiteral("*.*"), hooks, 0)
                    .collect(list);
                for (const QString& s : list) {
                    got << s;
                }
            });
            if (slow) {
                EXPECT_TRUE(eventually([&] { return faults.held(Call::Stat) >= 1; }));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                faults.release(Call::Stat);
            }
            scanning.join();
        }
        EXPECT_EQ(got, first_ten);
        EXPECT_TRUE(unreadable);
    }
}

}  // namespace
}  // namespace quorlin
