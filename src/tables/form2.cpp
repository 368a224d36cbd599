/*
 * Shows one result table as a grid, with the entry number in a fixed column, then the path and its
 * size or sizes. load() picks the headings and title from a table index and has fill_grid() pass
 * the entries to the model, each with the positions of its separators. An empty table, an index
 * out of range or a malformed entry leads to unload(), and load() then returns false. Each resize
 * runs lay_out(), which works in twips and counts the grid's rows and columns with the fixed ones
 * included.
 */
#include "tables/form2.h"

#include "platform/shown_text.h"
#include "platform/twips.h"
#include "tables/table_model.h"
#include "tables/table_names.h"
#include "tables/window_keys.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTableView>

#include <cmath>

namespace quorlin {

namespace {}  // namespace

// A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and
// 4.
double Form2::round_half_even(double x) {
    // The default rounding mode, which nothing in the program changes, rounds halves to even.
    return std::nearbyint(x);
}

Form2::Form2(TableContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      ctx_(ctx),
      g_(new QTableView(this)),
      cbc_(new QPushButton(QStringLiteral("Close"), this)),
      model_(new TableModel(this)) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setWindowModality(Qt::ApplicationModal);
    resize(twips::size(7305, 5040));

    g_->setObjectName(QStringLiteral("g"));
    g_->setGeometry(twips::rect(360, 360, 3975, 4095));
    g_->setModel(model_);
    g_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g_->setWordWrap(false);
    g_->setTabKeyNavigation(false);  // Tab moves on to Close, not from cell to cell
    // Fixed sizes: neither header measures its sections' contents, which would visit every row.
    g_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    g_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // lay_out() may compute small sections; without this the style's own minimum would override
    // them.
    g_->verticalHeader()->setMinimumSectionSize(1);
    g_->horizontalHeader()->setMinimumSectionSize(1);
    g_->horizontalHeader()->setStretchLastSection(false);
    g_->horizontalHeader()->setHighlightSections(false);
    g_->verticalHeader()->setHighlightSections(false);
    g_->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The corner above the entry numbers carries the fixed column's heading.
    corner_ = g_->findChild<QAbstractButton*>();
    // QTableView has no accessor for its corner button, so it is looked up among the view's
    // children. If none is found, no filter is installed and the heading is not painted.
    if (corner_ != nullptr) {
        corner_->installEventFilter(this);
    }

    cbc_->setObjectName(QStringLiteral("cbc"));
    cbc_->setGeometry(twips::rect(3360, 4560, 975, 375));
    // Close is neither a default nor a cancel button.
    cbc_->setAutoDefault(false);
    cbc_->setDefault(false);
    connect(cbc_, &QPushButton::clicked, this, &Form2::unload);

    setTabOrder(g_, cbc_);
}

Form2::~Form2() = default;

// Nothing here sets unloaded_ back to false, so once the window has been unloaded every later
// load() returns false too.
bool Form2::load(int selector_index) {
    close_after_load_ = false;
    model_->set_blank_rows(1);  // two grid rows: the headings and one blank row
    const int k = selector_index;
    if (k == static_cast<int>(TableKind::OnlyLeft)) {
        set_headings({QStringLiteral("Path"), QStringLiteral("Size of Left Path (bytes)")});
    } else if (k == static_cast<int>(TableKind::OnlyRight)) {
        set_headings({QStringLiteral("Path"), QStringLiteral("Size of Right Path (bytes)")});
    } else {
        // An index that names no table also gets these three headings before its message is shown
        // below.
        set_headings({QStringLiteral("Path"), QStringLiteral("Size of Left Path (bytes)"),
                      QStringLiteral("Size of Right Path (bytes)")});
    }
    corner_text_ = QStringLiteral("Entry #");
    if (k >= 0 && k < kTableKindCount) {
        setWindowTitle(table_name(static_cast<TableKind>(k)));
        const auto kind = static_cast<std::int16_t>(k);
        fill_grid(ctx_.state.table(static_cast<TableKind>(k)), kind);
    } else {
        ctx_.ui.message_box(QStringLiteral("Please select an option."), MessageButtons::Ok,
                            MessageIcon::None, QString());
        close_after_load_ = true;
    }
    // Covers the two cases that only set the flag, a bad index and an empty table. A malformed
    // entry has already called unload() inside fill_grid() and leaves the flag false.
    if (close_after_load_) {
        unload();
    }
    return !unloaded_;
}

void Form2::fill_grid(const ResultTable& table, const std::int16_t& kind) {
    if (table.last() < 1) {
        ctx_.ui.message_box(QStringLiteral("No entries in current table."), MessageButtons::Ok,
                            MessageIcon::None, QString());
        close_after_load_ = true;
        return;
    }
    // Entries are numbered from 1, so the last index is also their count.
    const qsizetype n = table.last();
    const bool one_sided = kind == static_cast<std::int16_t>(TableKind::OnlyLeft) ||
                           kind == static_cast<std::int16_t>(TableKind::OnlyRight);
    const bool pair = kind >= static_cast<std::int16_t>(TableKind::Identical) &&
                      kind <= static_cast<std::int16_t>(TableKind::SizeAndContent);
    model_->begin_fill(n);
    for (qsizetype i = 1; i <= n; ++i) {
        const QString& entry = table.at(i);
        qsizetype first = -1;
        qsizetype second = -1;
        qsizetype m = 0;
        // Counts every "&" but keeps the positions of the first two only. For "a/b&12&34" first is
        // 3, second is 6 and m is 2; for "a/b&12" second stays -1 and m is 1.
        for (qsizetype p = entry.indexOf(u'&'); p >= 0; p = entry.indexOf(u'&', p + 1)) {
            if (m == 0) {
                first = p;
            } else if (m == 1) {
                second = p;
            }
            ++m;
        }
        // A one-sided table needs exactly one size per entry, the others exactly two. The first
        // entry that differs stops the fill, and end_fill() comes first so that begin_fill() is
        // matched on this way out as well.
        if ((one_sided && m != 1) || (pair && m != 2)) {
            model_->end_fill();
            if (ctx_.update_log) {
                ctx_.update_log(shown_text(entry) +
                                QStringLiteral(" doens't contain all required entries, closing "
                                               "table: ") +
                                QString::number(m) + QStringLiteral(" id: ") +
                                QString::number(kind));
            }
            unload();
            return;
        }
        model_->add_row(entry, first, m == 2 ? second : -1);
    }
    model_->end_fill();
}

// The model counts neither the heading row nor the entry number column, hence the 1 added here and
// in grid_cols().
int Form2::grid_rows() const {
    return model_->rowCount() + 1;
}

int Form2::grid_cols() const {
    return model_->columnCount() + 1;
}

// Takes grid coordinates, where row 0 and column 0 are the fixed ones: cell (3, 2) is the model's
// cell (2, 1).
QString Form2::cell_text(int row, int column) const {
    if (row == 0) {
        return column == 0 ? corner_text_
                           : model_->headerData(column - 1, Qt::Horizontal).toString();
    }
    if (column == 0) {
        return model_->headerData(row - 1, Qt::Vertical).toString();
    }
    return model_->cell(row - 1, column - 1);
}

void Form2::set_headings(const QStringList& headings) {
    model_->set_headings(headings);
}

// The flag is set even when the window is not visible, as during a load() before it is shown;
// done() is then skipped because there is nothing to close yet.
void Form2::unload() {
    unloaded_ = true;
    if (isVisible()) {
        done(QDialog::Rejected);
    }
}

// lay_out() moves and sizes only the children, never the dialog, so it causes no further resize of
// it.
void Form2::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    lay_out();
}

// Every step stands on its own: a step whose result the window would refuse (a negative width or
// height, as when the window is very small) is skipped and the next one runs.
void Form2::lay_out() {
    const double W = twips::from_pixels(width());
    const double H = twips::from_pixels(height());
    QHeaderView* const fixed_row = g_->horizontalHeader();
    QHeaderView* const fixed_column = g_->verticalHeader();

    // 1. The fixed column.
    fixed_column->setFixedWidth(twips::to_widget(kCornerWidth));
    // 2. The grid's place.
    g_->move(twips::point(120, 120));
    // 3. and 4. The grid's size.
    if (const double width = W - 240; width >= 0) {
        g_->resize(twips::to_widget(width), g_->height());
    }
    const double button_width = twips::from_pixels(cbc_->width());
    const double button_height = twips::from_pixels(cbc_->height());
    // The 360 is three gaps of 120: above the grid, between grid and button, and below the button.
    // With H = 5040 and a button of 375 the grid gets 4305, and the button runs from 4545 to 4920.
    if (const double height = H - button_height - 360; height >= 0) {
        g_->resize(g_->width(), twips::to_widget(height));
    }
    // 5. and 6. The Close button under the grid's bottom right corner, the grid read back.
    const double grid_top = twips::from_pixels(g_->y());
    const double grid_height = twips::from_pixels(g_->height());
    cbc_->move(twips::to_widget(W - button_width - 120), cbc_->y());
    cbc_->move(cbc_->x(), twips::to_widget(grid_top + grid_height + 120));
    // 7. and 8. The stretched column width and row height.
    const int rows = grid_rows();
    const int cols = grid_cols();
    const double w = twips::from_pixels(g_->width());
    const double h = twips::from_pixels(g_->height());
    // cols - 1 leaves out the fixed column, whose width is already subtracted; the row height
    // below divides by all rows, since the heading row shares it.
    const double c = round_half_even((w - 240 - kCornerWidth) / (cols - 1));
    const double r = round_half_even((h - 240) / rows);
    // 9. Rows, the fixed row included, fill the grid's height only when all of them fit well.
    if (H > static_cast<double>(rows) * 450 && r >= 0) {
        // At H = 5040, 11 rows pass the test (4950) and 12 do not (5400); the heights then stay as
        // they were and the grid scrolls.
        fixed_row->setFixedHeight(twips::to_widget(r));
        fixed_column->setDefaultSectionSize(twips::to_widget(r));
    }
    // 10. Likewise the columns; the fixed column keeps its width.
    if (W > static_cast<double>(cols) * 2000 && c >= 0) {
        // At W = 7305, 3 grid columns pass (6000) and 4 do not (8000). j is a model column, so it
        // stops one short of cols.
        for (int j = 0; j < cols - 1; ++j) {
            g_->setColumnWidth(j, twips::to_widget(c));
        }
    }
}

void Form2::keyPressEvent(QKeyEvent* event) {
    if (!handle_window_key(*this, *event)) {
        QDialog::keyPressEvent(event);
    }
}

// Paints the corner as a header section with corner_text_ as it is at that moment. Returning true
// keeps the button from painting itself over it; its other events go on as usual.
bool Form2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == corner_ && event->type() == QEvent::Paint) {
        QPainter painter(corner_);
        QStyleOptionHeader option;
        option.initFrom(corner_);
        option.rect = corner_->rect();
        option.text = corner_text_;
        option.textAlignment =
            Qt::AlignLeft | Qt::AlignVCenter;  // the start shows in a narrow column
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        corner_->style()->drawControl(QStyle::CE_Header, &option, &painter, corner_);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace quorlin
