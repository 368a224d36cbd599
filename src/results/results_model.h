#pragma once

#include "engine/compare_state.h"
#include "engine/path_store.h"
#include "results/name_pattern.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin {

// The state of one row of the results tree. A file takes the state of the table the run put it in,
// or Unread where the run logged it as unreadable; a folder that could not be listed is Unread as
// well. Any other folder is Identical, OnlyLeft or OnlyRight when every file below it is, else
// Differs.
enum class PathState : std::uint8_t {
    OnlyLeft,
    OnlyRight,
    Identical,
    ContentOnly,
    SizeAndContent,
    Unread,
    Differs,
};
inline constexpr int kPathStateCount = 7;
// The states a file or an unreadable folder can have, which the counts of a folder count.
inline constexpr int kCountedStateCount = 6;

// Everything but identical: what the next and previous difference stop at.
inline constexpr bool is_difference(PathState state) {
    return state != PathState::Identical;
}

// The short mark, the words and the colour of a state, so that no state rests on colour alone.
QString state_mark(PathState state);
QString state_words(PathState state);
// The colour, from the palette of Okabe and Ito, which readers with any common colour vision
// deficiency tell apart.
QColor state_colour(PathState state);

// The results tree: the union of both trees' paths, folders as nodes and files as rows, built from
// the run's own tables and lists. It copies no path: a row's name is a view into the text of the
// lists' path stores, which the model holds for as long as it shows them. Nodes live in flat arrays
// indexed by number (0 is the root), and the rows the view sees are a filtered, sorted list of each
// folder's children, remade by a pass over those arrays whenever the filter or the order changes.
//
// Columns: name, state, size of the left file, size of the right file, and what a folder holds.
class ResultsModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { kNameColumn, kStateColumn, kLeftSizeColumn, kRightSizeColumn, kHoldsColumn };
    static constexpr int kColumnCount = 5;
    static constexpr std::uint32_t kRoot = 0;
    static constexpr std::uint32_t kNone = 0xffffffffU;

    // Which files show: one switch for each toggle of the window, and the search.
    struct Filter {
        bool identical = false;
        bool only_left = true;
        bool only_right = true;
        bool different = true;  // different in content or size, and what could not be read
        NamePattern pattern;
    };

    explicit ResultsModel(const CompareState& state, QObject* parent = nullptr);
    ~ResultsModel() override;

    // Builds the tree anew from the state as it stands.
    void rebuild();
    // True when the state holds what the tree does not show yet: another run, more entries, or
    // entries that an action moved.
    bool stale() const;
    // What building the tree from the state as it stands would take, in milliseconds, judged by
    // the last build's time for each path.
    double predicted_rebuild_ms() const;

    void set_filter(Filter filter);
    const Filter& filter() const { return filter_; }

    // QAbstractItemModel.
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The node of an index, and the index of a shown node (invalid where it is hidden).
    std::uint32_t node_of(const QModelIndex& index) const;
    QModelIndex index_of(std::uint32_t node, int column = 0) const;

    std::uint32_t node_count() const { return static_cast<std::uint32_t>(nodes_.size()); }
    bool is_folder(std::uint32_t node) const { return nodes_[node].folder != kNone; }
    bool is_shown(std::uint32_t node) const { return nodes_[node].row != kNone; }
    PathState state(std::uint32_t node) const { return nodes_[node].state; }
    std::uint32_t parent_node(std::uint32_t node) const { return nodes_[node].parent; }
    QStringView name(std::uint32_t node) const;
    // The relative path, as the run names it ("\" first, no trailing "\" on a folder).
    QString relative_path(std::uint32_t node) const;
    // The entry number of a file in the table of its state (from 1); 0 for a folder and for a
    // path that could not be read, which is in no table.
    qsizetype entry(std::uint32_t node) const { return nodes_[node].entry; }
    // The files at or below a node that the filter shows, in the order the tree shows them.
    std::vector<std::uint32_t> shown_files(std::uint32_t node) const;
    qint64 left_size(std::uint32_t node) const { return nodes_[node].left_size; }
    qint64 right_size(std::uint32_t node) const { return nodes_[node].right_size; }
    bool has_left(std::uint32_t node) const;
    bool has_right(std::uint32_t node) const;
    // The count of files (and unreadable folders) of a state below a folder.
    qint64 count_below(std::uint32_t folder_node, PathState state) const;
    // True when a folder holds a difference somewhere below it.
    bool holds_difference(std::uint32_t folder_node) const;

    // The shown node after (or before) this one in the order the tree shows them, folders opened
    // or not; kNone past the end. kNone as the start means before the first.
    std::uint32_t next_shown(std::uint32_t node) const;
    std::uint32_t previous_shown(std::uint32_t node) const;

    // The roots of the run the tree was built from.
    const QString& left_root() const { return left_root_; }
    const QString& right_root() const { return right_root_; }
    std::uint64_t generation() const { return generation_; }

private:
    struct Node {
        const char16_t* name;
        std::uint32_t name_size;
        std::uint32_t parent;
        std::uint32_t folder;  // the folder's number in folders_, kNone for a file
        std::uint32_t row;     // the place among its parent's shown children; kNone when hidden
        qint64 left_size;      // -1 where that side has no file
        qint64 right_size;
        PathState state;
        std::uint8_t sides;   // kLeft and kRight: the sides that have the path
        std::uint32_t entry;  // see entry()
    };
    static constexpr std::uint8_t kLeft = 1;
    static constexpr std::uint8_t kRight = 2;
    struct Folder {
        QStringView text;  // the relative folder with its trailing "\"; "\" for the root
        std::uint32_t node;
        std::uint32_t first = 0;  // its children in children_, all of them
        std::uint32_t count = 0;
        std::uint32_t shown_first = 0;  // its shown children in shown_
        std::uint32_t shown_count = 0;
        std::array<qint64, kCountedStateCount> counts = {};
        bool unread = false;  // the folder itself could not be listed
        bool right_side = false;
    };

    void clear_tree();
    std::uint32_t folder_node(QStringView text);
    void add_file(std::uint32_t parent, QStringView name, PathState state, std::uint8_t sides,
                  qint64 left, qint64 right, std::uint32_t entry);
    void add_table(const ResultTable& table, TableKind kind);
    void add_unread(std::size_t from);
    void finish_tree();
    void sort_children();
    void apply_filter();
    bool less(std::uint32_t a, std::uint32_t b) const;

    const CompareState& state_;
    // The stores whose text the names are views of, and the texts of entries kept as text and of
    // the paths that could not be read (shared, not copied).
    std::shared_ptr<const PathStore> left_store_;
    std::shared_ptr<const PathStore> right_store_;
    std::vector<QString> kept_texts_;
    // The folder of the last entry, which the next one most often shares.
    const char16_t* last_folder_text_ = nullptr;
    std::uint32_t last_folder_node_ = 0;

    std::vector<Node> nodes_;
    std::vector<Folder> folders_;
    std::vector<std::uint32_t> children_;
    std::vector<std::uint32_t> shown_;
    QHash<QStringView, std::uint32_t> folder_by_text_;

    // What the tree was built from, to tell when the state has more.
    std::uint64_t generation_ = 0;
    std::uint64_t revision_ = 0;
    std::array<qsizetype, kTableKindCount> table_rows_ = {};
    std::size_t unread_rows_ = 0;
    bool built_ = false;
    double ns_per_row_ = 500;  // the last build's time for each path, a careful guess before it
    QString left_root_;
    QString right_root_;

    Filter filter_;
    int sort_column_ = kNameColumn;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

}  // namespace quorlin
