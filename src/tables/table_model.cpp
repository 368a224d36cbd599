#include "tables/table_model.h"

#include "platform/shown_text.h"
#include "tables/parallel_sort.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace quorlin {

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableModel::set_headings(const QStringList& headings) {
    beginResetModel();
    headings_ = headings;
    endResetModel();
}

void TableModel::begin_fill(qsizetype n) {
    beginResetModel();
    filling_ = true;
    rows_.clear();
    order_.clear();
    rows_.reserve(static_cast<std::size_t>(n));
}

void TableModel::add_row(const QString& entry, qsizetype first_separator,
                         qsizetype second_separator) {
    rows_.push_back(
        Row{entry, static_cast<qint32>(first_separator), static_cast<qint32>(second_separator)});
}

void TableModel::end_fill() {
    if (filling_) {
        filling_ = false;
        endResetModel();
    }
}

void TableModel::set_blank_rows(qsizetype n) {
    beginResetModel();
    rows_.assign(static_cast<std::size_t>(n), Row{});
    order_.clear();
    endResetModel();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

const TableModel::Row* TableModel::row_at(qsizetype row) const {
    if (row < 0 || row >= static_cast<qsizetype>(rows_.size())) {
        return nullptr;
    }
    const std::size_t at = order_.empty()
                               ? static_cast<std::size_t>(row)
                               : static_cast<std::size_t>(order_[static_cast<std::size_t>(row)]);
    return &rows_[at];
}

qsizetype TableModel::entry_number(qsizetype row) const {
    const Row* r = row_at(row);
    if (r == nullptr) {
        return 0;
    }
    return static_cast<qsizetype>(r - rows_.data()) + 1;
}

QStringView TableModel::field_view(const Row& r, int column) const {
    const QStringView entry(r.entry);
    if (r.first_separator < 0) {
        return column == 0 ? entry : QStringView();
    }
    switch (column) {
        case 0:
            return entry.left(r.first_separator);
        case 1:
            return r.second_separator < 0
                       ? entry.sliced(r.first_separator + 1)
                       : entry.sliced(r.first_separator + 1,
                                      r.second_separator - r.first_separator - 1);
        case 2:
            return r.second_separator < 0 ? QStringView() : entry.sliced(r.second_separator + 1);
        default:
            return {};
    }
}

QString TableModel::field(qsizetype row, int column) const {
    const Row* r = row_at(row);
    if (r == nullptr) {
        return {};
    }
    const QStringView view = field_view(*r, column);
    // A field that is the whole entry shares its string instead of copying it.
    return view.size() == r->entry.size() ? r->entry : view.toString();
}

QString TableModel::cell(qsizetype row, int column) const {
    // The entry keeps the real name; only what the grid shows has its control characters as
    // pictures, so no name can break a cell.
    return shown_text(field(row, column));
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid()) {
        return {};
    }
    // The tooltip holds the whole text, which the cell may show elided.
    return cell(index.row(), index.column());
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return section < headings_.size() ? QVariant(headings_.at(section)) : QVariant();
    }
    // The fixed column: the entry number, counted from 1, which stays with its row in any order.
    const qsizetype number = entry_number(section);
    return number > 0 ? QVariant(QString::number(static_cast<qint64>(number))) : QVariant();
}

void TableModel::sort(int column, Qt::SortOrder order) {
    sort_by(column, order);
}

void TableModel::sort_ascending(int column) {
    const std::size_t n = rows_.size();
    if (column == kEntryNumberColumn || column < 0 || column >= headings_.size()) {
        order_.clear();
        return;
    }
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), 0);
    if (column == 0) {
        const QCollator collator;
        if (collator.locale() == QLocale::c()) {
            // Code-unit order: the collation of the C locale. The paths side by side, so that a
            // comparison reads two of them and nothing else.
            std::vector<QStringView> paths;
            paths.reserve(n);
            for (const Row& r : rows_) {
                paths.push_back(field_view(r, 0));
            }
            parallel_sort(order_, [&paths](qint32 a, qint32 b) {
                const int c =
                    paths[static_cast<std::size_t>(a)].compare(paths[static_cast<std::size_t>(b)]);
                return c < 0 || (c == 0 && a < b);
            });
            return;
        }
        // Keys made once per row: comparing them is much cheaper than collating two texts. Each
        // thread makes its keys with a collator of its own.
        const QLocale locale = collator.locale();
        std::vector<std::vector<QCollatorSortKey>> part_keys(sort_threads());
        run_in_parts(n, [&](std::size_t part, std::size_t begin, std::size_t end) {
            const QCollator own(locale);
            std::vector<QCollatorSortKey>& keys = part_keys[part];
            keys.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) {
                keys.push_back(own.sortKey(field_view(rows_[i], 0).toString()));
            }
        });
        std::vector<const QCollatorSortKey*> keys;
        keys.reserve(n);
        for (const std::vector<QCollatorSortKey>& part : part_keys) {
            for (const QCollatorSortKey& key : part) {
                keys.push_back(&key);
            }
        }
        parallel_sort(order_, [&keys](qint32 a, qint32 b) {
            const int c =
                keys[static_cast<std::size_t>(a)]->compare(*keys[static_cast<std::size_t>(b)]);
            return c < 0 || (c == 0 && a < b);
        });
        return;
    }
    // Sizes as numbers; a field that is no number sorts first.
    std::vector<qint64> numbers(n);
    for (std::size_t i = 0; i < n; ++i) {
        bool ok = false;
        const qint64 value = field_view(rows_[i], column).toLongLong(&ok);
        numbers[i] = ok ? value : -1;
    }
    parallel_sort(order_, [&numbers](qint32 a, qint32 b) {
        const qint64 x = numbers[static_cast<std::size_t>(a)];
        const qint64 y = numbers[static_cast<std::size_t>(b)];
        return x < y || (x == y && a < b);
    });
}

void TableModel::sort_by(int column, Qt::SortOrder order) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The entries that the view holds on to (its current cell) follow their rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<qsizetype> entries;
    entries.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) {
        entries.push_back(entry_number(index.row()) - 1);
    }

    sort_ascending(column);
    if (order == Qt::DescendingOrder) {
        if (order_.empty()) {
            order_.resize(rows_.size());
            std::iota(order_.begin(), order_.end(), 0);
        }
        std::reverse(order_.begin(), order_.end());
    }

    if (!before.isEmpty()) {
        std::vector<qint32> place(rows_.size());
        for (std::size_t i = 0; i < place.size(); ++i) {
            place[order_.empty() ? i : static_cast<std::size_t>(order_[i])] =
                static_cast<qint32>(i);
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k) {
            const qsizetype entry = entries[static_cast<std::size_t>(k)];
            after.append(
                entry < 0 ? QModelIndex()
                          : index(place[static_cast<std::size_t>(entry)], before.at(k).column()));
        }
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace quorlin
