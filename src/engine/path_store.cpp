/*
 * Fills and reads a packed store of paths. Appending finds or adds the path's folder, puts the
 * name in memory that stays in place, and pushes an entry that points to the name and carries the
 * folder's number. Reading follows that entry back to the two pieces, which are joined into a
 * string only on request. Hashes are chained, the folder's hash seeding the name's, and every
 * place that computes one must keep that chain or equal paths stop matching.
 */
#include "engine/path_store.h"

#include <QHashSeed>

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace quorlin {

namespace {

// Read once and kept, so that hashes stored in the folders still agree with those computed later,
// even if Qt's global seed is changed in between.
std::size_t seed() {
    static const std::size_t value = QHashSeed::globalSeed();
    return value;
}

bool same_text(QStringView a, QStringView b) {
    // An empty view may have no data at all, which memcmp must not be given.
    return a.size() == b.size() &&
           (a.isEmpty() ||
            std::memcmp(a.utf16(), b.utf16(), static_cast<std::size_t>(a.size()) * 2) == 0);
}

}  // namespace

// realloc moves entries as raw bytes, hence the assertion. When it fails the old block is
// untouched and still held by data_, so the destructor frees it.
void PathStore::Entries::grow_to(std::size_t capacity) {
    static_assert(std::is_trivially_copyable_v<Entry>);
    void* const grown = std::realloc(data_, capacity * sizeof(Entry));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    data_ = static_cast<Entry*>(grown);
    capacity_ = capacity;
}

// Folder 0 and slot 0 are both empty; folder_of() relies on folder 0 being there when it looks at
// the last folder.
PathStore::PathStore() {
    folders_.push_back(Folder{u"", 0, qHash(QStringView(u""), seed())});
    entries_.push_back(Entry{u"", 0, 0});
}

QString PathStore::text(qsizetype i) const {
    const Pieces p = pieces(i);
    QString text(p.size(), Qt::Uninitialized);
    QChar* out = text.data();
    std::copy_n(p.folder.data(), p.folder.size(), out);
    std::copy_n(p.name.data(), p.name.size(), out + p.folder.size());
    return text;
}

std::size_t PathStore::hash(qsizetype i) const {
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    return qHash(QStringView(e.name, e.name_size), folders_[e.folder].hash);
}

bool PathStore::equals(qsizetype i, const Pieces& path) const {
    // Both sides split after their last "\", so equal paths have equal pieces.
    const Pieces mine = pieces(i);
    return same_text(mine.name, path.name) && same_text(mine.folder, path.folder);
}

std::size_t PathStore::hash_of(const Pieces& path) {
    return qHash(path.name, qHash(path.folder, seed()));
}

PathStore::Pieces PathStore::split(QStringView path) {
    // Without a "\" lastIndexOf() gives -1, so cut is 0 and the whole path is the name. For
    // "\a\b.txt" cut is 3: folder "\a\", name "b.txt".
    const qsizetype cut = path.lastIndexOf(u'\\') + 1;
    return Pieces{path.first(cut), path.sliced(cut)};
}

const char16_t* PathStore::keep(QStringView text) {
    const qsizetype n = text.size();
    if (n == 0) {
        return u"";
    }
    if (n > room_) {
        // A text longer than kBlock gets a block of exactly its size. What was left of the
        // previous block stays unused.
        const qsizetype size = std::max(n, kBlock);
        blocks_.push_back(
            std::make_unique_for_overwrite<char16_t[]>(static_cast<std::size_t>(size)));
        free_ = blocks_.back().get();
        room_ = size;
    }
    char16_t* const kept = free_;
    std::memcpy(kept, text.utf16(), static_cast<std::size_t>(n) * 2);
    free_ += n;
    room_ -= n;
    return kept;
}

std::uint32_t PathStore::folder_of(QStringView folder) {
    // A scan appends the files of one folder one after the other.
    const Folder& recent = folders_.back();
    if (same_text(QStringView(recent.text, recent.size), folder)) {
        return static_cast<std::uint32_t>(folders_.size() - 1);
    }
    // The empty folder is not in folder_ids_, so without this it would be added again under a
    // second number.
    if (folder.isEmpty()) {
        return 0;
    }
    const auto found = folder_ids_.constFind(folder);
    if (found != folder_ids_.constEnd()) {
        return *found;
    }
    const char16_t* text = keep(folder);
    const auto id = static_cast<std::uint32_t>(folders_.size());
    folders_.push_back(Folder{text, folder.size(), qHash(folder, seed())});
    // The key views the kept copy, since the caller's text may not outlive the call.
    folder_ids_.insert(QStringView(text, folder.size()), id);
    return id;
}

void PathStore::append(QStringView path) {
    const Pieces p = split(path);
    const std::uint32_t folder = folder_of(p.folder);
    entries_.push_back(Entry{keep(p.name), static_cast<std::uint32_t>(p.name.size()), folder});
}

void PathStore::append_names(QStringView folder, QString names,
                             const std::vector<std::uint32_t>& ends) {
    if (ends.empty()) {
        return;
    }
    const std::uint32_t id = folder_of(folder);
    listings_.push_back(std::move(names));
    // Moving a QString keeps its text where it is, so the entries may point into it.
    const auto* text = reinterpret_cast<const char16_t*>(listings_.back().constData());
    std::uint32_t start = 0;
    // Ends of 5 and 9 give names of 5 and 4 characters, starting at 0 and 5.
    for (const std::uint32_t end : ends) {
        entries_.push_back(Entry{text + start, end - start, id});
        start = end;
    }
}

QString joined_path(const QString& root, const PathStore::Pieces& relative) {
    QString path;
    path.reserve(root.size() + relative.size());
    path += root;
    path += relative.folder;
    path += relative.name;
    return path;
}

}  // namespace quorlin
