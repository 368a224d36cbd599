// quorlin_bench_filters [--seed S] [--files N] [--rounds R] [--rules FILE]: the cost of the
// filters alone. The paths of the pair of trees bench_tree_pair makes (the plan of it, nothing
// written) are walked from each root down as a scan walks them, asking a FolderFilter about
// every entry: once with 500 rules of the mix real .gitignore files hold (names, extensions,
// anchored paths, a few wildcards and negations), none of which matches a path of the pair, and
// once with no rules. Prints the median wall time of both walks over the rounds (one thread) and
// the cost the rules add per entry. --rules takes the rules from FILE instead, for a look at one
// kind of rule; those may leave entries out.

#include "bench_metrics.h"
#include "filters/folder_filter.h"
#include "gitignore_mix.h"
#include "tree_plan.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quorlin;
using namespace quorlin::bench;

// One side of the pair as a scan sees it: each folder's file names one after the other in one
// string, as a scan's listing keeps them, and its subfolders.
struct Folder {
    QString name;
    QString file_names;
    std::vector<qsizetype> name_ends;
    std::vector<std::size_t> subfolders;
};

std::vector<Folder> side_of(const TreePlan& plan, bool left) {
    std::vector<Folder> folders(plan.folders.size());
    // Parents come before their children, so a folder's parent is the folder whose path is its
    // own less the last name.
    std::vector<std::pair<std::string, std::size_t>> by_path;
    for (std::size_t i = 0; i < plan.folders.size(); ++i) {
        const PlannedFolder& planned = plan.folders[i];
        const std::size_t slash = planned.path.rfind('/');
        folders[i].name = QString::fromStdString(
            slash == std::string::npos ? planned.path : planned.path.substr(slash + 1));
        by_path.emplace_back(planned.path, i);
    }
    std::sort(by_path.begin(), by_path.end());
    for (std::size_t i = 1; i < plan.folders.size(); ++i) {
        const PlannedFolder& planned = plan.folders[i];
        const FolderSide side = planned.side;
        if ((left && side == FolderSide::RightOnly) || (!left && side == FolderSide::LeftOnly)) {
            continue;
        }
        const std::size_t slash = planned.path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : planned.path.substr(0, slash);
        const auto it = std::lower_bound(by_path.begin(), by_path.end(),
                                         std::pair<std::string, std::size_t>(parent, 0));
        folders[it->second].subfolders.push_back(i);
    }
    for (const PlannedFile& file : plan.files) {
        const bool here = left ? file.kind != FileKind::OnlyRight : file.kind != FileKind::OnlyLeft;
        if (here) {
            Folder& folder = folders[file.folder];
            folder.file_names += QString::fromStdString(file.name);
            folder.name_ends.push_back(folder.file_names.size());
        }
    }
    return folders;
}

// The walk of one side from the root down; returns the entries kept. Each name is read once
// whether or not there are rules, as a scan's listing reads it to keep it.
std::size_t walk(const std::vector<Folder>& folders, const FolderFilter& root) {
    std::size_t kept = 0;
    std::vector<std::pair<std::size_t, FolderFilter>> stack{{0, root}};
    while (!stack.empty()) {
        auto [index, filter] = std::move(stack.back());
        stack.pop_back();
        const Folder& folder = folders[index];
        const bool ask = !filter.keeps_everything();
        qsizetype start = 0;
        for (const qsizetype end : folder.name_ends) {
            const QStringView name = QStringView(folder.file_names).sliced(start, end - start);
            start = end;
            kept += name.back() != u'\0' ? 1 : 0;
            kept -= ask && filter.left_out(name, EntryKind::File) ? 1 : 0;
        }
        for (std::size_t sub : folder.subfolders) {
            const QString& name = folders[sub].name;
            if (!ask || !filter.left_out(name, EntryKind::Folder)) {
                ++kept;
                stack.emplace_back(sub, filter.for_subfolder(name));
            }
        }
    }
    return kept;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1;
    std::uint64_t files = 200000;
    int rounds = 5;
    const char* rules_file = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) {
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--files") == 0) {
            files = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--rules") == 0) {
            rules_file = argv[i + 1];
        } else {
            std::fprintf(stderr,
                         "usage: quorlin_bench_filters [--seed S] [--files N] [--rounds R]\n");
            return 2;
        }
    }
    const TreePlan plan = plan_tree_pair(seed, files);
    const std::vector<Folder> sides[] = {side_of(plan, true), side_of(plan, false)};
    std::size_t entries = 0;
    for (const auto& side : sides) {
        entries += walk(side, FolderFilter());
    }

    QString text = realistic_rules();
    if (rules_file != nullptr) {
        QFile file(QString::fromLocal8Bit(rules_file));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s cannot be read\n", rules_file);
            return 2;
        }
        text = QString::fromUtf8(file.readAll());
    }
    const IgnoreRules rules = IgnoreRules::parse(text);
    const FolderFilter with_rules = FolderFilter::for_root(rules, {}, {}, GitEntries::Listed);
    std::vector<double> none_s;
    std::vector<double> rules_s;
    for (int round = 0; round < rounds; ++round) {
        std::size_t kept = 0;
        const Stopwatch none;
        for (const auto& side : sides) {
            kept += walk(side, FolderFilter());
        }
        none_s.push_back(none.seconds());
        const Stopwatch ruled;
        for (const auto& side : sides) {
            kept += walk(side, with_rules);
        }
        rules_s.push_back(ruled.seconds());
        if (rules_file == nullptr && kept != 2 * entries) {
            std::fprintf(stderr, "the rules left out %zu entries; they must match none\n",
                         2 * entries - kept);
            return 1;
        }
    }
    const double none = median(none_s);
    const double ruled = median(rules_s);
    print_metrics({{"rules", std::to_string(rules.rules().size())},
                   {"entries", std::to_string(entries)},
                   {"none_s", format_seconds(none)},
                   {"rules_s", format_seconds(ruled)},
                   {"ns_per_entry", std::to_string(static_cast<long>(
                                        (ruled - none) * 1e9 / static_cast<double>(entries)))},
                   {"peak_mib", format_mib(peak_mib())}});
    return 0;
}
