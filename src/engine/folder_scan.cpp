#include "engine/folder_scan.h"

#include <vector>

namespace quorlin {

namespace {

void scan_folder(const FileSystem& fs, qsizetype root_len, const QString& folder,
                 const QString& pattern, PathList& list, const std::function<void()>& progress) {
    if (progress) {
        progress();
    }
    const QString prefix = folder + u'\\';

    // The folder's own files first, in listing order.
    {
        FileSystem::Listing files = fs.start_listing(prefix + pattern, FileSystem::kNormal);
        while (auto entry = files.next()) {
            const QString full = prefix + entry->name;
            list.append(full.mid(root_len));
        }
    }

    // Then its subfolders, gathered before any of them is scanned.
    std::vector<QString> subfolders;
    {
        FileSystem::Listing entries =
            fs.start_listing(prefix + QStringLiteral("*.*"), FileSystem::kDirectory);
        while (auto entry = entries.next()) {
            if (entry->name != QLatin1String(".") && entry->name != QLatin1String("..") &&
                (entry->attributes & FileSystem::kDirectory) != 0) {
                subfolders.push_back(std::move(entry->name));
            }
        }
    }

    for (const QString& name : subfolders) {
        scan_folder(fs, root_len, prefix + name, pattern, list, progress);
    }
}

}  // namespace

void collect_files(const CompareState& state, const QString& folder, const QString& pattern,
                   PathList& list, const std::function<void()>& progress) {
    scan_folder(state.file_system, state.root_len, folder, pattern, list, progress);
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
