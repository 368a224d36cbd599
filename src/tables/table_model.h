#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace quorlin {

// The cells of the table viewer's grid: one row per table entry, one column per field. Each row
// keeps the entry's text once (a shared copy of the table's string, so later changes of the table
// never reach it) and where its fields begin, found once when the row is added; a cell is cut
// from the entry only when the view asks for it. This keeps a table of a million entries cheap to
// open, scroll and close.
//
// Rows can be sorted by a column: only an order of the rows changes, and every row keeps its entry
// number, which the vertical header shows.
class TableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The column that stands for the entry numbers in sort_by().
    static constexpr int kEntryNumberColumn = -1;

    explicit TableModel(QObject* parent = nullptr);

    // The headings of the field columns, which also fix the column count.
    void set_headings(const QStringList& headings);

    // Starts a fill: the rows so far are dropped and room for n rows is made.
    void begin_fill(qsizetype n);
    // Adds a row for an entry, given the position of the "&" that ends its path and of the "&"
    // before its second size (-1 where the entry has none). The path may hold "&" of its own.
    void add_row(const QString& entry, qsizetype first_separator, qsizetype second_separator);
    void end_fill();

    // Gives the grid n blank rows.
    void set_blank_rows(qsizetype n);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Sorts the rows by a field column (the path by text in the platform's collation, a size as a
    // number) or by kEntryNumberColumn. Ties keep the entry order; descending is the exact reverse
    // of ascending.
    void sort_by(int column, Qt::SortOrder order);

    // The text of one cell, row and column counted from 0 over the fields, as the grid shows it.
    QString cell(qsizetype row, int column) const;
    // The field itself, as the entry holds it.
    QString field(qsizetype row, int column) const;
    // The entry number (from 1) of the row shown at this place.
    qsizetype entry_number(qsizetype row) const;

private:
    struct Row {
        QString entry;
        qint32 first_separator = -1;
        qint32 second_separator = -1;
    };

    const Row* row_at(qsizetype row) const;
    QStringView field_view(const Row& r, int column) const;
    void sort_ascending(int column);

    QStringList headings_;
    std::vector<Row> rows_;
    // The entry index shown at each place; empty while the rows are in table order.
    std::vector<qint32> order_;
    bool filling_ = false;
};

}  // namespace quorlin
