/*
 * Shows the outcome of a comparison as a filtered tree and lets the user open, compare and act on
 * its rows. A timer and the show event ask the model whether the state has moved on; a rebuild
 * ends in a model reset, after which the folders are opened again and the status line is renewed.
 * Node numbers hold only until the next rebuild, so code that rebuilds keeps relative paths and
 * looks the rows up afterwards with shown_node(). Folders the user opened or closed are kept by
 * path in chosen_, until another run begins. An action follows a fixed order: bring the tree up to
 * date, note the view, act, rebuild, restore the view.
 */
#include "results/results_window.h"

#include "platform/screen_fit.h"
#include "platform/shown_text.h"
#include "tables/action_items.h"
#include "tables/diff_tool.h"
#include "tables/full_path.h"
#include "tables/table_viewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace quorlin {

// The model keeps a reference to the state it is given, so it is made from ctx_, which has to be
// set before it, and not from the parameter that was moved from.
ResultsWindow::ResultsWindow(TableContext ctx, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ctx_(std::move(ctx)),
      model_(new ResultsModel(ctx_.state, this)) {
    setObjectName(QStringLiteral("ResultsWindow"));
    setWindowTitle(QStringLiteral("Results"));
    build();
    // Single shot, and started again only once a refresh is done, so slow refreshes cannot pile
    // up. The interval that refresh() has just chosen counts from that start. A hidden window lets
    // the timer lapse, and showEvent() starts it again.
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setInterval(kRefreshInterval);
    connect(&refresh_timer_, &QTimer::timeout, this, [this] {
        refresh_if_stale();
        if (isVisible()) {
            refresh_timer_.start();
        }
    });
}

ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::build() {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    identical_toggle_ = new QCheckBox(QStringLiteral("Show &identical"), this);
    identical_toggle_->setObjectName(QStringLiteral("identical_toggle"));
    only_left_toggle_ = new QCheckBox(QStringLiteral("Show only &left"), this);
    only_left_toggle_->setObjectName(QStringLiteral("only_left_toggle"));
    only_right_toggle_ = new QCheckBox(QStringLiteral("Show only &right"), this);
    only_right_toggle_->setObjectName(QStringLiteral("only_right_toggle"));
    different_toggle_ = new QCheckBox(QStringLiteral("Show &different"), this);
    different_toggle_->setObjectName(QStringLiteral("different_toggle"));
    different_toggle_->setToolTip(
        QStringLiteral("Pairs different in content or size, and what could not be read"));
    // The boxes take their values from a default Filter, so the window and a new model agree. This
    // comes before the signals are connected: setChecked() would otherwise call apply_filter(),
    // which reads the search box and the tree, and neither has been made yet.
    const ResultsModel::Filter start;
    identical_toggle_->setChecked(start.identical);
    only_left_toggle_->setChecked(start.only_left);
    only_right_toggle_->setChecked(start.only_right);
    different_toggle_->setChecked(start.different);
    for (QCheckBox* toggle :
         {identical_toggle_, only_left_toggle_, only_right_toggle_, different_toggle_}) {
        bar->addWidget(toggle);
        // The filter catches the access keys of the toggles; see eventFilter().
        toggle->installEventFilter(this);
        connect(toggle, &QCheckBox::toggled, this, &ResultsWindow::apply_filter);
    }
    bar->addStretch(1);
    auto* search_label = new QLabel(QStringLiteral("&Find:"), this);
    search_box_ = new QLineEdit(this);
    search_box_->setObjectName(QStringLiteral("search_box"));
    search_box_->setAccessibleName(QStringLiteral("Find by name"));
    search_box_->setPlaceholderText(QStringLiteral("name, * or ?"));
    search_box_->setToolTip(QStringLiteral(
        "Shows the names that hold this text, in any case; with * or ? the whole name must match"));
    search_box_->setClearButtonEnabled(true);
    search_label->setBuddy(search_box_);
    connect(search_box_, &QLineEdit::textChanged, this, &ResultsWindow::apply_filter);
    bar->addWidget(search_label);
    bar->addWidget(search_box_, 1);
    layout->addLayout(bar);

    // The legend: each state's colour, mark and words.
    QString legend;
    // Runs over the numbers 0 to 6, so the values of PathState must stay without gaps and
    // kPathStateCount must grow with them. The mark is escaped because the legend is rich text,
    // and one arg() call fills all three places in a single pass, so a percent sign in a mark
    // would not be taken for a place.
    for (int s = 0; s < kPathStateCount; ++s) {
        const auto state = static_cast<PathState>(s);
        legend += QStringLiteral(
                      "<span style=\"color:%1\">&#x25A0;</span>&nbsp;<b>%2</b>&nbsp;%3"
                      "&nbsp;&nbsp; ")
                      .arg(state_colour(state).name(), state_mark(state).toHtmlEscaped(),
                           state_words(state));
    }
    legend_ = new QLabel(legend, this);
    legend_->setObjectName(QStringLiteral("legend"));
    legend_->setTextFormat(Qt::RichText);
    legend_->setWordWrap(true);
    layout->addWidget(legend_);

    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("results_tree"));
    tree_->setAccessibleName(QStringLiteral("Results"));
    // With equal heights the view need not measure each row, which matters for trees of many
    // thousands of rows.
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // activate() opens and closes folders on a double click. If the view did so as well, the two
    // would cancel out.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setTextElideMode(Qt::ElideMiddle);
    // The model is set before the window connects to modelReset below. Qt calls slots in the order
    // they were connected, so the view has forgotten its old rows by the time open_folders() opens
    // folders in the new ones.
    tree_->setModel(model_);
    // Turning sorting on sorts at once by the header's indicator, so the indicator has to name the
    // column and order first.
    tree_->header()->setSortIndicator(ResultsModel::kNameColumn, Qt::AscendingOrder);
    tree_->setSortingEnabled(true);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(ResultsModel::kNameColumn, 260);
    tree_->setColumnWidth(ResultsModel::kStateColumn, 220);
    tree_->setColumnWidth(ResultsModel::kLeftSizeColumn, 120);
    tree_->setColumnWidth(ResultsModel::kRightSizeColumn, 120);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->installEventFilter(this);
    connect(tree_, &QWidget::customContextMenuRequested, this, &ResultsWindow::show_row_menu);
    connect(tree_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { activate(model_->node_of(index)); });
    // Both signals also come when code opens a folder. While open_folders() runs, opening_ makes
    // remember() ignore them.
    connect(tree_, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { remember(index, true); });
    connect(tree_, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { remember(index, false); });
    // After the view has taken every reset, the folders that start open are opened again.
    connect(model_, &QAbstractItemModel::modelReset, this, &ResultsWindow::open_folders);
    layout->addWidget(tree_, 1);

    status_label_ = new QLabel(this);
    status_label_->setObjectName(QStringLiteral("status_label"));
    status_label_->setAccessibleName(QStringLiteral("Status"));
    status_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_label_->setWordWrap(true);
    status_label_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_label_);

    setTabOrder(identical_toggle_, only_left_toggle_);
    setTabOrder(only_left_toggle_, only_right_toggle_);
    setTabOrder(only_right_toggle_, different_toggle_);
    setTabOrder(different_toggle_, search_box_);
    setTabOrder(search_box_, tree_);
    resize(1000, 640);
    keep_on_screen(*this);
}

// The tree may have fallen behind while the window was hidden and the timer stood still, so it is
// brought up to date at once and not at the first tick.
void ResultsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_before_) {
        // The keys of the tree work at once: the toggles are a Tab or an access key away.
        shown_before_ = true;
        tree_->setFocus(Qt::OtherFocusReason);
    }
    refresh_if_stale();
    refresh_timer_.start();
}

void ResultsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refresh_timer_.stop();
}

// Rebuilds the tree if the state has more than it shows, unless a run is under way and the rebuild
// is predicted to take longer than the budget. Then the old tree stays and deferred_ makes the
// status line say so. A paused or finished run skips that test, so the next call rebuilds however
// long it takes. The status is renewed in each case, since the counts move on even when the tree
// does not.
void ResultsWindow::refresh_if_stale() {
    const CompareState& state = ctx_.state;
    deferred_ = false;
    if (model_->stale()) {
        if (state.running && !state.paused &&
            model_->predicted_rebuild_ms() > run_refresh_budget_) {
            deferred_ = true;
        } else {
            refresh();
        }
    }
    update_status();
}

// Rebuilds without asking whether it is needed, and finds the current row again if it is still
// shown. The path of that row has to be read before rebuild(), because its node number means
// nothing in the new tree.
void ResultsWindow::refresh() {
    // What the user opened or closed belongs to one run; another run starts from the default
    // choice of open_folders().
    if (ctx_.state.generation != chosen_generation_) {
        chosen_.clear();
        chosen_generation_ = ctx_.state.generation;
    }
    // The path of the current row, to find it again in the new tree.
    const std::uint32_t current = current_node();
    const QString current_path =
        current == ResultsModel::kNone ? QString() : model_->relative_path(current);
    QElapsedTimer took;
    took.start();
    model_->rebuild();
    if (!current_path.isEmpty()) {
        const std::uint32_t node = shown_node(current_path);
        if (node != ResultsModel::kNone) {
            tree_->setCurrentIndex(model_->index_of(node));
        }
    }
    // A refresh that took long waits longer for the next, so that refreshes take at most a
    // twentieth of the time of a long run.
    const qint64 ms = took.elapsed();
    // For example, a refresh of 500 ms sets a wait of 10000 ms, while a quick one falls back to
    // kRefreshInterval.
    refresh_timer_.setInterval(static_cast<int>(std::max<qint64>(kRefreshInterval, ms * 20)));
}

// Finds the node of a relative path among the rows now shown, or kNone. For "\src\a.cpp" the first
// character is dropped and the rest split into "src" and "a.cpp"; the first is sought among the
// top rows, the second among the rows of the folder found. Names are compared with regard to case.
// The cost grows with the number of shown rows on each level passed, so this suits a few paths and
// not a whole tree.
std::uint32_t ResultsWindow::shown_node(const QString& path) const {
    // The row's folders are walked down by name; a hidden row is not looked for.
    std::uint32_t node = ResultsModel::kNone;
    QModelIndex parent;
    for (const QString& name : path.mid(1).split(u'\\')) {
        QModelIndex found;
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex index = model_->index(r, 0, parent);
            if (model_->name(model_->node_of(index)) == name) {
                found = index;
                break;
            }
        }
        if (!found.isValid()) {
            return ResultsModel::kNone;
        }
        parent = found;
        node = model_->node_of(found);
    }
    // The first character was dropped without a look at it, so the whole path is compared once
    // more. A path not written as the model writes it gives kNone.
    return node != ResultsModel::kNone && model_->relative_path(node) == path ? node
                                                                              : ResultsModel::kNone;
}

// Builds the filter afresh from all the controls, whichever of them changed. Filtering remakes the
// lists of shown rows but not the nodes, so the current node's number still holds afterwards, and
// the row is gone to again if the new filter shows it.
void ResultsWindow::apply_filter() {
    ResultsModel::Filter filter;
    filter.identical = identical_toggle_->isChecked();
    filter.only_left = only_left_toggle_->isChecked();
    filter.only_right = only_right_toggle_->isChecked();
    filter.different = different_toggle_->isChecked();
    filter.pattern = NamePattern(search_box_->text());
    const std::uint32_t current = current_node();
    model_->set_filter(std::move(filter));
    if (current != ResultsModel::kNone && model_->is_shown(current)) {
        go_to(current);
    }
}

// Notes that a folder was opened or closed, by path so that it outlives a rebuild. Folders that
// go_to() opens are noted too, since opening_ is false then.
void ResultsWindow::remember(const QModelIndex& index, bool open) {
    if (!opening_) {
        chosen_.insert(model_->relative_path(model_->node_of(index)), open);
    }
}

// Opens folders again after a reset, which makes the view forget them. By default a folder opens
// if it holds a difference, or if a search is on, as long as fewer than kOpenRowBudget rows are
// out. Only opened folders are looked into, so what lies under a closed one stays closed.
void ResultsWindow::open_folders() {
    opening_ = true;
    const bool searching = !model_->filter().pattern.empty();
    std::uint32_t rows = static_cast<std::uint32_t>(model_->rowCount());
    // Breadth first, so that the budget opens the upper folders first.
    std::vector<QModelIndex> level{QModelIndex()};
    while (!level.empty()) {
        std::vector<QModelIndex> next;
        for (const QModelIndex& parent : level) {
            const int n = model_->rowCount(parent);
            for (int r = 0; r < n; ++r) {
                const QModelIndex index = model_->index(r, 0, parent);
                const std::uint32_t node = model_->node_of(index);
                // A folder with nothing shown in it has nothing to open.
                if (!model_->is_folder(node) || model_->rowCount(index) == 0) {
                    continue;
                }
                // The budget is tested before the folder's own rows are added, so the last folder
                // opened may pass it. With 10 top rows, opening a folder of 5 makes the count 15
                // for the next test.
                bool open = (searching || model_->holds_difference(node)) && rows < kOpenRowBudget;
                // A choice of the user beats both the default and the budget. The test for an
                // empty table spares building a path for each folder when there is no choice to
                // find.
                if (!chosen_.isEmpty()) {
                    open = chosen_.value(model_->relative_path(node), open);
                }
                if (open) {
                    // Right after a reset the view lays out later, so this only notes the folder.
                    tree_->setExpanded(index, true);
                    rows += static_cast<std::uint32_t>(model_->rowCount(index));
                    next.push_back(index);
                }
            }
        }
        level = std::move(next);
    }
    opening_ = false;
}

// The kNone given when no row is current is also what next_shown() takes as the place before the
// first row, so a search for differences then starts at the top.
std::uint32_t ResultsWindow::current_node() const {
    const QModelIndex index = tree_->currentIndex();
    return index.isValid() ? model_->node_of(index) : ResultsModel::kNone;
}

// Makes a shown node the current and only selected row, opening the folders above it. A hidden
// node or kNone changes nothing.
void ResultsWindow::go_to(std::uint32_t node) {
    if (node == ResultsModel::kNone || !model_->is_shown(node)) {
        return;
    }
    std::vector<std::uint32_t> above;
    for (std::uint32_t p = model_->parent_node(node); p != ResultsModel::kRoot;
         p = model_->parent_node(p)) {
        above.push_back(p);
    }
    // The folders were gathered from the node upwards, so they are walked backwards to open the
    // outermost first. The root is left out, as it has no row of its own.
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        tree_->setExpanded(model_->index_of(*it), true);
    }
    const QModelIndex index = model_->index_of(node);
    tree_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree_->scrollTo(index);
}

// Moves to the next or previous difference, also inside closed folders, which go_to() then opens.
// It does not wrap round: at the end it returns false and the current row stays.
bool ResultsWindow::go_to_difference(bool forward) {
    std::uint32_t node = current_node();
    for (;;) {
        node = forward ? model_->next_shown(node) : model_->previous_shown(node);
        if (node == ResultsModel::kNone) {
            return false;
        }
        const PathState state = model_->state(node);
        // A folder marked Differs, OnlyLeft or OnlyRight counts as a difference too, but it only
        // sums up its files, so the search goes on to those. From a row above "\src", which
        // Differs, it passes the folder and stops at "\src\a.cpp" if that is ContentOnly. An
        // unreadable folder is a result in itself and does stop the search.
        if (is_difference(state) && (!model_->is_folder(node) || state == PathState::Unread)) {
            go_to(node);
            return true;
        }
    }
}

// What a double click or Enter does: a folder opens or closes, a file on both sides goes to the
// diff tool, and a file on one side is opened.
void ResultsWindow::activate(std::uint32_t node) {
    if (node == ResultsModel::kNone || node == ResultsModel::kRoot) {
        return;
    }
    if (model_->is_folder(node)) {
        const QModelIndex index = model_->index_of(node);
        tree_->setExpanded(index, !tree_->isExpanded(index));
    } else if (model_->has_left(node) && model_->has_right(node)) {
        compare_pair(node);
    } else {
        open_file(node, model_->has_left(node) ? Side::Left : Side::Right);
    }
}

// Gives the selected rows from top to bottom, whatever order they were selected in. Each row's
// place is the list of its row numbers from the top level down: {2, 0, 5} is the sixth row in the
// first row of the third top row. Comparing these lists puts {2} before {2, 0} and that before
// {3}, which is the order of the tree, a folder before its contents.
std::vector<std::uint32_t> ResultsWindow::selected_nodes() const {
    std::vector<std::pair<std::vector<int>, std::uint32_t>> rows;  // by place shown
    for (const QModelIndex& index : tree_->selectionModel()->selectedRows()) {
        std::vector<int> place;
        for (QModelIndex i = index; i.isValid(); i = i.parent()) {
            place.insert(place.begin(), i.row());
        }
        rows.emplace_back(std::move(place), model_->node_of(index));
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::uint32_t> nodes;
    nodes.reserve(rows.size());
    for (const auto& row : rows) {
        nodes.push_back(row.second);
    }
    return nodes;
}

QString ResultsWindow::selected_paths_text() const {
    QStringList lines;
    for (const std::uint32_t node : selected_nodes()) {
        lines << shown_text(model_->relative_path(node));
    }
    return lines.join(u'\n');
}

void ResultsWindow::copy_selection() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(selected_paths_text());
    }
}

// The full path of a row on one side, empty where that side does not have it. Callers use the
// empty result as their test for a missing side.
QByteArray ResultsWindow::full_path(std::uint32_t node, Side side) const {
    if (node == ResultsModel::kNone || node == ResultsModel::kRoot) {
        return {};
    }
    const bool left = side == Side::Left;
    if (left ? !model_->has_left(node) : !model_->has_right(node)) {
        return {};
    }
    return full_native_path(left ? model_->left_root() : model_->right_root(),
                            model_->relative_path(node));
}

void ResultsWindow::copy_full_path(std::uint32_t node) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return;
    }
    // Every selected row where the row clicked is one of them, as the viewer does; else its own.
    std::vector<std::uint32_t> nodes = selected_nodes();
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) {
        nodes = {node};
    }
    QStringList lines;
    QList<QUrl> urls;
    for (const std::uint32_t n : nodes) {
        // A row present on both sides gives two paths, the left one first.
        for (const Side side : {Side::Left, Side::Right}) {
            const QByteArray path = full_path(n, side);
            if (!path.isEmpty()) {
                lines << shown_native_path(path);
                urls << local_file_url(path);
            }
        }
    }
    // The clipboard takes ownership of the data, so it is not deleted here. It carries the paths
    // both as text and as file URLs, for programs that paste either.
    auto* data = new QMimeData;
    data->setText(lines.join(u'\n'));
    data->setUrls(urls);
    clipboard->setMimeData(data);
}

// An empty path is not passed to the desktop at all; it leads to the same message as a path that
// fails to open.
void ResultsWindow::open_native(const QByteArray& native_path) {
    if (native_path.isEmpty() || !QDesktopServices::openUrl(local_file_url(native_path))) {
        ctx_.ui.message_box(
            shown_native_path(native_path) + QStringLiteral(" could not be opened."),
            MessageButtons::Ok, MessageIcon::Error, QStringLiteral("Error"));
    }
}

void ResultsWindow::open_file(std::uint32_t node, Side side) {
    open_native(full_path(node, side));
}

// Takes the left side where the row has one, and the right side only otherwise.
void ResultsWindow::open_containing_folder(std::uint32_t node) {
    const QByteArray left = full_path(node, Side::Left);
    open_native(containing_folder(left.isEmpty() ? full_path(node, Side::Right) : left));
}

// Does nothing for a folder or for a file that lacks a side, so callers need not test first.
void ResultsWindow::compare_pair(std::uint32_t node) {
    const QByteArray left = full_path(node, Side::Left);
    const QByteArray right = full_path(node, Side::Right);
    if (left.isEmpty() || right.isEmpty() || model_->is_folder(node)) {
        return;
    }
    compare_in_diff_tool(ctx_.settings_file, ctx_.ui, left, right);
}

// Builds the menu for one row. The window owns it, and show_row_menu() has it deleted on closing.
QMenu* ResultsWindow::make_row_menu(std::uint32_t node) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("row_menu"));
    QAction* copy = menu->addAction(QStringLiteral("&Copy"), this, &ResultsWindow::copy_selection);
    copy->setShortcut(QKeySequence::Copy);
    menu->addAction(QStringLiteral("Copy &Full Path"), this,
                    [this, node] { copy_full_path(node); });
    menu->addSeparator();
    const bool file = !model_->is_folder(node);
    QAction* open_left = menu->addAction(QStringLiteral("Open &Left File"), this,
                                         [this, node] { open_file(node, Side::Left); });
    open_left->setEnabled(file && !full_path(node, Side::Left).isEmpty());
    QAction* open_right = menu->addAction(QStringLiteral("Open &Right File"), this,
                                          [this, node] { open_file(node, Side::Right); });
    open_right->setEnabled(file && !full_path(node, Side::Right).isEmpty());
    menu->addAction(QStringLiteral("Open Containing F&older"), this,
                    [this, node] { open_containing_folder(node); });
    menu->addSeparator();
    ActionItems items;
    // An item is offered as soon as one of the files could take it. A folder with one file only on
    // the left and one identical pair gets copy to right from the first, files on both sides from
    // the second, and no copy to left, because the only right file is identical already.
    for (const std::uint32_t f : acted_files(node)) {
        if (model_->entry(f) < 1) {
            continue;  // in no table: nothing to act on
        }
        const bool identical = model_->state(f) == PathState::Identical;
        items.copy_to_right = items.copy_to_right || (model_->has_left(f) && !identical);
        items.copy_to_left = items.copy_to_left || (model_->has_right(f) && !identical);
        items.left_files = items.left_files || model_->has_left(f);
        items.right_files = items.right_files || model_->has_right(f);
        items.compare_again = true;
    }
    // By its path: the tree may be taken anew while the menu is open.
    add_action_items(*menu, items, [this, path = model_->relative_path(node)](RowAction action) {
        // A row that has gone or been hidden meanwhile gives kNone, which act() ignores.
        act(action, shown_node(path));
    });
    menu->addSeparator();
    QAction* compare = menu->addAction(QStringLiteral("Compare the &Pair"), this,
                                       [this, node] { compare_pair(node); });
    // Only a file on both sides can be compared. The item is then the default one, matching what a
    // double click does.
    compare->setEnabled(file && model_->has_left(node) && model_->has_right(node));
    if (compare->isEnabled()) {
        menu->setDefaultAction(compare);
    }
    return menu;
}

// The files an action works on. If the row is part of the selection, the whole selection counts;
// otherwise the row alone does. A folder stands for the files below it that the filter shows, so
// files the filter hides are not acted on.
std::vector<std::uint32_t> ResultsWindow::acted_files(std::uint32_t node) const {
    std::vector<std::uint32_t> rows = selected_nodes();
    if (std::find(rows.begin(), rows.end(), node) == rows.end()) {
        rows = {node};
    }
    std::vector<std::uint32_t> files;
    for (const std::uint32_t row : rows) {
        const std::vector<std::uint32_t> below = model_->shown_files(row);
        files.insert(files.end(), below.begin(), below.end());
    }
    return files;
}

// Carries out an action on the files that acted_files() gives for a row, then rebuilds the tree
// and puts the user back near where they were. With no row current, the node is kNone and nothing
// happens.
void ResultsWindow::act(RowAction action, std::uint32_t node) {
    if (node == ResultsModel::kNone || node == ResultsModel::kRoot ||
        node >= model_->node_count()) {
        return;
    }
    if (!ctx_.state.running && model_->stale()) {
        // The tables moved since the tree was taken (an action in a table viewer): the rows are
        // found again by their paths in the tree as it is now.
        const QString path = model_->relative_path(node);
        // The selection is noted as paths before the refresh too, since the reset clears it and
        // the node numbers change.
        QStringList paths;
        for (const std::uint32_t n : selected_nodes()) {
            paths << model_->relative_path(n);
        }
        refresh();
        update_status();
        node = shown_node(path);
        // The row is no longer shown, so there is nothing left to act on as the user saw it.
        if (node == ResultsModel::kNone) {
            return;
        }
        QItemSelection selection;
        for (const QString& p : paths) {
            // Selected rows that are gone from the new tree drop out. One cell for each row is
            // enough, as the Rows flag widens the selection to whole rows.
            const std::uint32_t n = shown_node(p);
            if (n != ResultsModel::kNone) {
                selection.select(model_->index_of(n), model_->index_of(n));
            }
        }
        tree_->selectionModel()->select(
            selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    const std::vector<std::uint32_t> files = acted_files(node);
    // A file's state is the kind of the table that holds it.
    static_assert(
        static_cast<int>(PathState::OnlyRight) == static_cast<int>(TableKind::OnlyRight) &&
        static_cast<int>(PathState::SizeAndContent) == static_cast<int>(TableKind::SizeAndContent));
    std::vector<ActedRow> rows;
    rows.reserve(files.size());
    bool left_files = false;
    for (const std::uint32_t f : files) {
        // Only files with an entry number are in a table. This also keeps Unread and Differs,
        // which have no table, out of the cast to TableKind; OnlyRight, for one, has the value 1
        // in both enums.
        if (model_->entry(f) >= 1) {
            rows.push_back({static_cast<TableKind>(model_->state(f)), model_->entry(f)});
            left_files = left_files || model_->has_left(f);
        }
    }
    action = trash_side(action, left_files);

    // Has to come before the action, while the node numbers and the open folders are still those
    // the user sees.
    const KeptView kept = keep_view(node, files);
    // When this returns false, the tree, the selection and the scroll position stay as they are.
    if (!act_with_progress(ctx_, *this, action, rows)) {
        return;
    }
    refresh();
    update_status();
    restore_view(kept);
    // A table viewer open meanwhile shows its table as it is now.
    if (ctx_.parent != nullptr) {
        for (TableViewer* viewer : ctx_.parent->findChildren<TableViewer*>()) {
            viewer->follow_tables();
        }
    }
}

// Notes what restore_view() needs: the scroll position and a list of paths in order of preference
// for the new current row. With a, b, c and d in a folder, b and c selected and c current, the
// list is c, d, a and then the folders above. The first one still shown wins.
ResultsWindow::KeptView ResultsWindow::keep_view(std::uint32_t node,
                                                 const std::vector<std::uint32_t>& files) {
    KeptView kept;
    const std::vector<std::uint32_t> selected = selected_nodes();
    // Marks, by node number, the files acted on and the selected rows, as these may be gone
    // afterwards and make poor places to return to.
    std::vector<char> acted(model_->node_count(), 0);
    for (const std::uint32_t f : files) {
        acted[f] = 1;
    }
    for (const std::uint32_t n : selected) {
        acted[n] = 1;
    }
    const std::uint32_t current = current_node();
    if (current != ResultsModel::kNone) {
        kept.rows << model_->relative_path(current);
    }
    const std::uint32_t first = selected.empty() ? node : selected.front();
    const std::uint32_t last = selected.empty() ? node : selected.back();
    // Downwards only a file will do, so folders are passed over; upwards, below, a folder is taken
    // as well.
    for (std::uint32_t n = model_->next_shown(last); n != ResultsModel::kNone;
         n = model_->next_shown(n)) {
        if (acted[n] == 0 && !model_->is_folder(n)) {
            kept.rows << model_->relative_path(n);
            break;
        }
    }
    for (std::uint32_t n = model_->previous_shown(first); n != ResultsModel::kNone;
         n = model_->previous_shown(n)) {
        if (acted[n] == 0) {
            kept.rows << model_->relative_path(n);
            break;
        }
    }
    // The folders above, from the innermost out, are the last resort when the neighbours have gone
    // too.
    for (std::uint32_t p = model_->parent_node(first); p != ResultsModel::kRoot;
         p = model_->parent_node(p)) {
        kept.rows << model_->relative_path(p);
    }
    // The open folders stay open as if the user had opened them, whatever they hold afterwards.
    std::vector<QModelIndex> open{QModelIndex()};
    // The list grows while it is walked, which is why it is indexed by number: push_back() may
    // move its contents and would break an iterator. Only folders that are open are walked into.
    for (std::size_t k = 0; k < open.size(); ++k) {
        for (int r = 0; r < model_->rowCount(open[k]); ++r) {
            const QModelIndex index = model_->index(r, 0, open[k]);
            if (tree_->isExpanded(index)) {
                chosen_.insert(model_->relative_path(model_->node_of(index)), true);
                open.push_back(index);
            }
        }
    }
    kept.scrolled = tree_->verticalScrollBar()->value();
    return kept;
}

// Brings back the scroll position, then makes the first kept path that is still shown the current
// row. If none is shown, only the scroll position is restored.
void ResultsWindow::restore_view(const KeptView& kept) {
    // After a reset the view puts its layout off. Without forcing it here the scroll bar would not
    // have its new range yet, and the value would be cut to the old one.
    tree_->doItemsLayout();
    tree_->verticalScrollBar()->setValue(kept.scrolled);
    for (const QString& path : kept.rows) {
        const std::uint32_t n = shown_node(path);
        if (n != ResultsModel::kNone) {
            const QModelIndex index = model_->index_of(n);
            tree_->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // This scrolls only if the row is out of sight, so the restored position otherwise
            // stands.
            tree_->scrollTo(index);
            return;
        }
    }
}

void ResultsWindow::show_row_menu(const QPoint& position) {
    const QModelIndex index = tree_->indexAt(position);
    if (!index.isValid()) {
        return;
    }
    // popup() returns at once, so the refresh timer goes on running while the menu is open. The
    // position is in the viewport's coordinates, as both the view's signal and visualRect() give
    // it.
    QMenu* menu = make_row_menu(model_->node_of(index));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(tree_->viewport()->mapToGlobal(position));
}

// Handles the access keys of the toggles and the keys of the tree before the widgets see them.
// Returning true ends the event here; the rest goes on as usual.
bool ResultsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        // A toggle's access key acts at once, as a click does, not a tenth of a second later as
        // Qt's own would: the rows change before the next key is read.
        auto* toggle = qobject_cast<QCheckBox*>(watched);
        // An ambiguous shortcut, one that several widgets share, is left to Qt.
        if (toggle != nullptr && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            toggle->click();
            return true;
        }
    }
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys of the number pad carry a modifier of their own. Without removing it, the Enter key
        // there would fail the test for no modifier below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::AltModifier && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            go_to_difference(key->key() == Qt::Key_Down);
            return true;
        }
        // Taken before the view's own handling, which would copy the text of the current cell
        // only.
        if (key->matches(QKeySequence::Copy)) {
            copy_selection();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            mods == Qt::NoModifier) {
            activate(current_node());
            return true;
        }
        if (const std::optional<RowAction> action = action_of_key(*key, true)) {
            act(*action, current_node());
            return true;
        }
        // The keyboard's ways to a context menu. It opens at the current row, not at the pointer,
        // and the key is used up even when no row is current.
        if ((key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) ||
            (key->key() == Qt::Key_Menu && mods == Qt::NoModifier)) {
            const QModelIndex index = tree_->currentIndex();
            if (index.isValid()) {
                show_row_menu(tree_->visualRect(index).center());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The counts come from the live state and not from the tree, so they can run ahead of the rows
// while a refresh is deferred.
QString ResultsWindow::status_text() const {
    const CompareState& s = ctx_.state;
    qint64 unread = 0;
    unread = static_cast<qint64>(s.unread.size());
    QString text = s.running ? QStringLiteral("Comparing. ") : QString();
    text += QStringLiteral(
                "Examined: %1   Identical: %2   Different: %3   Only left: %4   "
                "Only right: %5   Could not be read: %6")
                .arg(s.examined)
                .arg(s.n_same)
                .arg(s.n_different)
                .arg(s.n_only_left)
                .arg(s.n_only_right)
                .arg(unread);
    if (deferred_) {
        text += QStringLiteral("   The tree follows at a pause or at the end.");
    }
    text += QStringLiteral("\nLeft: ") + shown_text(s.left_root) + QStringLiteral("   Right: ") +
            shown_text(s.right_root);
    return text;
}

void ResultsWindow::update_status() {
    const QString text = status_text();
    // Setting the text again would drop what the user has selected in the label with the mouse, so
    // an unchanged text is left alone.
    if (status_label_->text() != text) {
        status_label_->setText(text);
    }
}

}  // namespace quorlin
