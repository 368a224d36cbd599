// quorlin_bench_scan LEFT RIGHT: scans both roots exactly as a run does (root_len set to each
// root's length, the pattern "*.*", the helpers of the file pool) and prints the wall time of the
// two scans, the peak memory and the number of files found on each side.

#include "bench_metrics.h"
#include "engine/compare_state.h"
#include "engine/file_pool.h"
#include "engine/folder_scan.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace quorlin;
    using namespace quorlin::bench;
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorlin_bench_scan LEFT RIGHT\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    CompareState state;
    state.left_root = QString::fromLocal8Bit(argv[1]);
    state.right_root = QString::fromLocal8Bit(argv[2]);
    const QString pattern = QStringLiteral("*.*");

    const Stopwatch watch;
    {
        // As the run scans: the right tree's helpers begin with the left's.
        const int helpers = file_pool_threads();
        FolderScan left(state.file_system, state.left_root, state.left_root.size(), pattern, {},
                        helpers);
        FolderScan right(state.file_system, state.right_root, state.right_root.size(), pattern, {},
                         helpers);
        state.root_len = state.left_root.size();
        left.collect(state.left_files);
        state.root_len = state.right_root.size();
        right.collect(state.right_files);
    }
    const double wall = watch.seconds();

    print_metrics({{"wall_s", format_seconds(wall)},
                   {"peak_mib", format_mib(peak_mib())},
                   {"left_files", std::to_string(state.left_files.last())},
                   {"right_files", std::to_string(state.right_files.last())}});
    return 0;
}
