#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorlin::bench {

// What a generated path holds on each side.
enum class FileKind : std::uint8_t {
    Identical,       // the same bytes on both sides
    OnlyLeft,        // the left tree alone has it
    OnlyRight,       // the right tree alone has it
    SameSizeDiffer,  // the same size on both sides, one byte different
    SizeDiffer,      // different sizes (a common prefix, then more or fewer bytes)
};

enum class FolderSide : std::uint8_t { Both, LeftOnly, RightOnly };

struct PlannedFolder {
    std::string path;  // relative to the side's root, "/"-separated, "" for the root itself
    int depth = 0;     // 0 for the root
    FolderSide side = FolderSide::Both;
};

struct PlannedFile {
    std::uint32_t folder = 0;  // index into TreePlan::folders
    std::string name;
    FileKind kind = FileKind::Identical;
    std::uint64_t seed = 0;       // the content's random stream
    std::uint32_t left_size = 0;  // meaningful when the left side has the file
    std::uint32_t right_size = 0;
    std::uint32_t differ_at = 0;  // SameSizeDiffer: the offset of the one different byte
};

// Everything a pair of trees holds, decided from the random seed alone before any file is written,
// so the trees come out the same byte for byte however many threads write them.
struct TreePlan {
    std::vector<PlannedFolder> folders;  // parents always before their children
    std::vector<PlannedFile> files;

    std::uint64_t left_files = 0;
    std::uint64_t right_files = 0;
    std::uint64_t identical = 0;
    std::uint64_t only_left = 0;
    std::uint64_t only_right = 0;
    std::uint64_t same_size_differ = 0;
    std::uint64_t size_differ = 0;
    std::uint64_t left_bytes = 0;
    std::uint64_t right_bytes = 0;
    int max_depth = 0;
};

// Plans a pair of trees with files_per_side regular files on each side: folders of mixed depth
// (some only on one side, some empty), identical files, files on one side only (some of them
// differing from a file on the other side by letter case alone), same-size files with different
// bytes and files of different sizes; mostly a few hundred bytes to a few KiB, a few empty, a few
// up to 128 KiB. No name begins with "." and no name holds "\".
TreePlan plan_tree_pair(std::uint64_t seed, std::uint64_t files_per_side);

// The key=value summary of a plan, one per line, for the runner and for checks of run results.
std::string summary_text(const TreePlan& plan, std::uint64_t seed);

}  // namespace quorlin::bench
