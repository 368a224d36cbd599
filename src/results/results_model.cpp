/*
 * Turns the result of a folder comparison into a tree and serves it to Qt's item views. rebuild()
 * reads the result tables and the unread paths into the flat arrays nodes_ and folders_, which
 * refer to each other by number. finish_tree() then sums the counts, lays each folder's children
 * side by side, sorts them and filters them. A model index carries its node's number, and its row
 * counts only the children the filter left, so sorting and filtering run inside a model reset.
 * Nodes point into the path text instead of copying it, so that text must outlive the tree.
 */
#include "results/results_model.h"

#include "engine/result_table.h"
#include "platform/shown_text.h"

#include <QBrush>
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace quorlin {

namespace {

// Static storage, because the root node and the root folder keep pointers to it for as long as the
// tree lives.
constexpr char16_t kRootText[] = u"\\";

QStringView root_text() {
    // The length is given as 1 to leave out the terminating zero of the array.
    return QStringView(kRootText, 1);
}

// Icons are drawn on first use and then kept for the rest of the run, so the returned reference
// stays valid. QPixmap needs the GUI application to exist by the first call.
const QIcon& state_icon(PathState state) {
    static std::array<QIcon, kPathStateCount> icons;
    QIcon& icon = icons[static_cast<std::size_t>(state)];
    if (icon.isNull()) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.setBrush(state_colour(state));
        // With the one-pixel pen the square covers pixels 2 to 13, which leaves a margin of two
        // pixels on all four sides of the 16 by 16 icon.
        painter.drawRect(2, 2, 11, 11);
        icon = QIcon(pixmap);
    }
    return icon;
}

QString shown(QStringView text) {
    return needs_shown_form(text) ? shown_text(text.toString()) : text.toString();
}

}  // namespace

// The switch has no default, so a compiler that checks enums can point out a state added without a
// colour. A value outside the enum gives an invalid QColor.
QColor state_colour(PathState state) {
    switch (state) {
        case PathState::OnlyLeft:
            return QColor(0x00, 0x72, 0xB2);  // blue
        case PathState::OnlyRight:
            return QColor(0xE6, 0x9F, 0x00);  // orange
        case PathState::Identical:
            return QColor(0x00, 0x9E, 0x73);  // bluish green
        case PathState::ContentOnly:
            return QColor(0xCC, 0x79, 0xA7);  // reddish purple
        case PathState::SizeAndContent:
            return QColor(0xD5, 0x5E, 0x00);  // vermillion
        case PathState::Unread:
            return QColor(0xF0, 0xE4, 0x42);  // yellow
        case PathState::Differs:
            return QColor(0x56, 0xB4, 0xE9);  // sky blue
    }
    return {};
}

// The marks stand alone beside the numbers in the "Below" column, so two states must not share
// one.
QString state_mark(PathState state) {
    switch (state) {
        case PathState::OnlyLeft:
            return QStringLiteral("L");
        case PathState::OnlyRight:
            return QStringLiteral("R");
        case PathState::Identical:
            return QStringLiteral("=");
        case PathState::ContentOnly:
            return QStringLiteral("C");
        case PathState::SizeAndContent:
            return QStringLiteral("S");
        case PathState::Unread:
            return QStringLiteral("!");
        case PathState::Differs:
            return QStringLiteral("\u2260");
    }
    return {};
}

// These words go into the state column and into the tooltip, which also serves as the accessible
// description.
QString state_words(PathState state) {
    switch (state) {
        case PathState::OnlyLeft:
            return QStringLiteral("only left");
        case PathState::OnlyRight:
            return QStringLiteral("only right");
        case PathState::Identical:
            return QStringLiteral("identical");
        case PathState::ContentOnly:
            return QStringLiteral("different in content only");
        case PathState::SizeAndContent:
            return QStringLiteral("different in size and content");
        case PathState::Unread:
            return QStringLiteral("could not be read");
        case PathState::Differs:
            return QStringLiteral("differs");
    }
    return {};
}

ResultsModel::ResultsModel(const CompareState& state, QObject* parent)
    : QAbstractItemModel(parent), state_(state) {
    // Makes the root node at once, so that rowCount() and index() have a node to look at before
    // the first rebuild().
    clear_tree();
}

ResultsModel::~ResultsModel() = default;

// Leaves a tree of the root alone, as node 0 and folder 0. Other code relies on both numbers:
// loops that start at 1 skip the root, and a parent therefore has a lower number than its
// children.
void ResultsModel::clear_tree() {
    nodes_.clear();
    folders_.clear();
    children_.clear();
    shown_.clear();
    folder_by_text_.clear();
    kept_texts_.clear();
    // The remembered address must go together with the texts, since a later text could come to lie
    // at the same address and be taken for the old folder.
    last_folder_text_ = nullptr;
    last_folder_node_ = kRoot;
    // The root has an empty name, no parent, folder number 0 and row 0; sizes of -1 are displayed
    // as blank cells.
    nodes_.push_back(Node{kRootText, 0, kNone, 0, 0, -1, -1, PathState::Identical, 0, 0});
    Folder root;
    root.text = root_text();
    root.node = kRoot;
    folders_.push_back(root);
}

// Compares the marks that rebuild() noted with the state as it is now. The row counts are checked
// as well as generation and revision, so rows added under unchanged numbers are noticed too.
bool ResultsModel::stale() const {
    if (!built_ || generation_ != state_.generation || revision_ != state_.revision ||
        unread_rows_ != state_.unread.size()) {
        return true;
    }
    for (int k = 0; k < kTableKindCount; ++k) {
        if (table_rows_[static_cast<std::size_t>(k)] !=
            state_.table(static_cast<TableKind>(k)).last()) {
            return true;
        }
    }
    return false;
}

// Multiplies the rows waiting in the tables and the unread list by the cost per node measured in
// an earlier rebuild(). At 500 ns per row, 200000 rows give 1e8 ns, which is 100 ms.
double ResultsModel::predicted_rebuild_ms() const {
    double rows = static_cast<double>(state_.unread.size());
    for (int k = 0; k < kTableKindCount; ++k) {
        rows += static_cast<double>(state_.table(static_cast<TableKind>(k)).last());
    }
    return rows * ns_per_row_ / 1e6;
}

void ResultsModel::rebuild() {
    QElapsedTimer took;
    took.start();
    // Old indexes carry node numbers that mean something else after clear_tree(), so the reset
    // must begin before the tree is touched.
    beginResetModel();
    clear_tree();
    built_ = true;
    generation_ = state_.generation;
    revision_ = state_.revision;
    // add_unread() cuts these roots off the full paths, so they have to be set before it runs.
    left_root_ = state_.left_root;
    right_root_ = state_.right_root;
    left_store_ = state_.left_files.store();
    right_store_ = state_.right_files.store();
    std::size_t expected = 1;
    for (int k = 0; k < kTableKindCount; ++k) {
        expected += static_cast<std::size_t>(state_.table(static_cast<TableKind>(k)).last());
    }
    // The extra sixteenth is room for folder nodes: 160000 expected nodes reserve 170000. With
    // more folders than that the array still grows by itself.
    nodes_.reserve(expected + expected / 16);
    // The run's order: the left tree's tables, then what only the right tree has.
    for (const TableKind kind : {TableKind::OnlyLeft, TableKind::Identical, TableKind::ContentOnly,
                                 TableKind::SizeAndContent, TableKind::OnlyRight}) {
        const ResultTable& table = state_.table(kind);
        table_rows_[static_cast<std::size_t>(kind)] = table.last();
        add_table(table, kind);
    }
    unread_rows_ = state_.unread.size();
    add_unread(0);
    finish_tree();
    endResetModel();
    // A tree of 1000 nodes or fewer says little about the cost per node, as the fixed costs weigh
    // too much in it; the earlier figure then stays.
    if (nodes_.size() > 1000) {
        ns_per_row_ = static_cast<double>(took.nsecsElapsed()) / static_cast<double>(nodes_.size());
    }
}

// Finds the node of a folder or makes it, along with any missing folders above it. The text is
// stored as a view, in the folder and as the lookup key, so the caller must pass text that lives
// as long as the tree.
std::uint32_t ResultsModel::folder_node(QStringView text) {
    if (text.isEmpty() || text == root_text()) {
        return kRoot;
    }
    if (const auto found = folder_by_text_.constFind(text); found != folder_by_text_.cend()) {
        return *found;
    }
    // text ends with "\": its name lies between that and the "\" before it.
    const qsizetype end = text.endsWith(u'\\') ? text.size() - 1 : text.size();
    // For "\a\b\" end is 4 and before is 2, so the parent text is "\a\" and the name is "b". For
    // "\a\" before is 0, and the parent text "\" ends the recursion at the root.
    const qsizetype before = text.left(end).lastIndexOf(u'\\');
    // The parent is made first, before this node takes its number. The backward passes in
    // finish_tree() and apply_filter() depend on parents having the lower numbers.
    const std::uint32_t parent = before < 0 ? kRoot : folder_node(text.left(before + 1));
    const QStringView name = text.mid(before + 1, end - before - 1);
    // Both numbers are read after the recursion, which may have added nodes and folders of its
    // own.
    const auto node = static_cast<std::uint32_t>(nodes_.size());
    const auto number = static_cast<std::uint32_t>(folders_.size());
    nodes_.push_back(Node{name.utf16(), static_cast<std::uint32_t>(name.size()), parent, number,
                          kNone, -1, -1, PathState::Identical, 0, 0});
    Folder folder;
    folder.text = text;
    folder.node = node;
    folders_.push_back(folder);
    folder_by_text_.insert(text, node);
    return node;
}

void ResultsModel::add_file(std::uint32_t parent, QStringView name, PathState state,
                            std::uint8_t sides, qint64 left, qint64 right, std::uint32_t entry) {
    nodes_.push_back(Node{name.utf16(), static_cast<std::uint32_t>(name.size()), parent, kNone,
                          kNone, left, right, state, sides, entry});
    // Only the direct parent is counted here; finish_tree() carries the counts further up.
    Folder& folder = folders_[nodes_[parent].folder];
    ++folder.counts[static_cast<std::size_t>(state)];
}

// Adds a node for each usable row of one table. Rows are numbered from 1, and the row number is
// kept in the node as its entry.
void ResultsModel::add_table(const ResultTable& table, TableKind kind) {
    const bool right_only = kind == TableKind::OnlyRight;
    const bool pair = entry_field_count(kind) == 3;
    // The cast works only while each table kind has the same number as its path state, so the two
    // enums have to be changed together.
    const auto state = static_cast<PathState>(static_cast<int>(kind));
    const std::uint8_t sides = pair ? kLeft | kRight : right_only ? kRight : kLeft;
    const qsizetype n = table.last();
    for (qsizetype i = 1; i <= n; ++i) {
        const ResultTable::Parts parts = table.parts(i);
        PathStore::Pieces path = parts.path;
        qint64 first = parts.first;
        qint64 second = parts.second;
        if (parts.is_text) {
            // An entry kept as text: its sizes are the fields at its right end.
            kept_texts_.push_back(table.at(i));
            const QString& entry = kept_texts_.back();
            const SizeSeparators at = size_separators(entry, pair ? 2 : 1);
            if (at.found < (pair ? 2 : 1)) {
                continue;  // not an entry of this table; the viewer notes such entries
            }
            // Separators are numbered from the right. With a path of 10 characters and the sizes
            // 512 and 600, at[1] is 10 and at[0] is 14: the first size is the 3 characters from
            // 11, the second starts at 15.
            const qsizetype path_end = pair ? at.at[1] : at.at[0];
            path = PathStore::split(QStringView(entry).left(path_end));
            first = QStringView(entry)
                        .mid(path_end + 1, (pair ? at.at[0] : entry.size()) - path_end - 1)
                        .toLongLong();
            second = pair ? QStringView(entry).mid(at.at[0] + 1).toLongLong() : -1;
        }
        std::uint32_t parent = last_folder_node_;
        // Neighbouring rows often share a folder, and comparing the address of its text spares the
        // lookup. An empty folder is looked up regardless, because its address may be null, just
        // like the initial last_folder_text_.
        if (path.folder.utf16() != last_folder_text_ || path.folder.isEmpty()) {
            parent = folder_node(path.folder);
            last_folder_text_ = path.folder.utf16();
            last_folder_node_ = parent;
        }
        const auto entry = static_cast<std::uint32_t>(i);
        // A table of the right side has a single size, which arrives as first but belongs in the
        // right column.
        if (right_only) {
            add_file(parent, path.name, state, sides, -1, first, entry);
        } else {
            add_file(parent, path.name, state, sides, first, pair ? second : -1, entry);
        }
    }
}

// Places the unread paths from the given position on into the tree. They come as full paths, so
// each is first brought into the form the tables use, relative to its root and starting with "\".
void ResultsModel::add_unread(std::size_t from) {
    for (std::size_t i = from; i < state_.unread.size(); ++i) {
        const UnreadPath& unread = state_.unread[i];
        const QString& root = unread.right_side ? right_root_ : left_root_;
        QString relative = unread.full_path.startsWith(root) ? unread.full_path.mid(root.size())
                                                             : unread.full_path;
        // The root "D:\a" turns "D:\a\b\c.txt" into "\b\c.txt", but the root "D:\" leaves
        // "b\c.txt", which lacks the leading "\".
        if (!relative.startsWith(u'\\')) {
            relative.prepend(u'\\');
        }
        if (unread.kind == UnreadPath::Kind::Folder) {
            // Folder texts are looked up with their closing "\"; without it, a folder already made
            // from a table would not be found and would appear twice.
            if (!relative.endsWith(u'\\')) {
                relative.append(u'\\');
            }
            kept_texts_.push_back(relative);
            const std::uint32_t node = folder_node(kept_texts_.back());
            // The root is nobody's child and has no parent whose count could be raised.
            if (node == kRoot) {
                continue;
            }
            Folder& folder = folders_[nodes_[node].folder];
            folder.unread = true;
            folder.right_side = unread.right_side;
            nodes_[node].sides |= unread.right_side ? kRight : kLeft;
            // The folder itself counts as one unread item in its parent, not in its own counts.
            ++folders_[nodes_[nodes_[node].parent].folder]
                  .counts[static_cast<std::size_t>(PathState::Unread)];
        } else {
            kept_texts_.push_back(relative);
            const PathStore::Pieces path = PathStore::split(kept_texts_.back());
            const std::uint8_t sides =
                unread.kind == UnreadPath::Kind::Pair ? kLeft | kRight : kLeft;
            // No sizes are known, and entry 0 stands for no table row, as those begin at 1.
            add_file(folder_node(path.folder), path.name, PathState::Unread, sides, -1, -1, 0);
        }
    }
}

void ResultsModel::finish_tree() {
    // Folders are made after their parents, so one pass from the last adds each folder's counts
    // into its parent's, and every folder has its whole subtree's by the time it is reached.
    for (std::size_t f = folders_.size(); f-- > 1;) {
        // The loop stops before folder 0, the root, which has no parent to add to.
        const Folder& folder = folders_[f];
        Folder& parent = folders_[nodes_[nodes_[folder.node].parent].folder];
        for (std::size_t s = 0; s < kCountedStateCount; ++s) {
            parent.counts[s] += folder.counts[s];
        }
    }
    for (Folder& folder : folders_) {
        qint64 total = 0;
        for (const qint64 c : folder.counts) {
            total += c;
        }
        // A folder takes the state that all of its counted items share. With 3 identical and 1
        // only left the total is 4, no count equals it, and the folder differs.
        const auto all = [&](PathState s) {
            return folder.counts[static_cast<std::size_t>(s)] == total;
        };
        Node& node = nodes_[folder.node];
        if (folder.unread) {
            node.state = PathState::Unread;
        } else if (all(PathState::Identical)) {
            // Tested first because a folder with nothing counted has a total of 0, which equals
            // each of its counts; it becomes identical.
            node.state = PathState::Identical;
        } else if (all(PathState::OnlyLeft)) {
            node.state = PathState::OnlyLeft;
        } else if (all(PathState::OnlyRight)) {
            node.state = PathState::OnlyRight;
        } else {
            node.state = PathState::Differs;
        }
        if (!folder.unread) {
            // Other folders get their sides from below in the next pass. An unread folder keeps
            // its own side, since there may be nothing below it.
            node.sides = 0;
        }
    }
    // The sides of a folder are those of anything below it.
    for (std::size_t n = nodes_.size(); n-- > 1;) {
        nodes_[nodes_[n].parent].sides |= nodes_[n].sides;
    }
    // Every folder's children, in one array, folder by folder.
    for (std::size_t n = 1; n < nodes_.size(); ++n) {
        // The first of three steps: count the children, turn the counts into start positions, then
        // fill in the node numbers. Folders with 2, 3 and 1 children start at 0, 2 and 5.
        ++folders_[nodes_[nodes_[n].parent].folder].count;
    }
    std::uint32_t at = 0;
    for (Folder& folder : folders_) {
        folder.first = at;
        at += folder.count;
        // The count is set back to 0 to serve as the fill position below, after which it holds the
        // number of children again.
        folder.count = 0;
    }
    children_.resize(at);
    shown_.resize(at);
    for (std::size_t n = 1; n < nodes_.size(); ++n) {
        Folder& folder = folders_[nodes_[nodes_[n].parent].folder];
        children_[folder.first + folder.count++] = static_cast<std::uint32_t>(n);
    }
    // Sorting comes first, because apply_filter() gives out rows in the order of children_.
    sort_children();
    apply_filter();
}

// The order std::sort uses within one folder. Equal values fall back to the name and then to the
// node number, so no two different nodes compare as equal and the result does not vary.
bool ResultsModel::less(std::uint32_t a, std::uint32_t b) const {
    const Node& x = nodes_[a];
    const Node& y = nodes_[b];
    const bool x_folder = x.folder != kNone;
    if (x_folder != (y.folder != kNone)) {
        return x_folder;  // folders before files, whichever the order
    }
    const auto by_name = [&](const Node& p, const Node& q) {
        return QStringView(p.name, p.name_size).compare(QStringView(q.name, q.name_size));
    };
    int c = 0;
    switch (sort_column_) {
        case kStateColumn:
            c = static_cast<int>(x.state) - static_cast<int>(y.state);
            break;
        case kLeftSizeColumn:
            // A missing size is -1 and so sorts below a real size of 0. Nodes with the same size,
            // such as two folders at -1, go on to the name.
            c = x.left_size < y.left_size ? -1 : x.left_size > y.left_size ? 1 : 0;
            break;
        case kRightSizeColumn:
            c = x.right_size < y.right_size ? -1 : x.right_size > y.right_size ? 1 : 0;
            break;
        case kHoldsColumn:
            // Files have nothing below them, so in this column c stays 0 and they are ordered by
            // name.
            if (x_folder) {
                // By the differences below, the folder with more of them last.
                const auto differences = [this](const Node& n) {
                    qint64 d = 0;
                    for (int s = 0; s < kCountedStateCount; ++s) {
                        if (is_difference(static_cast<PathState>(s))) {
                            d += folders_[n.folder].counts[static_cast<std::size_t>(s)];
                        }
                    }
                    return d;
                };
                const qint64 dx = differences(x);
                const qint64 dy = differences(y);
                c = dx < dy ? -1 : dx > dy ? 1 : 0;
            }
            break;
        default:
            break;
    }
    if (c == 0) {
        c = by_name(x, y);
    }
    if (c == 0) {
        c = a < b ? -1 : a > b ? 1 : 0;
    }
    return sort_order_ == Qt::AscendingOrder ? c < 0 : c > 0;
}

void ResultsModel::sort_children() {
    for (const Folder& folder : folders_) {
        const auto begin = children_.begin() + folder.first;
        std::sort(begin, begin + folder.count,
                  [this](std::uint32_t a, std::uint32_t b) { return less(a, b); });
    }
}

// Decides which nodes are shown and numbers their rows. It needs children_ sorted, and its callers
// run it inside a model reset because the rows change.
void ResultsModel::apply_filter() {
    const Filter& f = filter_;
    const auto state_shown = [&f](PathState state) {
        switch (state) {
            case PathState::Identical:
                return f.identical;
            case PathState::OnlyLeft:
                return f.only_left;
            case PathState::OnlyRight:
                return f.only_right;
            default:
                // Covers both kinds of different files, unread items and folders that differ.
                return f.different;
        }
    };
    // Whether a folder's own name, or one above it, matched the search: then all of it counts.
    std::vector<char> matched(folders_.size(), 0);
    // An empty pattern marks the root as matched, and the loop below hands that down to all
    // folders.
    matched[0] = f.pattern.empty() ? 1 : 0;
    for (std::size_t k = 1; k < folders_.size(); ++k) {
        const Node& node = nodes_[folders_[k].node];
        matched[k] = matched[nodes_[node.parent].folder] != 0 ||
                             f.pattern.matches(QStringView(node.name, node.name_size))
                         ? 1
                         : 0;
    }
    std::vector<char> folder_shown(folders_.size(), 0);
    // Children are made after their folders, so from the last folder back every child folder is
    // decided before its parent.
    for (std::size_t k = folders_.size(); k-- > 0;) {
        Folder& folder = folders_[k];
        // shown_ has the same layout as children_, with unused places at the end of a folder's
        // range. If the middle one of 3 children is hidden, the others get rows 0 and 1 and the
        // third place is not read.
        folder.shown_first = folder.first;
        std::uint32_t count = 0;
        for (std::uint32_t c = 0; c < folder.count; ++c) {
            const std::uint32_t child = children_[folder.first + c];
            Node& node = nodes_[child];
            bool show = false;
            if (node.folder != kNone) {
                show = folder_shown[node.folder] != 0;
            } else {
                show =
                    state_shown(node.state) &&
                    (matched[k] != 0 || f.pattern.matches(QStringView(node.name, node.name_size)));
            }
            if (show) {
                node.row = count;
                shown_[folder.first + count++] = child;
            } else {
                // index_of() and the walking methods take a row of kNone to mean that the filter
                // hides the node.
                node.row = kNone;
            }
        }
        folder.shown_count = count;
        // An unread folder is a result of its own, so it can be shown even when no child of it is.
        const bool own = folder.unread && state_shown(PathState::Unread) &&
                         (matched[k] != 0 ||
                          (k > 0 && matched[nodes_[nodes_[folder.node].parent].folder] != 0) ||
                          f.pattern.matches(name(folder.node)));
        folder_shown[k] = count > 0 || own ? 1 : 0;
    }
    // The root is in no folder's list of children, so the loop above gives it no row.
    nodes_[kRoot].row = 0;
}

void ResultsModel::set_filter(Filter filter) {
    beginResetModel();
    filter_ = std::move(filter);
    apply_filter();
    endResetModel();
}

void ResultsModel::sort(int column, Qt::SortOrder order) {
    // A column outside the table falls back to the name column.
    if (column < 0 || column >= kColumnCount) {
        column = kNameColumn;
    }
    // Asking for the present order again must not reset the model, as a view loses its selection
    // and open folders on a reset.
    if (column == sort_column_ && order == sort_order_) {
        return;
    }
    beginResetModel();
    sort_column_ = column;
    sort_order_ = order;
    sort_children();
    apply_filter();
    endResetModel();
}

// An invalid index stands for the root, as Qt's models have it, which lets rowCount() and index()
// treat the top level like any folder.
std::uint32_t ResultsModel::node_of(const QModelIndex& index) const {
    return index.isValid() ? static_cast<std::uint32_t>(index.internalId()) : kRoot;
}

QModelIndex ResultsModel::index_of(std::uint32_t node, int column) const {
    // The root has no index of its own, and a node hidden by the filter has no row to point at.
    if (node == kRoot || node >= nodes_.size() || nodes_[node].row == kNone) {
        return {};
    }
    return createIndex(static_cast<int>(nodes_[node].row), column, static_cast<quintptr>(node));
}

QModelIndex ResultsModel::index(int row, int column, const QModelIndex& parent) const {
    const std::uint32_t p = node_of(parent);
    if (row < 0 || column < 0 || column >= kColumnCount || p >= nodes_.size() ||
        nodes_[p].folder == kNone) {
        return {};
    }
    const Folder& folder = folders_[nodes_[p].folder];
    // Row numbers count shown children only. The cast is sound because negative rows were turned
    // away above.
    if (static_cast<std::uint32_t>(row) >= folder.shown_count) {
        return {};
    }
    return createIndex(
        row, column,
        static_cast<quintptr>(shown_[folder.shown_first + static_cast<std::uint32_t>(row)]));
}

QModelIndex ResultsModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    const std::uint32_t p = nodes_[node_of(child)].parent;
    if (p == kRoot || p == kNone) {
        return {};
    }
    // Parents are always given in column 0, the one column under which rowCount() reports
    // children. A shown node's folder is shown too, so its row is a real one.
    return createIndex(static_cast<int>(nodes_[p].row), 0, static_cast<quintptr>(p));
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    // An invalid parent has column -1 and passes this test, so the top level is still counted.
    if (parent.column() > 0) {
        return 0;
    }
    const std::uint32_t p = node_of(parent);
    if (p >= nodes_.size() || nodes_[p].folder == kNone) {
        return 0;
    }
    return static_cast<int>(folders_[nodes_[p].folder].shown_count);
}

int ResultsModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

// Goes by the shown children, so a folder whose children are all filtered out cannot be opened.
bool ResultsModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QStringView ResultsModel::name(std::uint32_t node) const {
    return QStringView(nodes_[node].name, nodes_[node].name_size);
}

QString ResultsModel::relative_path(std::uint32_t node) const {
    const Node& n = nodes_[node];
    if (n.folder != kNone) {
        // The folder "\a\b\" gives "\a\b" without its closing "\"; a file in it keeps that "\"
        // between folder and name, as in "\a\b\c.txt".
        const QStringView text = folders_[n.folder].text;
        return node == kRoot ? QString() : text.left(text.size() - 1).toString();
    }
    const QStringView folder = folders_[nodes_[n.parent].folder].text;
    QString path = folder.toString();
    path += name(node);
    return path;
}

bool ResultsModel::has_left(std::uint32_t node) const {
    return (nodes_[node].sides & kLeft) != 0;
}

bool ResultsModel::has_right(std::uint32_t node) const {
    return (nodes_[node].sides & kRight) != 0;
}

qint64 ResultsModel::count_below(std::uint32_t folder_node, PathState state) const {
    const Node& n = nodes_[folder_node];
    // Files have no counts, and states past the counted ones have no place in the array; both give
    // 0.
    if (n.folder == kNone || static_cast<int>(state) >= kCountedStateCount) {
        return 0;
    }
    return folders_[n.folder].counts[static_cast<std::size_t>(state)];
}

bool ResultsModel::holds_difference(std::uint32_t folder_node) const {
    for (int s = 0; s < kCountedStateCount; ++s) {
        const auto state = static_cast<PathState>(s);
        if (is_difference(state) && count_below(folder_node, state) > 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::uint32_t> ResultsModel::shown_files(std::uint32_t node) const {
    std::vector<std::uint32_t> files;
    // A hidden node gives an empty list, and so does a shown unread folder with no shown children.
    if (node >= nodes_.size() || !is_shown(node)) {
        return files;
    }
    if (!is_folder(node)) {
        files.push_back(node);
        return files;
    }
    // Depth first through the shown children, in their order.
    std::vector<std::uint32_t> pending{node};
    while (!pending.empty()) {
        const Node& n = nodes_[pending.back()];
        pending.pop_back();
        if (n.folder == kNone) {
            // The node's number is worked out from its position in nodes_, which does not change
            // during this walk.
            files.push_back(static_cast<std::uint32_t>(&n - nodes_.data()));
            continue;
        }
        const Folder& folder = folders_[n.folder];
        // The children go onto the stack last first, so they come off it in the order shown.
        for (std::uint32_t c = folder.shown_count; c-- > 0;) {
            pending.push_back(shown_[folder.shown_first + c]);
        }
    }
    return files;
}

// Steps through the shown tree from top to bottom; kNone starts at the top and is returned after
// the last node. With a folder A holding x and y, followed by B, the steps are A, x, y, B.
std::uint32_t ResultsModel::next_shown(std::uint32_t node) const {
    if (node == kNone) {
        node = kRoot;
    }
    // Into the first shown child, else on to the next shown sibling of it or of a folder above.
    if (const Node& n = nodes_[node]; n.folder != kNone && folders_[n.folder].shown_count > 0) {
        return shown_[folders_[n.folder].shown_first];
    }
    while (node != kRoot) {
        const Node& n = nodes_[node];
        const Folder& parent = folders_[nodes_[n.parent].folder];
        // A hidden node has no row to step on from, so the walk climbs to its folder and continues
        // behind that.
        if (n.row != kNone && n.row + 1 < parent.shown_count) {
            return shown_[parent.shown_first + n.row + 1];
        }
        node = n.parent;
    }
    return kNone;
}

// The same walk backwards: from B it gives y, the deepest last node below A, then x, then A, then
// kNone. Called with kNone, it starts at the very last node.
std::uint32_t ResultsModel::previous_shown(std::uint32_t node) const {
    const auto last_below = [this](std::uint32_t n) {
        while (nodes_[n].folder != kNone && folders_[nodes_[n].folder].shown_count > 0) {
            const Folder& f = folders_[nodes_[n].folder];
            n = shown_[f.shown_first + f.shown_count - 1];
        }
        return n;
    };
    if (node == kNone) {
        const std::uint32_t last = last_below(kRoot);
        return last == kRoot ? kNone : last;
    }
    if (node == kRoot) {
        return kNone;
    }
    const Node& n = nodes_[node];
    // The first child comes directly after its folder, so the step back leads to that folder. A
    // hidden node is sent there as well.
    if (n.row == 0 || n.row == kNone) {
        return n.parent == kRoot ? kNone : n.parent;
    }
    const Folder& parent = folders_[nodes_[n.parent].folder];
    return last_below(shown_[parent.shown_first + n.row - 1]);
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const std::uint32_t id = node_of(index);
    const Node& n = nodes_[id];
    const bool folder = n.folder != kNone;
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case kNameColumn:
                    return shown(name(id));
                case kStateColumn:
                    return state_mark(n.state) + QStringLiteral("  ") + state_words(n.state);
                case kLeftSizeColumn:
                    return n.left_size >= 0 ? QString::number(n.left_size) : QString();
                case kRightSizeColumn:
                    return n.right_size >= 0 ? QString::number(n.right_size) : QString();
                case kHoldsColumn: {
                    if (!folder) {
                        return QString();
                    }
                    QStringList parts;
                    for (int s = 0; s < kCountedStateCount; ++s) {
                        const qint64 c = folders_[n.folder].counts[static_cast<std::size_t>(s)];
                        // States with a count of 0 are left out: a folder with 3 identical files
                        // and nothing else reads "3 =".
                        if (c > 0) {
                            parts << QString::number(c) + u' ' +
                                         state_mark(static_cast<PathState>(s));
                        }
                    }
                    return parts.join(QStringLiteral(", "));
                }
                default:
                    return {};
            }
        case Qt::DecorationRole:
            return column == kStateColumn ? QVariant(state_icon(n.state)) : QVariant();
        case Qt::TextAlignmentRole:
            if (column == kLeftSizeColumn || column == kRightSizeColumn) {
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole: {
            // The tooltip goes by the whole row, not the column, and its counts cover the entire
            // subtree, including what the filter hides.
            QString tip = shown(relative_path(id)) + QStringLiteral(": ") + state_words(n.state);
            if (folder) {
                for (int s = 0; s < kCountedStateCount; ++s) {
                    const qint64 c = folders_[n.folder].counts[static_cast<std::size_t>(s)];
                    if (c > 0) {
                        tip += u'\n' + QString::number(c) + u' ' +
                               state_words(static_cast<PathState>(s)) + QStringLiteral(" (") +
                               state_mark(static_cast<PathState>(s)) + u')';
                    }
                }
            }
            return tip;
        }
        default:
            return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kNameColumn:
            return QStringLiteral("Name");
        case kStateColumn:
            return QStringLiteral("State");
        case kLeftSizeColumn:
            return QStringLiteral("Left (bytes)");
        case kRightSizeColumn:
            return QStringLiteral("Right (bytes)");
        case kHoldsColumn:
            return QStringLiteral("Below");
        default:
            return {};
    }
}

}  // namespace quorlin
