#include "engine/folder_scan.h"

#include <algorithm>
#include <vector>

namespace quorlin {

namespace {

// One call per folder of the tree. full_prefix is the folder followed by "\"; relative_prefix is
// what remains of it once the first root_len characters are removed, so that a file's relative
// path is built in one string, straight from its native name.
void scan_folder(const FileSystem& fs, qsizetype root_len, const QString& full_prefix,
                 const QString& pattern, PathList& list, const std::function<void()>& progress) {
    if (progress) {
        progress();
    }
    // The relative path is the full path less its first root_len characters. The callers make
    // the folder start with the root, so this cuts inside the prefix; a root_len past the prefix
    // cuts into the names, which the loop below follows as well.
    const qsizetype cut = std::min(root_len, full_prefix.size());
    const QString relative_prefix = full_prefix.mid(cut);
    const qsizetype name_cut = root_len - cut;

    // One listing gives the folder's files, appended as they come, and its subfolders, gathered
    // before any of them is scanned: the same two sequences, in the same listing order, as a
    // listing of files followed by a listing of folders, for half the reads of the folder.
    std::vector<QString> subfolders;
    {
        FileSystem::Listing entries = fs.start_files_and_folders(full_prefix + pattern);
        while (entries.advance()) {
            if ((entries.attributes() & FileSystem::kDirectory) == 0) {
                QString relative = relative_prefix;  // shared until the name is appended
                entries.append_name(relative);
                if (name_cut > 0) {
                    relative.remove(0, name_cut);
                }
                list.append(std::move(relative));
                continue;
            }
            QString name = entries.name();
            // A native name holding "\" would be read as two levels, which lists nothing or,
            // worse, another folder a second time: such a folder counts as one that cannot be
            // listed.
            if (!name.contains(u'\\')) {
                subfolders.push_back(std::move(name));
            }
        }
    }

    for (const QString& name : subfolders) {
        scan_folder(fs, root_len, full_prefix + name + u'\\', pattern, list, progress);
    }
}

}  // namespace

void collect_files(const CompareState& state, const QString& folder, const QString& pattern,
                   PathList& list, const std::function<void()>& progress) {
    scan_folder(state.file_system, state.root_len, folder + u'\\', pattern, list, progress);
}

bool in_list(const QString& path, const PathList& list) {
    const qsizetype last = list.last();
    for (qsizetype i = 0; i <= last; ++i) {
        if (list.at(i) == path) {
            return true;
        }
    }
    return false;
}

}  // namespace quorlin
