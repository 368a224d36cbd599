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
class TableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TableModel(QObject* parent = nullptr);

    // The headings of the field columns, which also fix the column count.
    void set_headings(const QStringList& headings);

    // Starts a fill: the rows so far are dropped and room for n rows is made.
    void begin_fill(qsizetype n);
    // Adds a row for an entry, given the positions of its first two "&" separators (-1 where the
    // entry has none).
    void add_row(const QString& entry, qsizetype first_separator, qsizetype second_separator);
    void end_fill();

    // Gives the grid n blank rows.
    void set_blank_rows(qsizetype n);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The text of one cell, row and column counted from 0 over the fields, as the grid shows it.
    QString cell(qsizetype row, int column) const;

private:
    // The field itself, as the entry holds it.
    QString field(qsizetype row, int column) const;

    struct Row {
        QString entry;
        qint32 first_separator = -1;
        qint32 second_separator = -1;
    };

    QStringList headings_;
    std::vector<Row> rows_;
    bool filling_ = false;
};

}  // namespace quorlin
