// quorlin_bench_scan [--rules-mix] LEFT RIGHT: scans both roots exactly as a run does (root_len set
// to each root's length, the pattern "*.*", the helpers of the file pool) and prints the wall time
// of the two scans, the peak memory and the number of files found on each side.
//
// With --rules-mix the scans apply 500 rules of the mix real .gitignore files hold
// (gitignore_mix.h) as the user's rules, and the same scans without rules are timed in the same
// process just before (peer_s), after one untimed scan that warms the process itself; it also
// prints what the rules left out of each side.

#include "bench_metrics.h"
#include "engine/compare_state.h"
#include "engine/file_pool.h"
#include "engine/folder_scan.h"
#include "gitignore_mix.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace quorlin;

struct Scans {
    double seconds = 0;
    qsizetype left_files = 0;
    qsizetype right_files = 0;
    LeftOut left_out;
};

Scans scan_both(const QString& left_root, const QString& right_root, const ScanFilters& filters) {
    CompareState state;
    state.left_root = left_root;
    state.right_root = right_root;
    const QString pattern = QStringLiteral("*.*");
    Scans out;
    const bench::Stopwatch watch;
    {
        // As the run scans: the right tree's helpers begin with the left's.
        const int helpers = file_pool_threads();
        FolderScan left(state.file_system, state.left_root, state.left_root.size(), pattern, {},
                        helpers, filters);
        FolderScan right(state.file_system, state.right_root, state.right_root.size(), pattern, {},
                         helpers, filters);
        state.root_len = state.left_root.size();
        left.collect(state.left_files);
        state.root_len = state.right_root.size();
        right.collect(state.right_files);
        out.left_out.files = left.left_out().files + right.left_out().files;
        out.left_out.folders = left.left_out().folders + right.left_out().folders;
    }
    out.seconds = watch.seconds();
    out.left_files = state.left_files.last();
    out.right_files = state.right_files.last();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorlin::bench;
    const bool rules = argc == 4 && std::strcmp(argv[1], "--rules-mix") == 0;
    if (argc != 3 && !rules) {
        std::fprintf(stderr, "usage: quorlin_bench_scan [--rules-mix] LEFT RIGHT\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString left = QString::fromLocal8Bit(argv[argc - 2]);
    const QString right = QString::fromLocal8Bit(argv[argc - 1]);
    if (!rules) {
        const Scans scans = scan_both(left, right, {});
        print_metrics({{"wall_s", format_seconds(scans.seconds)},
                       {"peak_mib", format_mib(peak_mib())},
                       {"left_files", std::to_string(scans.left_files)},
                       {"right_files", std::to_string(scans.right_files)}});
        return 0;
    }
    scan_both(left, right, {});
    const Scans plain = scan_both(left, right, {});
    const Scans filtered =
        scan_both(left, right, {quorlin::IgnoreRules::parse(realistic_rules()), false, false});
    print_metrics({{"wall_s", format_seconds(filtered.seconds)},
                   {"peer_s", format_seconds(plain.seconds)},
                   {"peak_mib", format_mib(peak_mib())},
                   {"left_files", std::to_string(filtered.left_files)},
                   {"right_files", std::to_string(filtered.right_files)},
                   {"plain_left_files", std::to_string(plain.left_files)},
                   {"plain_right_files", std::to_string(plain.right_files)},
                   {"left_out_files", std::to_string(filtered.left_out.files)},
                   {"left_out_folders", std::to_string(filtered.left_out.folders)}});
    return 0;
}
