/*
 * Plans a pair of folder trees in memory, without touching the disk, and sums the plan up as text.
 * Folders are planned first, then the files of the left side, then the right-only files, which may
 * borrow names from left-only ones, and the totals are counted last. Files refer to folders by
 * index, so the order of the folder list must not change. All choices come from one random stream:
 * adding, removing or moving a draw changes everything planned after it for the same seed.
 */
#include "tree_plan.h"

#include "random_stream.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quorlin::bench {

namespace {

// A folder this deep is not taken as a parent while the common tree grows.
constexpr int kMaxDepth = 12;

// Words for names. A few are not ASCII (valid UTF-8) and a few hold spaces. None holds "&", the
// field separator of a table entry, so the tables of a run over these trees split cleanly.
constexpr std::array<std::string_view, 40> kWords = {
    "src",     "docs",    "build",   "assets",     "photos",  "Invoices",  "data",    "old copy",
    "Backup",  "report",  "notes",   "lib",        "include", "test",      "images",  "music",
    "Archive", "tmp",     "config",  "scripts",    "résumé",  "Übersicht", "données", "日本語",
    "каталог", "Ελλάδα",  "R and D", "New Folder", "vendor",  "cache",     "modules", "release",
    "drafts",  "Q3 2024", "export",  "thumbs",     "logs",    "projects",  "samples", "misc",
};

// The empty entry gives names without an extension.
constexpr std::array<std::string_view, 12> kExtensions = {
    ".txt", ".dat", ".cpp", ".h", ".json", ".JPG", ".tar.gz", "", ".log", ".md", ".csv", ".bin",
};

// Digits come out lowest first and are reversed at the end: 71 gives "z", then "1", and so "1z".
// The do loop makes 0 come out as "0" instead of an empty string.
std::string base36(std::uint64_t n) {
    std::string digits;
    do {
        digits += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        n /= 36;
    } while (n != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string word(RandomStream& rng) {
    return std::string(kWords[rng.below(kWords.size())]);
}

// Mostly 64 B to 4 KiB, spread evenly over the powers of two; 0.5 % empty, 0.5 % 16 to 128 KiB.
std::uint32_t draw_size(RandomStream& rng) {
    // One draw picks the class: 0 to 4 is an empty file, 5 to 9 a large one, the other 990 values
    // a small one.
    const std::uint64_t r = rng.below(1000);
    if (r < 5) {
        return 0;
    }
    if (r < 10) {
        return static_cast<std::uint32_t>(rng.between(16 * 1024, 128 * 1024));
    }
    // Picking the exponent first makes each doubling equally likely. An exponent of 8 gives 256
    // plus 0 to 255, so 256 to 511; the largest small file is 2048 + 2047 = 4095 bytes.
    const std::uint64_t power = std::uint64_t{1} << rng.between(6, 11);
    return static_cast<std::uint32_t>(power + rng.below(power));
}

// Flips the letter case of every ASCII letter; other bytes (UTF-8 included) stay.
std::string flip_case(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

// Holds the state of one planning run. It serves for a single plan() call, because the result is
// moved out and the counters are not reset.
class Planner {
public:
    Planner(std::uint64_t seed, std::uint64_t files_per_side) : rng_(seed), n_(files_per_side) {}

    TreePlan plan() {
        plan_folders();
        plan_left_files();
        plan_right_only_files();
        count();
        // plan_ is a member, so a plain return would copy all the folders and files.
        return std::move(plan_);
    }

private:
    std::uint32_t add_folder(std::uint32_t parent, FolderSide side) {
        // This reference points into the vector that grows below, so it must not be used after the
        // push_back.
        const PlannedFolder& p = plan_.folders[parent];
        PlannedFolder folder;
        // The suffix is the index the new folder will have, which makes the name unique whatever
        // word is drawn. Folder 40 might be "docs_14", as 40 is 1 * 36 + 4.
        const std::string name = word(rng_) + "_" + base36(plan_.folders.size());
        folder.path = p.path.empty() ? name : p.path + "/" + name;
        folder.depth = p.depth + 1;
        folder.side = side;
        plan_.max_depth = std::max(plan_.max_depth, folder.depth);
        plan_.folders.push_back(std::move(folder));
        return static_cast<std::uint32_t>(plan_.folders.size() - 1);
    }

    // A tree grown one folder at a time: a fifth of the time below the folder made last, which
    // makes deep chains, otherwise below an earlier folder, favouring the first (shallow) ones,
    // which makes wide shallow levels.
    void plan_folders() {
        // Index 0 is the root, and its empty path tells add_folder to put no slash before a name.
        plan_.folders.push_back(PlannedFolder{});
        // About 25 files for each folder, the root included: 1000 files give 40 folders, and fewer
        // than 50 give the root alone.
        const std::uint64_t common = std::max<std::uint64_t>(1, n_ / 25);
        for (std::uint64_t i = 1; i < common; ++i) {
            // At this point i folders exist, so i - 1 is the newest and below(i) can only pick one
            // that has been made.
            auto parent = static_cast<std::uint32_t>(i - 1);
            if (!rng_.chance(200) || plan_.folders[parent].depth >= kMaxDepth) {
                do {
                    parent = static_cast<std::uint32_t>(rng_.below(i));
                    if (rng_.chance(500)) {
                        // Half of the picks are drawn again from 0 up to the first pick, which
                        // pulls them towards the early folders.
                        parent = static_cast<std::uint32_t>(rng_.below(std::uint64_t{parent} + 1));
                    }
                } while (plan_.folders[parent].depth >= kMaxDepth);
            }
            add_folder(parent, FolderSide::Both);
        }
        // Must be taken before the folders below are added: an index under this count means a
        // folder of the common tree, which common_folder and the search for twins rely on.
        common_count_ = static_cast<std::uint32_t>(plan_.folders.size());

        // Subtrees that only one side has, hung below common folders.
        const std::uint64_t one_sided = n_ >= 100 ? std::max<std::uint64_t>(1, common / 50) : 0;
        // With 10000 files there are 400 common folders and 400 / 50 = 8 one-sided folders for
        // each side. Below 100 files there are none.
        for (FolderSide side : {FolderSide::LeftOnly, FolderSide::RightOnly}) {
            std::vector<std::uint32_t>& own =
                side == FolderSide::LeftOnly ? left_only_ : right_only_;
            for (std::uint64_t i = 0; i < one_sided; ++i) {
                std::uint32_t parent = common_folder();
                // Three times in ten the new folder goes below the previous one of the same side,
                // when that is not too deep. Since own holds one side only, a parent exists
                // wherever its child does.
                if (!own.empty() && rng_.chance(300) &&
                    plan_.folders[own.back()].depth < kMaxDepth) {
                    parent = own.back();
                }
                own.push_back(add_folder(parent, side));
            }
        }

        // A few empty folders on both sides, which leave no trace in any result.
        const std::uint64_t empty = n_ >= 100 ? std::max<std::uint64_t>(1, n_ / 2000) : 0;
        // They stay empty because their indices lie past common_count_ and are not put in the
        // one-sided lists, so no file is ever assigned to them.
        for (std::uint64_t i = 0; i < empty; ++i) {
            add_folder(common_folder(), FolderSide::Both);
        }
    }

    // A common folder, biased towards the early (shallow) ones so that some folders hold many
    // files and most hold a few.
    std::uint32_t common_folder() {
        auto index = static_cast<std::uint32_t>(rng_.below(common_count_));
        if (rng_.chance(500)) {
            index = static_cast<std::uint32_t>(rng_.below(std::uint64_t{index} + 1));
        }
        return index;
    }

    std::string file_name() {
        // Left and right files share the counter, so two names can only match, even ignoring case,
        // when one is made from the other on purpose.
        return word(rng_) + "-" + base36(next_name_++) +
               std::string(kExtensions[rng_.below(kExtensions.size())]);
    }

    void plan_left_files() {
        // Whole-number division rounds down and the resize below fills the rest with identical
        // files. 100 files give 6, 8, 8 and 78; 10 files are all identical.
        const std::uint64_t only = n_ * 6 / 100;
        const std::uint64_t same_size = n_ * 8 / 100;
        const std::uint64_t size_differ = n_ * 8 / 100;
        std::vector<FileKind> kinds;
        kinds.reserve(n_);
        kinds.insert(kinds.end(), only, FileKind::OnlyLeft);
        kinds.insert(kinds.end(), same_size, FileKind::SameSizeDiffer);
        kinds.insert(kinds.end(), size_differ, FileKind::SizeDiffer);
        kinds.resize(n_, FileKind::Identical);
        // Shuffles by swapping each position with a random one at or before it. std::shuffle may
        // give another order with another standard library.
        for (std::uint64_t i = kinds.size(); i > 1; --i) {
            std::swap(kinds[i - 1], kinds[rng_.below(i)]);
        }

        // Leaves room for the right-only files too, which are as many as the left-only ones.
        plan_.files.reserve(n_ + only);
        for (FileKind kind : kinds) {
            PlannedFile file;
            file.kind = kind;
            // Only a left-only file may go into a left-only folder; the other kinds need a folder
            // that both sides have.
            file.folder = kind == FileKind::OnlyLeft && !left_only_.empty() && rng_.chance(400)
                              ? left_only_[rng_.below(left_only_.size())]
                              : common_folder();
            file.name = file_name();
            file.seed = rng_.next();
            file.left_size = draw_size(rng_);
            file.right_size = file.left_size;
            if (kind == FileKind::SameSizeDiffer) {
                // An empty file has no byte to differ in, and left_size - 1 below would wrap
                // around, so the size is raised to at least 1.
                file.left_size = file.right_size = std::max<std::uint32_t>(file.left_size, 1);
                // A difference in the first byte can end a comparison at once, while one in the
                // last byte shows only after the whole file is read.
                switch (rng_.below(3)) {
                    case 0:
                        file.differ_at = 0;
                        break;
                    case 1:
                        file.differ_at = file.left_size - 1;
                        break;
                    default:
                        file.differ_at = static_cast<std::uint32_t>(rng_.below(file.left_size));
                        break;
                }
            } else if (kind == FileKind::SizeDiffer) {
                file.right_size = different_size(file.left_size);
            }
            plan_.files.push_back(std::move(file));
        }
        only_left_count_ = only;
    }

    // Every branch returns a size other than the one given. Shrinking takes off at most the size
    // itself, so 10 becomes 0 to 9, and an empty file grows to 1 instead. Doubling adds 1 so that
    // 0 changes as well.
    std::uint32_t different_size(std::uint32_t size) {
        switch (rng_.below(4)) {
            case 0:
                return size + static_cast<std::uint32_t>(rng_.between(1, 16));
            case 1:
                return size == 0 ? 1
                                 : size - static_cast<std::uint32_t>(
                                              rng_.between(1, std::min<std::uint32_t>(size, 16)));
            case 2:
                return size * 2 + 1;
            default: {
                std::uint32_t other = draw_size(rng_);
                while (other == size) {
                    other = draw_size(rng_);
                }
                return other;
            }
        }
    }

    // As many right-only files as left-only ones, so both sides hold the same number of files.
    // A tenth of them share a left-only file's folder and name but for letter case.
    void plan_right_only_files() {
        // Twins are sought only in common folders, because the right side has no left-only folder
        // to hold the second name.
        std::vector<std::uint32_t> left_only_in_common;
        for (std::uint32_t i = 0; i < plan_.files.size(); ++i) {
            const PlannedFile& f = plan_.files[i];
            if (f.kind == FileKind::OnlyLeft && f.folder < common_count_) {
                left_only_in_common.push_back(i);
            }
        }
        // With 1000 files, 60 are left-only, so the right side has the 940 shared ones plus these
        // 60.
        for (std::uint64_t i = 0; i < only_left_count_; ++i) {
            PlannedFile file;
            file.kind = FileKind::OnlyRight;
            if (!left_only_in_common.empty() && rng_.chance(100)) {
                const PlannedFile& twin =
                    plan_.files[left_only_in_common[rng_.below(left_only_in_common.size())]];
                file.folder = twin.folder;
                // "docs-1a.txt" becomes "DOCS-1A.TXT", a different name only where letter case
                // counts.
                file.name = flip_case(twin.name);
                if (file.name == twin.name || twin_names_.count(file.folder, file.name)) {
                    file.name = file_name();  // no ASCII letter to flip, or already taken
                }
                twin_names_.add(file.folder, file.name);
            } else {
                file.folder = !right_only_.empty() && rng_.chance(400)
                                  ? right_only_[rng_.below(right_only_.size())]
                                  : common_folder();
                file.name = file_name();
            }
            file.seed = rng_.next();
            file.right_size = draw_size(rng_);
            plan_.files.push_back(std::move(file));
        }
    }

    void count() {
        for (const PlannedFile& f : plan_.files) {
            // The kind decides which sizes count: a left-only file also carries a right_size,
            // equal to its left one, that must not enter the right total.
            const bool left = f.kind != FileKind::OnlyRight;
            const bool right = f.kind != FileKind::OnlyLeft;
            plan_.left_files += left ? 1 : 0;
            plan_.right_files += right ? 1 : 0;
            plan_.left_bytes += left ? f.left_size : 0;
            plan_.right_bytes += right ? f.right_size : 0;
            switch (f.kind) {
                case FileKind::Identical:
                    ++plan_.identical;
                    break;
                case FileKind::OnlyLeft:
                    ++plan_.only_left;
                    break;
                case FileKind::OnlyRight:
                    ++plan_.only_right;
                    break;
                case FileKind::SameSizeDiffer:
                    ++plan_.same_size_differ;
                    break;
                case FileKind::SizeDiffer:
                    ++plan_.size_differ;
                    break;
            }
        }
    }

    // The case-flipped names already given out, so that two twins never share a path.
    struct TwinNames {
        std::vector<std::pair<std::uint32_t, std::string>> names;
        // A linear search is enough, as about a tenth of the right-only files are twins: some 60
        // entries for 10000 files.
        bool count(std::uint32_t folder, const std::string& name) const {
            return std::find(names.begin(), names.end(), std::pair{folder, name}) != names.end();
        }
        void add(std::uint32_t folder, const std::string& name) {
            names.emplace_back(folder, name);
        }
    };

    RandomStream rng_;
    std::uint64_t n_;
    TreePlan plan_;
    std::uint32_t common_count_ = 0;
    std::vector<std::uint32_t> left_only_;
    std::vector<std::uint32_t> right_only_;
    std::uint64_t only_left_count_ = 0;
    std::uint64_t next_name_ = 0;
    TwinNames twin_names_;
};

}  // namespace

TreePlan plan_tree_pair(std::uint64_t seed, std::uint64_t files_per_side) {
    return Planner(seed, files_per_side).plan();
}

std::string summary_text(const TreePlan& plan, std::uint64_t seed) {
    std::uint64_t common = 0;
    std::uint64_t left_only = 0;
    std::uint64_t right_only = 0;
    // The conditional picks one of the three counters itself, not a copy, so the increment reaches
    // it. The root and the empty folders add to the common count if their side is Both.
    for (const PlannedFolder& f : plan.folders) {
        (f.side == FolderSide::Both       ? common
         : f.side == FolderSide::LeftOnly ? left_only
                                          : right_only)++;
    }
    std::string text;
    // Each entry is one key=value line, in the fixed order of the calls below, so equal plans and
    // seeds give equal text.
    const auto line = [&text](const char* key, std::uint64_t value) {
        text += key;
        text += '=';
        text += std::to_string(value);
        text += '\n';
    };
    line("seed", seed);
    line("left_files", plan.left_files);
    line("right_files", plan.right_files);
    line("identical", plan.identical);
    line("only_left", plan.only_left);
    line("only_right", plan.only_right);
    line("same_size_differ", plan.same_size_differ);
    line("size_differ", plan.size_differ);
    line("left_bytes", plan.left_bytes);
    line("right_bytes", plan.right_bytes);
    line("common_folders", common);
    line("left_only_folders", left_only);
    line("right_only_folders", right_only);
    line("max_depth", static_cast<std::uint64_t>(plan.max_depth));
    return text;
}

}  // namespace quorlin::bench
