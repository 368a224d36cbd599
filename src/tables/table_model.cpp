/*
 * Serves a grid from stored entries, cutting a cell out of its entry when a view asks through
 * data(). A fill is begin_fill, add_row for each entry, then end_fill: the model reset that the
 * first opens stays open until the last, so views hear of one change instead of one per row. The
 * column count comes from the headings alone, whatever the entries hold.
 */
#include "tables/table_model.h"

#include "platform/shown_text.h"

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
    rows_.reserve(static_cast<std::size_t>(n));
}

void TableModel::add_row(const QString& entry, qsizetype first_separator,
                         qsizetype second_separator) {
    rows_.push_back(
        Row{entry, static_cast<qint32>(first_separator), static_cast<qint32>(second_separator)});
}

// Does nothing without an open fill, because endResetModel() must pair with a beginResetModel().
void TableModel::end_fill() {
    if (filling_) {
        filling_ = false;
        endResetModel();
    }
}

void TableModel::set_blank_rows(qsizetype n) {
    beginResetModel();
    rows_.assign(static_cast<std::size_t>(n), Row{});
    endResetModel();
}

// The table is flat: a valid parent is a cell, and cells have no children.
int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QString TableModel::cell(qsizetype row, int column) const {
    // The entry keeps the real name; only what the grid shows has its control characters as
    // pictures, so no name can break a cell.
    return shown_text(field(row, column));
}

QString TableModel::field(qsizetype row, int column) const {
    if (row < 0 || row >= static_cast<qsizetype>(rows_.size())) {
        return {};
    }
    const Row& r = rows_[static_cast<std::size_t>(row)];
    // Blank rows end here too, with an empty entry and the default separator of -1.
    if (r.first_separator < 0) {
        return column == 0 ? r.entry : QString();
    }
    // For "a&b&c" the separators are at 1 and 3, so column 1 is mid(2, 1), which is "b". Without a
    // second separator column 1 takes all the rest. Later separators are not looked for, so they
    // stay in column 2.
    switch (column) {
        case 0:
            return r.entry.left(r.first_separator);
        case 1:
            return r.second_separator < 0 ? r.entry.mid(r.first_separator + 1)
                                          : r.entry.mid(r.first_separator + 1,
                                                        r.second_separator - r.first_separator - 1);
        case 2:
            return r.second_separator < 0 ? QString() : r.entry.mid(r.second_separator + 1);
        default:
            return {};
    }
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    return cell(index.row(), index.column());
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return section < headings_.size() ? QVariant(headings_.at(section)) : QVariant();
    }
    // The fixed column: the entry number, counted from 1.
    return QString::number(static_cast<qint64>(section) + 1);
}

}  // namespace quorlin
