#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quorlin {

// The text of the relative paths of one list, each stored once and compactly: a path is split
// after its last "\" into its folder and its name, every folder is kept once for all the paths
// below it, and every name once. The text lives in blocks that never move, so a piece handed out
// stays valid as long as the store lives, however much is appended after it.
//
// Slot 0 is the empty path. A store only grows; the lists, tables and indexes that refer to its
// paths share it, so it outlives the list that filled it while any of them holds it. A store is
// filled by one thread while no other uses it; once it no longer grows, any threads may read it.
class PathStore {
public:
    // A path as its two pieces: the folder, up to and with the last "\" (empty when there is
    // none), and the name after it.
    struct Pieces {
        QStringView folder;
        QStringView name;
        qsizetype size() const { return folder.size() + name.size(); }
    };

    PathStore();
    PathStore(const PathStore&) = delete;
    PathStore& operator=(const PathStore&) = delete;

    // The number of slots, slot 0 included.
    qsizetype count() const { return static_cast<qsizetype>(entries_.size()); }
    Pieces pieces(qsizetype i) const {
        const Entry& e = entries_[static_cast<std::size_t>(i)];
        const Folder& f = folders_[e.folder];
        return Pieces{QStringView(f.text, f.size), QStringView(e.name, e.name_size)};
    }
    // Slot i's path in one string.
    QString text(qsizetype i) const;
    // The hash of slot i's path, equal to hash_of() of its text.
    std::size_t hash(qsizetype i) const;
    // True when slot i holds exactly path.
    bool equals(qsizetype i, const Pieces& path) const;
    // The number of slot i's folder: two slots of one store hold the same folder exactly when
    // their numbers are equal.
    std::uint32_t folder_number(qsizetype i) const {
        return entries_[static_cast<std::size_t>(i)].folder;
    }

    // The hash of a path, computed from its two pieces.
    static std::size_t hash_of(const Pieces& path);
    // A path split into its two pieces.
    static Pieces split(QStringView path);

    // Appends path as the new last slot.
    void append(QStringView path);
    // Appends the files of one folder as a listing gives them, in order: names holds their names
    // one after the other and ends where each one ends, and folder is their folder piece (empty,
    // or ending in "\"; no name holds a "\"). The store keeps names itself rather than a copy.
    void append_names(QStringView folder, QString names, const std::vector<std::uint32_t>& ends);
    void reserve(qsizetype n) { entries_.reserve(static_cast<std::size_t>(n) + 1); }

private:
    struct Folder {
        const char16_t* text;
        qsizetype size;
        std::size_t hash;  // of the folder alone; a path's hash goes on from it with the name
    };
    struct Entry {
        const char16_t* name;
        std::uint32_t name_size;
        std::uint32_t folder;
    };

    // A copy of text in the blocks.
    const char16_t* keep(QStringView text);
    std::uint32_t folder_of(QStringView folder);

    static constexpr qsizetype kBlock = qsizetype{1} << 17;  // characters

    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::vector<QString> listings_;  // the names of append_names(), never changed
    char16_t* free_ = nullptr;       // the unused end of the last block
    qsizetype room_ = 0;
    std::vector<Folder> folders_;
    // The entries in one block that realloc grows: a large block is moved by remapping its pages
    // rather than copied, which a scan of a million files would otherwise do some twenty times.
    class Entries {
    public:
        Entries() = default;
        ~Entries() { std::free(data_); }
        Entries(const Entries&) = delete;
        Entries& operator=(const Entries&) = delete;

        std::size_t size() const { return size_; }
        const Entry& operator[](std::size_t i) const { return data_[i]; }
        void reserve(std::size_t n) {
            if (n > capacity_) {
                grow_to(n);
            }
        }
        void push_back(const Entry& entry) {
            if (size_ == capacity_) {
                grow_to(std::max<std::size_t>(1024, capacity_ * 2));
            }
            data_[size_++] = entry;
        }

    private:
        void grow_to(std::size_t capacity);

        Entry* data_ = nullptr;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    Entries entries_;
    // The folders' numbers by their text, which the keys view in the blocks. The empty folder
    // (number 0) is never in it.
    QHash<QStringView, std::uint32_t> folder_ids_;
};

// root followed by the relative path, in one string of its exact size.
QString joined_path(const QString& root, const PathStore::Pieces& relative);

}  // namespace quorlin
