#include "tables/table_viewer.h"

#include "engine/result_table.h"
#include "platform/screen_fit.h"
#include "platform/shown_text.h"
#include "platform/twips.h"
#include "tables/action_items.h"
#include "tables/diff_tool.h"
#include "tables/elided_cell_delegate.h"
#include "tables/full_path.h"
#include "tables/table_model.h"
#include "tables/table_names.h"
#include "tables/window_keys.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorlin {

namespace {

// The width a header section needs to show text whole, as the header itself measures it.
int header_text_width(const QHeaderView& header, const QString& text) {
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.orientation = header.orientation();
    option.text = text;
    option.fontMetrics = header.fontMetrics();
    if (header.isSortIndicatorShown()) {
        option.sortIndicator = QStyleOptionHeader::SortDown;
    }
    return header.style()
        ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header)
        .width();
}

}  // namespace

double TableViewer::round_half_even(double x) {
    // The default rounding mode, which nothing in the program changes, rounds halves to even.
    return std::nearbyint(x);
}

TableViewer::TableViewer(TableContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      ctx_(ctx),
      grid_(new QTableView(this)),
      close_button_(new QPushButton(QStringLiteral("Close"), this)),
      model_(new TableModel(this)) {
    setObjectName(QStringLiteral("TableViewer"));
    setWindowTitle(QStringLiteral("TableViewer"));
    setWindowModality(Qt::ApplicationModal);
    resize(twips::size(7305, 5040));
    keep_on_screen(*this);

    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setGeometry(twips::rect(360, 360, 3975, 4095));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setTabKeyNavigation(false);  // Tab moves on to Close, not from cell to cell
    // Fixed sizes: neither header measures its sections' contents, which would visit every row.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setMinimumSectionSize(1);
    grid_->horizontalHeader()->setMinimumSectionSize(1);
    grid_->horizontalHeader()->setStretchLastSection(false);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->verticalHeader()->setHighlightSections(false);
    grid_->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid_->setItemDelegate(new ElidedCellDelegate(0, grid_));
    grid_->setTextElideMode(Qt::ElideMiddle);
    // A click on a heading sorts by its column. The indicator starts on no column, which keeps the
    // table order for the first showing.
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->setSortingEnabled(true);
    grid_->installEventFilter(this);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, &TableViewer::show_row_menu);
    connect(grid_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { activate_row(index.row()); });
    // The corner above the entry numbers carries the fixed column's heading, and a click on it
    // sorts by entry number instead of selecting everything (Ctrl+A still does).
    corner_ = grid_->findChild<QAbstractButton*>();
    if (corner_ != nullptr) {
        corner_->installEventFilter(this);
        corner_->setToolTip(QStringLiteral("Entry #"));
        disconnect(corner_, nullptr, grid_, nullptr);
        if (auto* button = qobject_cast<QAbstractButton*>(corner_)) {
            connect(button, &QAbstractButton::clicked, this, &TableViewer::sort_by_entry_number);
        }
    }

    close_button_->setObjectName(QStringLiteral("close_button"));
    close_button_->setGeometry(twips::rect(3360, 4560, 975, 375));
    // Close is not a default button; Esc does what it does.
    close_button_->setAutoDefault(false);
    close_button_->setDefault(false);
    connect(close_button_, &QPushButton::clicked, this, &TableViewer::unload);

    setTabOrder(grid_, close_button_);
}

TableViewer::~TableViewer() = default;

bool TableViewer::load(int selector_index) {
    close_after_load_ = false;
    model_->set_blank_rows(1);  // two grid rows: the headings and one blank row
    const int k = selector_index;
    if (k == static_cast<int>(TableKind::OnlyLeft)) {
        set_headings({QStringLiteral("Path"), QStringLiteral("Size of Left Path (bytes)")});
    } else if (k == static_cast<int>(TableKind::OnlyRight)) {
        set_headings({QStringLiteral("Path"), QStringLiteral("Size of Right Path (bytes)")});
    } else {
        set_headings({QStringLiteral("Path"), QStringLiteral("Size of Left Path (bytes)"),
                      QStringLiteral("Size of Right Path (bytes)")});
    }
    corner_text_ = QStringLiteral("Entry #");
    if (k >= 0 && k < kTableKindCount) {
        setWindowTitle(table_name(static_cast<TableKind>(k)));
        // A screen reader calls the grid by the table it shows.
        grid_->setAccessibleName(windowTitle());
        kind_ = k;
        left_root_ = ctx_.state.left_root;
        right_root_ = ctx_.state.right_root;
        const auto kind = static_cast<std::int16_t>(k);
        fill_grid(ctx_.state.table(static_cast<TableKind>(k)), kind);
        fit_columns_to_contents();
    } else {
        ctx_.ui.message_box(QStringLiteral("Please select an option."), MessageButtons::Ok,
                            MessageIcon::None, QString());
        close_after_load_ = true;
    }
    if (close_after_load_) {
        unload();
    }
    return !unloaded_;
}

void TableViewer::fill_grid(const ResultTable& table, const std::int16_t& kind) {
    if (table.last() < 1) {
        ctx_.ui.message_box(QStringLiteral("No entries in current table."), MessageButtons::Ok,
                            MessageIcon::None, QString());
        close_after_load_ = true;
        return;
    }
    filled_generation_ = ctx_.state.generation;
    filled_revision_ = ctx_.state.revision;
    const qsizetype n = table.last();
    const bool one_sided = kind == static_cast<std::int16_t>(TableKind::OnlyLeft) ||
                           kind == static_cast<std::int16_t>(TableKind::OnlyRight);
    const bool pair = kind >= static_cast<std::int16_t>(TableKind::Identical) &&
                      kind <= static_cast<std::int16_t>(TableKind::SizeAndContent);
    // A size never holds an "&", so the sizes are the fields at the entry's right end and the
    // path is all before them, whatever "&" the path holds. A kind outside the five takes two
    // sizes where the entry has them, as a pair table does.
    const qsizetype sizes = one_sided ? 1 : 2;
    model_->begin_fill(n);
    for (qsizetype i = 1; i <= n; ++i) {
        const QString& entry = table.at(i);
        const SizeSeparators separators = size_separators(entry, static_cast<int>(sizes));
        const qsizetype found = separators.found;
        if ((one_sided || pair) && found < sizes) {
            // Fewer "&" than sizes: found counts every one of them.
            model_->end_fill();
            if (ctx_.update_log) {
                ctx_.update_log(shown_text(entry) +
                                QStringLiteral(" doens't contain all required entries, closing "
                                               "table: ") +
                                QString::number(found) + QStringLiteral(" id: ") +
                                QString::number(kind));
            }
            unload();
            return;
        }
        // Where the path ends and, with two sizes, where the second one begins.
        if (found == 2) {
            model_->add_row(entry, separators.at[1], separators.at[0]);
        } else {
            model_->add_row(entry, separators.at[0], -1);
        }
    }
    model_->end_fill();
}

int TableViewer::grid_rows() const {
    return model_->rowCount() + 1;
}

int TableViewer::grid_cols() const {
    return model_->columnCount() + 1;
}

QString TableViewer::cell_text(int row, int column) const {
    if (row == 0) {
        return column == 0 ? corner_text_
                           : model_->headerData(column - 1, Qt::Horizontal).toString();
    }
    if (column == 0) {
        return model_->headerData(row - 1, Qt::Vertical).toString();
    }
    return model_->cell(row - 1, column - 1);
}

void TableViewer::set_headings(const QStringList& headings) {
    model_->set_headings(headings);
}

void TableViewer::unload() {
    unloaded_ = true;
    if (isVisible()) {
        done(QDialog::Rejected);
    }
}

void TableViewer::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    lay_out();
}

// Every step stands on its own: a step whose result the window would refuse (a negative width or
// height, as when the window is very small) is skipped and the next one runs.
void TableViewer::lay_out() {
    const double window_width = twips::from_pixels(width());
    const double window_height = twips::from_pixels(height());
    QHeaderView* const fixed_row = grid_->horizontalHeader();
    QHeaderView* const fixed_column = grid_->verticalHeader();

    // 1. The fixed column: 500 twips, or wider where the largest entry number needs it, since a
    // number shown cut would be a wrong number.
    fixed_column->setFixedWidth(number_column_width());
    // 2. The grid's place.
    grid_->move(twips::point(120, 120));
    // 3. and 4. The grid's size.
    if (const double width = window_width - 240; width >= 0) {
        grid_->resize(twips::to_widget(width), grid_->height());
    }
    const double button_width = twips::from_pixels(close_button_->width());
    const double button_height = twips::from_pixels(close_button_->height());
    if (const double height = window_height - button_height - 360; height >= 0) {
        grid_->resize(grid_->width(), twips::to_widget(height));
    }
    // 5. and 6. The Close button under the grid's bottom right corner, the grid read back.
    const double grid_top = twips::from_pixels(grid_->y());
    const double grid_height = twips::from_pixels(grid_->height());
    close_button_->move(twips::to_widget(window_width - button_width - 120), close_button_->y());
    close_button_->move(close_button_->x(), twips::to_widget(grid_top + grid_height + 120));
    // 7. and 8. The stretched column width and row height.
    const int rows = grid_rows();
    const int cols = grid_cols();
    const double w = twips::from_pixels(grid_->width());
    const double h = twips::from_pixels(grid_->height());
    const double fixed_width = twips::from_pixels(fixed_column->width());
    const double c = round_half_even((w - 240 - fixed_width) / (cols - 1));
    const double r = round_half_even((h - 240) / rows);
    // 9. Rows, the fixed row included, fill the grid's height only when all of them fit well.
    if (window_height > static_cast<double>(rows) * 450 && r >= 0) {
        fixed_row->setFixedHeight(twips::to_widget(r));
        fixed_column->setDefaultSectionSize(twips::to_widget(r));
    }
    // 10. Likewise the columns; the fixed column keeps its width. Each takes the whole pixels of
    // c, so that together they never reach past the room c was made for, which would give the
    // grid a scroll bar for a pixel or two.
    if (window_width > static_cast<double>(cols) * 2000 && c >= 0) {
        for (int j = 0; j < cols - 1; ++j) {
            grid_->setColumnWidth(j, static_cast<int>(std::floor(twips::to_pixels(c))));
        }
    }
}

void TableViewer::keyPressEvent(QKeyEvent* event) {
    // Esc closes the viewer, as Close does.
    if (!handle_window_key(*this, *event, [this] { unload(); })) {
        QDialog::keyPressEvent(event);
    }
}

void TableViewer::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        follow_tables();
    }
}

bool TableViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == corner_ && event->type() == QEvent::Paint) {
        QPainter painter(corner_);
        QStyleOptionHeader option;
        option.initFrom(corner_);
        option.rect = corner_->rect();
        // A narrow column shows the start of the heading and a sign that it goes on; the
        // tooltip holds it whole.
        const int margin = corner_->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, corner_);
        option.text = corner_->fontMetrics().elidedText(corner_text_, Qt::ElideRight,
                                                        corner_->width() - 2 * margin);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        corner_->style()->drawControl(QStyle::CE_Header, &option, &painter, corner_);
        return true;
    }
    if (watched == grid_ && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The Menu key opens the menu of the current row, by its cell.
        show_current_row_menu();
        return true;
    }
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            // Shift+F10 does what the Menu key does.
            show_current_row_menu();
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            copy_selection();
            return true;
        }
        if (const std::optional<RowAction> action = action_of_key(*key, is_pair_table())) {
            if (grid_->currentIndex().isValid()) {
                act(*action, grid_->currentIndex().row());
            }
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)) {
            if (grid_->currentIndex().isValid()) {
                activate_row(grid_->currentIndex().row());
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TableViewer::number_column_width() const {
    return std::max(twips::to_widget(kCornerWidth), number_width_);
}

void TableViewer::fit_columns_to_contents() {
    // Every column is at first as wide as the widest heading, so that each heading reads whole.
    QHeaderView* const headings = grid_->horizontalHeader();
    int widest = 0;
    for (int j = 0; j < model_->columnCount(); ++j) {
        widest = std::max(
            widest, header_text_width(*headings, model_->headerData(j, Qt::Horizontal).toString()));
    }
    if (widest > 0) {
        headings->setDefaultSectionSize(widest);
        for (int j = 0; j < model_->columnCount(); ++j) {
            grid_->setColumnWidth(j, widest);
        }
    }
    // The fixed column as wide as its heading in the corner above it, and as the widest entry
    // number of as many digits as the largest.
    const int digits =
        static_cast<int>(QString::number(static_cast<qint64>(model_->rowCount())).size());
    int needed = header_text_width(*grid_->verticalHeader(), corner_text_);
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        needed = std::max(needed,
                          header_text_width(*grid_->verticalHeader(), QString(digits, QChar(d))));
    }
    number_width_ = needed;
}

bool TableViewer::is_pair_table() const {
    return kind_ >= static_cast<int>(TableKind::Identical) &&
           kind_ <= static_cast<int>(TableKind::SizeAndContent);
}

void TableViewer::sort_by_entry_number() {
    QHeaderView* const headings = grid_->horizontalHeader();
    const bool ascending_now = headings->sortIndicatorSection() < 0 &&
                               headings->sortIndicatorOrder() == Qt::AscendingOrder;
    // No heading shows the indicator; the view sorts the model by "column" -1.
    headings->setSortIndicator(-1, ascending_now ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QString TableViewer::selected_text() const {
    // (row, column) of every selected cell, in the order the grid shows them.
    std::vector<std::pair<int, int>> cells;
    for (const QItemSelectionRange& range : grid_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            for (int column = range.left(); column <= range.right(); ++column) {
                cells.emplace_back(row, column);
            }
        }
    }
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    QString text;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) {
            text += cells[k].first == cells[k - 1].first ? u'\t' : u'\n';
        }
        text += model_->cell(cells[k].first, cells[k].second);
    }
    return text;
}

void TableViewer::copy_selection() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(selected_text());
    }
}

QByteArray TableViewer::full_path(int row, Side side) const {
    const bool left = side == Side::Left;
    const bool listed = is_pair_table() || (left ? kind_ == static_cast<int>(TableKind::OnlyLeft)
                                                 : kind_ == static_cast<int>(TableKind::OnlyRight));
    if (!listed || row < 0 || row >= model_->rowCount()) {
        return QByteArray();
    }
    return full_native_path(left ? left_root_ : right_root_, model_->field(row, 0));
}

QString TableViewer::full_path_text(int row) const {
    if (is_pair_table()) {
        return shown_native_path(full_path(row, Side::Left)) + u'\n' +
               shown_native_path(full_path(row, Side::Right));
    }
    return shown_native_path(full_path(row, listed_side()));
}

std::vector<int> TableViewer::selected_rows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : grid_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString TableViewer::full_paths_text(int row) const {
    const std::vector<int> selected = selected_rows();
    if (!std::binary_search(selected.begin(), selected.end(), row)) {
        return full_path_text(row);
    }
    QString text;
    for (const int r : selected) {
        if (r != selected.front()) {
            text += u'\n';
        }
        text += full_path_text(r);
    }
    return text;
}

void TableViewer::copy_full_path(int row) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return;
    }
    // The text as any path is shown; the addresses with the names' own bytes, for a program
    // that takes files from the clipboard.
    auto* data = new QMimeData;
    data->setText(full_paths_text(row));
    std::vector<int> rows = selected_rows();
    if (!std::binary_search(rows.begin(), rows.end(), row)) {
        rows = {row};
    }
    QList<QUrl> urls;
    for (const int r : rows) {
        for (const Side side : {Side::Left, Side::Right}) {
            const QByteArray path = full_path(r, side);
            if (!path.isEmpty()) {
                urls << local_file_url(path);
            }
        }
    }
    data->setUrls(urls);
    clipboard->setMimeData(data);
}

TableViewer::Side TableViewer::listed_side() const {
    return kind_ == static_cast<int>(TableKind::OnlyRight) ? Side::Right : Side::Left;
}

void TableViewer::open_native(const QByteArray& native_path) {
    if (native_path.isEmpty() || !QDesktopServices::openUrl(local_file_url(native_path))) {
        ctx_.ui.message_box(
            shown_native_path(native_path) + QStringLiteral(" could not be opened."),
            MessageButtons::Ok, MessageIcon::Error, QStringLiteral("Error"));
    }
}

void TableViewer::open_file(int row, Side side) {
    open_native(full_path(row, side));
}

void TableViewer::open_containing_folder(int row) {
    open_native(containing_folder(full_path(row, listed_side())));
}

void TableViewer::compare_pair(int row) {
    if (!is_pair_table() || row < 0 || row >= model_->rowCount()) {
        return;
    }
    compare_in_diff_tool(ctx_.settings_file, ctx_.ui, full_path(row, Side::Left),
                         full_path(row, Side::Right));
}

void TableViewer::activate_row(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    if (is_pair_table()) {
        compare_pair(row);
    } else if (kind_ == static_cast<int>(TableKind::OnlyLeft)) {
        open_file(row, Side::Left);
    } else if (kind_ == static_cast<int>(TableKind::OnlyRight)) {
        open_file(row, Side::Right);
    }
}

QMenu* TableViewer::make_row_menu(int row) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("row_menu"));
    QAction* copy = menu->addAction(QStringLiteral("&Copy"), this, &TableViewer::copy_selection);
    copy->setShortcut(QKeySequence::Copy);
    menu->addAction(QStringLiteral("Copy &Full Path"), this, [this, row] { copy_full_path(row); });
    menu->addSeparator();
    QAction* open_left = menu->addAction(QStringLiteral("Open &Left File"), this,
                                         [this, row] { open_file(row, Side::Left); });
    open_left->setEnabled(!full_path(row, Side::Left).isEmpty());
    QAction* open_right = menu->addAction(QStringLiteral("Open &Right File"), this,
                                          [this, row] { open_file(row, Side::Right); });
    open_right->setEnabled(!full_path(row, Side::Right).isEmpty());
    menu->addAction(QStringLiteral("Open Containing F&older"), this,
                    [this, row] { open_containing_folder(row); });
    menu->addSeparator();
    const auto kind = static_cast<TableKind>(kind_);
    ActionItems items;
    items.copy_to_right = kind != TableKind::OnlyRight && kind != TableKind::Identical;
    items.copy_to_left = kind != TableKind::OnlyLeft && kind != TableKind::Identical;
    items.left_files = kind != TableKind::OnlyRight;
    items.right_files = kind != TableKind::OnlyLeft;
    items.compare_again = true;
    add_action_items(*menu, items, [this, row](RowAction action) { act(action, row); });
    if (is_pair_table()) {
        menu->addSeparator();
        QAction* compare = menu->addAction(QStringLiteral("Compare the &Pair"), this,
                                           [this, row] { compare_pair(row); });
        menu->setDefaultAction(compare);
    }
    return menu;
}

void TableViewer::act(RowAction action, int row) {
    if (kind_ < 0 || model_->entry_number(row) < 1) {
        return;
    }
    if (ctx_.state.generation != filled_generation_ || follow_tables()) {
        return;  // the rows are gone or moved since they were shown: the user sees them first
    }
    const auto kind = static_cast<TableKind>(kind_);
    // Delete in a table of one side acts on that side.
    action = trash_side(action, kind != TableKind::OnlyRight);
    std::vector<int> rows = selected_rows();
    if (!std::binary_search(rows.begin(), rows.end(), row)) {
        rows = {row};
    }
    std::vector<ActedRow> acted;
    acted.reserve(rows.size());
    for (const int r : rows) {
        acted.push_back({kind, model_->entry_number(r)});
    }
    if (act_with_progress(ctx_, *this, action, acted)) {
        show_table_anew();
    }
}

void TableViewer::show_table_anew() {
    const auto kind = static_cast<TableKind>(kind_);
    if (ctx_.state.table(kind).last() < 1) {
        unload();
        return;
    }
    fill_grid(ctx_.state.table(kind), static_cast<std::int16_t>(kind_));
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

bool TableViewer::follow_tables() {
    if (kind_ < 0 || unloaded_ || ctx_.state.generation != filled_generation_ ||
        ctx_.state.revision == filled_revision_) {
        return false;
    }
    show_table_anew();
    return true;
}

void TableViewer::show_row_menu(const QPoint& position) {
    const QModelIndex index = grid_->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    QMenu* menu = make_row_menu(index.row());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(grid_->viewport()->mapToGlobal(position));
}

void TableViewer::show_current_row_menu() {
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) {
        return;
    }
    QMenu* menu = make_row_menu(current.row());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(grid_->viewport()->mapToGlobal(grid_->visualRect(current).center()));
    // Opened from the keyboard, the menu starts on its first item, which a screen reader says.
    for (QAction* action : menu->actions()) {
        if (action->isEnabled() && !action->isSeparator()) {
            menu->setActiveAction(action);
            break;
        }
    }
}

}  // namespace quorlin
