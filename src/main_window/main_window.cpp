#include "main_window/main_window.h"

#include "engine/run_control.h"
#include "main_window/app_icon.h"
#include "main_window/combo_box_accessible.h"
#include "main_window/filters_dialog.h"
#include "main_window/folder_completer.h"
#include "main_window/folder_text.h"
#include "main_window/log_view.h"
#include "main_window/run_log.h"
#include "main_window/separator_line.h"
#include "main_window/wrap_check_box.h"
#include "platform/file_system.h"
#include "platform/screen_fit.h"
#include "platform/shown_text.h"
#include "platform/twips.h"
#include "results/results_window.h"
#include "tables/table_names.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quorlin {

namespace {

// The initial client area.
constexpr double kClientWidth = 8850;
constexpr double kClientHeight = 6735;

// The progress bar shows real values on Qt's integer bar through a fixed scale.
constexpr int kProgressSteps = 10000;

// The item the selector shows after start-up and Reset.
constexpr int kIdleTable = 4;

// During a run the status line's text reaches assistive technology at most this often: a screen
// reader that hears of every change falls behind and goes silent.
constexpr int kStatusDescriptionMs = 250;

QPushButton* make_button(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QComboBox* make_combo(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Return in the box must not add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setDuplicatesEnabled(true);
    return box;
}

// A tooltip: what the control does, and the access key of its caption.
QString with_access_key(const QString& text, const QString& caption) {
    const QKeySequence key = QKeySequence::mnemonic(caption);
    return key.isEmpty()
               ? text
               : QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText));
}

QString with_shortcut(const QString& text, const QAction* action) {
    return QStringLiteral("%1 (%2)").arg(text,
                                         action->shortcut().toString(QKeySequence::NativeText));
}

QString pause_tooltip(const QString& caption) {
    return with_access_key(caption == QLatin1String("&Pause")
                               ? QStringLiteral("Hold the comparison")
                               : QStringLiteral("Go on with the comparison"),
                           caption);
}

// The local file or folder that a drag carries: the first of its addresses, or "" when that is
// not a local one. Its path's bytes are a native name, taken as the command line takes one, so
// that a "\" of a name stays a character of that name and a byte that is no UTF-8 stays itself.
QString dragged_path(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return QString();
    }
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile()) {
        return QString();
    }
    QByteArray native = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty()) {
        native.prepend("//" + url.host(QUrl::FullyEncoded).toLatin1());
    }
    return FileSystem::from_native(native.constData(), static_cast<std::size_t>(native.size()));
}

// The most lines of the user's rules that the indicator's tooltip lists.
constexpr int kShownRuleLines = 20;

// What the indicator's tooltip says: the user's rules as typed, and the two choices. The first
// line is always the program's own, so that the tooltip never takes a rule for rich text.
QString filters_summary(const FilterOptions& filters) {
    QStringList lines;
    QStringList rules = filters.rules.split(u'\n');
    for (QString& rule : rules) {
        if (rule.endsWith(u'\r')) {
            rule.chop(1);
        }
    }
    while (!rules.isEmpty() && rules.back().trimmed().isEmpty()) {
        rules.removeLast();
    }
    if (!rules.isEmpty()) {
        lines << QStringLiteral("Your rules:");
        for (qsizetype i = 0; i < rules.size() && i < kShownRuleLines; ++i) {
            // A tab or another control character of a rule shows as its picture.
            lines << shown_text(rules.at(i));
        }
        if (const qsizetype more = rules.size() - kShownRuleLines; more > 0) {
            lines << (more == 1 ? QStringLiteral("... and 1 more line")
                                : QStringLiteral("... and %1 more lines").arg(more));
        }
    }
    if (filters.use_gitignore) {
        lines << QStringLiteral("The .gitignore files of both trees are used.");
    }
    if (filters.compare_hidden) {
        lines << QStringLiteral("Hidden files are compared too.");
    }
    return lines.join(u'\n');
}

QGroupBox* make_frame(const QString& name, const QString& caption, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    return frame;
}

}  // namespace

MainWindow::MainWindow(CompareState& state, UiServices& ui, RecentFolders& recent, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      ui_(ui),
      recent_(recent),
      filter_settings_(recent.file_name()),
      run_command_(run_comparison) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Quorlin"));
    setWindowIcon(app_icon());
    build_controls();
    build_menus();
    set_focus_order();
    set_tooltips();
    set_accessible_names();
    status_description_timer_.setSingleShot(true);
    connect(&status_description_timer_, &QTimer::timeout, this, [this] { describe_status(); });

    // Lines gathered in the log go into the box before any event is handled.
    ui_.set_before_pump([this] {
        log_->flush();
        show_status();
        show_pending_progress();
    });
    // Stop acts at once also during the scans, which repaint the window but hold all other
    // input back until the first gate: its outcome there is fixed, and the scans then end.
    ui_.set_acting_during_repaints(stop_button_);

    load_window();

    const QSize client = twips::size(kClientWidth, kClientHeight);
    resize(client.width(), client.height() + menuBar()->sizeHint().height());
    // On a small or scaled screen the window opens no larger than the screen, and the layout
    // arranges the controls for the client area it then has.
    keep_on_screen(*this);
    left_folder_box_->setFocus();
}

MainWindow::~MainWindow() {
    ui_.set_before_pump(nullptr);
    ui_.set_acting_during_repaints(nullptr);
}

void MainWindow::build_controls() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    client_->installEventFilter(this);

    // Creation order is stacking order: the browse buttons lie over the "Dir" frame and the log
    // box over the "Log" frame, so both are made after their frame.
    dark_line_ = new SeparatorLine(QPalette::WindowText, client_);
    dark_line_->setObjectName(QStringLiteral("dark_line"));
    light_line_ = new SeparatorLine(QPalette::Window, client_);
    light_line_->setObjectName(QStringLiteral("light_line"));

    folder_frame_ = make_frame(QStringLiteral("folder_frame"), QStringLiteral("Dir"), client_);
    left_folder_box_ = make_combo(QStringLiteral("left_folder_box"), folder_frame_);
    right_folder_box_ = make_combo(QStringLiteral("right_folder_box"), folder_frame_);
    left_browse_button_ =
        make_button(QStringLiteral("left_browse_button"), QStringLiteral("..."), client_);
    right_browse_button_ =
        make_button(QStringLiteral("right_browse_button"), QStringLiteral("..."), client_);

    start_button_ = make_button(QStringLiteral("start_button"), QStringLiteral("&Start"), client_);
    stop_button_ = make_button(QStringLiteral("stop_button"), QStringLiteral("S&top"), client_);
    pause_button_ = make_button(QStringLiteral("pause_button"), QStringLiteral("&Pause"), client_);
    clear_log_button_ =
        make_button(QStringLiteral("clear_log_button"), QStringLiteral("&Clear Log"), client_);
    reset_button_ = make_button(QStringLiteral("reset_button"), QStringLiteral("&Reset"), client_);
    ignore_content_box_ = new WrapCheckBox(QStringLiteral("&Ignore Content"), client_);
    ignore_content_box_->setObjectName(QStringLiteral("ignore_content_box"));

    status_frame_ = make_frame(QStringLiteral("status_frame"), QStringLiteral("Status"), client_);
    status_label_ = new QLabel(status_frame_);
    status_label_->setObjectName(QStringLiteral("status_label"));
    status_label_->setTextFormat(Qt::PlainText);
    filters_label_ = new QLabel(QStringLiteral("Filters on"), status_frame_);
    filters_label_->setObjectName(QStringLiteral("filters_label"));
    filters_label_->setTextFormat(Qt::PlainText);
    filters_label_->setAccessibleName(QStringLiteral("Filters in force"));
    QFont filters_font = filters_label_->font();
    filters_font.setBold(true);
    filters_label_->setFont(filters_font);
    filters_label_->hide();

    log_frame_ = make_frame(QStringLiteral("log_frame"), QStringLiteral("Log"), client_);
    // Tab moves on from the log box to the next control, as in every other box of the window.
    log_box_ = new LogView(client_);
    log_box_->setObjectName(QStringLiteral("log_box"));
    log_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_ = new RunLog(log_box_);

    table_selector_ = make_combo(QStringLiteral("table_selector"), client_);
    show_button_ = make_button(QStringLiteral("show_button"), QStringLiteral("&Show"), client_);
    progress_bar_ = new QProgressBar(client_);
    progress_bar_->setObjectName(QStringLiteral("progress_bar"));
    progress_bar_->setRange(0, kProgressSteps);
    progress_bar_->setTextVisible(true);
    progress_bar_->setFormat(QStringLiteral("%p%"));

    // The folder boxes take dropped folders and offer the folders whose names match the typed
    // text.
    for (QComboBox* box : {left_folder_box_, right_folder_box_}) {
        box->setAcceptDrops(true);
        box->lineEdit()->setAcceptDrops(true);
        new FolderCompleter(box);
    }

    // The menu shortcuts work from every box, also where a text box would take the key itself. A
    // combo box hands the key to its line edit on its own, so both are watched.
    for (QComboBox* box : {left_folder_box_, right_folder_box_, table_selector_}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    log_box_->installEventFilter(this);
    for (QPushButton* button : push_buttons()) {
        button->installEventFilter(this);
    }
    ignore_content_box_->installEventFilter(this);

    connect(start_button_, &QPushButton::clicked, this, [this] { start(); });
    connect(stop_button_, &QPushButton::clicked, this,
            [this] { guarded([this] { with_run_context(stop_run); }); });
    connect(pause_button_, &QPushButton::clicked, this,
            [this] { guarded([this] { with_run_context(pause_resume); }); });
    connect(clear_log_button_, &QPushButton::clicked, this,
            [this] { guarded([this] { clear_log(); }); });
    connect(reset_button_, &QPushButton::clicked, this, [this] { guarded([this] { reset(); }); });
    connect(left_browse_button_, &QPushButton::clicked, this,
            [this] { guarded([this] { browse(Side::Left); }); });
    connect(right_browse_button_, &QPushButton::clicked, this,
            [this] { guarded([this] { browse(Side::Right); }); });
    connect(show_button_, &QPushButton::clicked, this,
            [this] { guarded([this] { show_selected_table(); }); });
}

void MainWindow::build_menus() {
    file_menu_ = menuBar()->addMenu(QStringLiteral("&File"));
    file_menu_->setObjectName(QStringLiteral("file_menu"));
    export_log_menu_ = file_menu_->addMenu(QStringLiteral("Export &Log"));
    export_log_menu_->setObjectName(QStringLiteral("export_log_menu"));
    with_tables_action_ = export_log_menu_->addAction(QStringLiteral("&With Tables"));
    with_tables_action_->setObjectName(QStringLiteral("with_tables_action"));
    with_tables_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    without_tables_action_ = export_log_menu_->addAction(QStringLiteral("With&out Tables"));
    without_tables_action_->setObjectName(QStringLiteral("without_tables_action"));
    without_tables_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    filters_action_ = file_menu_->addAction(QStringLiteral("&Filters..."));
    filters_action_->setObjectName(QStringLiteral("filters_action"));
    filters_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction* separator = file_menu_->addSeparator();
    separator->setObjectName(QStringLiteral("file_menu_separator"));
    exit_action_ = file_menu_->addAction(QStringLiteral("&Exit"));
    exit_action_->setObjectName(QStringLiteral("exit_action"));
    exit_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    view_menu_ = menuBar()->addMenu(QStringLiteral("&View"));
    view_menu_->setObjectName(QStringLiteral("view_menu"));
    results_action_ = view_menu_->addAction(QStringLiteral("&Results"));
    results_action_->setObjectName(QStringLiteral("results_action"));
    results_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    help_menu_ = menuBar()->addMenu(QStringLiteral("&Help"));
    help_menu_->setObjectName(QStringLiteral("help_menu"));
    about_action_ = help_menu_->addAction(QStringLiteral("&About"));
    about_action_->setObjectName(QStringLiteral("about_action"));
    about_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

    connect(with_tables_action_, &QAction::triggered, this,
            [this] { guarded([this] { with_table_context(export_with_tables); }); });
    connect(without_tables_action_, &QAction::triggered, this,
            [this] { guarded([this] { with_table_context(export_without_tables); }); });
    connect(filters_action_, &QAction::triggered, this,
            [this] { guarded([this] { edit_filters(); }); });
    connect(exit_action_, &QAction::triggered, this, [this] { guarded([this] { exit(); }); });
    connect(about_action_, &QAction::triggered, this, [this] { guarded([this] { about(); }); });
    connect(results_action_, &QAction::triggered, this,
            [this] { guarded([this] { show_results(); }); });
}

void MainWindow::set_focus_order() {
    const QWidget* const order[] = {
        left_folder_box_, left_browse_button_, right_folder_box_, right_browse_button_,
        start_button_,    stop_button_,        pause_button_,     clear_log_button_,
        reset_button_,    ignore_content_box_, log_box_,          table_selector_,
        show_button_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void MainWindow::set_tooltips() {
    left_folder_box_->setToolTip(QStringLiteral(
        "The left folder: type it, pick a recent one from the list, or drop a folder here"));
    right_folder_box_->setToolTip(QStringLiteral(
        "The right folder: type it, pick a recent one from the list, or drop a folder here"));
    folder_frame_->setToolTip(QStringLiteral("The two folders to compare"));
    left_browse_button_->setToolTip(QStringLiteral("Choose any file in the left folder"));
    right_browse_button_->setToolTip(QStringLiteral("Choose any file in the right folder"));
    start_button_->setToolTip(
        with_access_key(QStringLiteral("Compare the two folders"), start_button_->text()));
    stop_button_->setToolTip(
        with_access_key(QStringLiteral("Stop the comparison"), stop_button_->text()));
    pause_button_->setToolTip(pause_tooltip(pause_button_->text()));
    clear_log_button_->setToolTip(
        with_access_key(QStringLiteral("Empty the log"), clear_log_button_->text()));
    reset_button_->setToolTip(with_access_key(
        QStringLiteral("Empty the folder boxes and the results, and tick Ignore Content"),
        reset_button_->text()));
    ignore_content_box_->setToolTip(with_access_key(
        QStringLiteral("Ticked: compare sizes only. Unticked: compare the content too"),
        ignore_content_box_->text()));
    status_frame_->setToolTip(QStringLiteral("How far the comparison of a file has got"));
    status_label_->setToolTip(status_frame_->toolTip());
    log_frame_->setToolTip(QStringLiteral("What the runs found, path by path, and their reports"));
    log_box_->setToolTip(log_frame_->toolTip());
    table_selector_->setToolTip(QStringLiteral("The table that Show opens"));
    // Start and Show share their key: it is Start's while Start can be pressed.
    show_button_->setToolTip(
        with_access_key(QStringLiteral("Show the chosen table"), show_button_->text()) +
        QStringLiteral(" during a run"));
    progress_bar_->setToolTip(QStringLiteral("How far the comparison has got"));

    with_tables_action_->setToolTip(with_shortcut(
        QStringLiteral("Export the log and the tables you choose"), with_tables_action_));
    without_tables_action_->setToolTip(
        with_shortcut(QStringLiteral("Export the log alone"), without_tables_action_));
    filters_action_->setToolTip(with_shortcut(
        QStringLiteral("Choose what the comparisons leave out of both trees"), filters_action_));
    exit_action_->setToolTip(with_shortcut(QStringLiteral("Close Quorlin"), exit_action_));
    about_action_->setToolTip(with_shortcut(QStringLiteral("What Quorlin does"), about_action_));
    results_action_->setToolTip(with_shortcut(
        QStringLiteral("Both folders in one tree, with what differs"), results_action_));
    for (QMenu* menu : {file_menu_, export_log_menu_, view_menu_, help_menu_}) {
        menu->setToolTipsVisible(true);
    }
}

void MainWindow::set_accessible_names() {
    install_combo_box_accessibility();
    // What a screen reader calls the controls whose caption does not say it: the folder boxes
    // would be named by their text, the browse buttons by their "...". A combo box's line edit is
    // what takes the focus, so it carries the name too.
    const auto name = [](QWidget* control, const QString& text) {
        control->setAccessibleName(text);
        if (auto* box = qobject_cast<QComboBox*>(control); box != nullptr && box->lineEdit()) {
            box->lineEdit()->setAccessibleName(text);
        }
    };
    name(left_folder_box_, QStringLiteral("Left folder"));
    name(right_folder_box_, QStringLiteral("Right folder"));
    name(left_browse_button_, QStringLiteral("Choose the left folder\u2026"));
    name(right_browse_button_, QStringLiteral("Choose the right folder\u2026"));
    name(table_selector_, QStringLiteral("Table to show"));
    name(progress_bar_, QStringLiteral("Progress"));
    name(status_label_, QStringLiteral("Status"));
    name(log_box_, QStringLiteral("Log"));
}

QPushButton* MainWindow::button_for_access_key(const QKeySequence& key) const {
    for (QPushButton* button : push_buttons()) {
        if (button->isEnabled() && button->isVisible() &&
            QKeySequence::mnemonic(button->text()) == key) {
            return button;
        }
    }
    return nullptr;
}

void MainWindow::load_window() {
    load_recent_list(left_folder_box_, QStringLiteral("left"));
    load_recent_list(right_folder_box_, QStringLiteral("right"));
    table_selector_->clear();
    table_selector_->addItems(table_names());
    reset_controls();
    reset_state(state_);
    log_->clear();
    filters_ = filter_settings_.load();
    show_filters();
    left_folder_box_->setEditText(default_folder());
    right_folder_box_->setEditText(default_folder());
}

void MainWindow::reset_controls() {
    set_controls_running(false);
    left_folder_box_->setEditText(QString());
    right_folder_box_->setEditText(QString());
    if (table_selector_->count() > kIdleTable) {
        table_selector_->setCurrentIndex(kIdleTable);
        // The index may already be 4 with other text typed over it.
        table_selector_->setEditText(table_selector_->itemText(kIdleTable));
    }
    ignore_content_box_->setChecked(true);
    set_status(QString());
    progress_minimum_ = 0;
    progress_maximum_ = 1;
    progress_value_ = 0;
    show_progress();
}

void MainWindow::set_folder_box_texts(const QStringList& folders) {
    if (!folders.isEmpty()) {
        left_folder_box_->setEditText(folders.at(0));
    }
    if (folders.size() > 1) {
        right_folder_box_->setEditText(folders.at(1));
    }
}

QString MainWindow::default_folder() {
    QString home = QDir::toNativeSeparators(QDir::homePath());
    if (!home.endsWith(QDir::separator())) {
        home += QDir::separator();
    }
    return home;
}

QString MainWindow::about_text() {
    static const QStringList lines = {
        QStringLiteral("This application compares contents of two folders of your choice."),
        QStringLiteral("You will see a report detailing the statistics about the folders."),
        QStringLiteral("You can view the following tables:"),
        QStringLiteral("1. paths only left folder has"),
        QStringLiteral("2. paths only right folder has"),
        QStringLiteral("3. paths that are identical"),
        QStringLiteral("4. paths that are different in content only"),
        QStringLiteral("5. paths that are different in size and content"),
        QString(),
        QStringLiteral("You can choose to ignore content because checking content"),
        QStringLiteral("takes too much time. In general two files of the exact same"),
        QStringLiteral("size are probably the same, given they have same file name."),
        QString(),
        QStringLiteral("This application doesn't really have any practical use; its"),
        QStringLiteral("sole use by its author is to find out the difference between"),
        QStringLiteral("two folders. He copies his folder to a CD but later on, the "),
        QStringLiteral("folder may have been updated..."),
        QString(),
        QString(),
        QString(),
        QStringLiteral("written by Tamsel"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

// The run's view of the window.

QString MainWindow::left_folder_text() const {
    return expand_home(left_folder_box_->currentText());
}

QString MainWindow::right_folder_text() const {
    return expand_home(right_folder_box_->currentText());
}

bool MainWindow::ignore_content() const {
    return ignore_content_box_->checkState() != Qt::Unchecked;
}

void MainWindow::set_controls_running(bool running) {
    start_button_->setEnabled(!running);
    stop_button_->setEnabled(running);
    pause_button_->setEnabled(running);
    left_folder_box_->setEnabled(!running);
    right_folder_box_->setEnabled(!running);
    left_browse_button_->setEnabled(!running);
    right_browse_button_->setEnabled(!running);
    ignore_content_box_->setEnabled(!running);
}

bool MainWindow::focus_on_run_buttons() const {
    const QWidget* focus = focusWidget();
    return focus == nullptr || focus == start_button_ || focus == stop_button_ ||
           focus == pause_button_;
}

void MainWindow::enter_running_state() {
    // Qt hands the focus of a button being disabled to the next enabled control, which is Clear
    // Log at this point: the next Space would empty the log. Stop takes it instead, before Start
    // is disabled, so that the focus moves once, straight to where it stays.
    if (focusWidget() == nullptr || focusWidget() == start_button_) {
        stop_button_->setEnabled(true);
        stop_button_->setFocus(Qt::OtherFocusReason);
    }
    set_controls_running(true);
    set_progress_value(0);
}

void MainWindow::leave_running_state() {
    // Likewise Start takes the focus of Stop or Pause before they are disabled.
    if (focus_on_run_buttons()) {
        start_button_->setEnabled(true);
        start_button_->setFocus(Qt::OtherFocusReason);
    }
    set_controls_running(false);
    set_progress_value(0);
    set_status(QString());
}

void MainWindow::set_progress_maximum(double maximum) {
    progress_maximum_ = maximum;
    show_progress();
}

void MainWindow::set_progress_value(double value) {
    progress_value_ = value;
    // The run sets the value at every path, and each change of the bar's own value costs a
    // repaint and an accessibility event. During a run the bar therefore takes the value when the
    // window can show it, as the status label does.
    if (runs_in_progress_ == 0) {
        show_progress();
    } else {
        progress_pending_ = true;
    }
}

void MainWindow::show_pending_progress() {
    if (progress_pending_) {
        show_progress();
    }
}

void MainWindow::show_progress() {
    progress_pending_ = false;
    // An empty range (a run over a tree without files) shows an empty bar, not Qt's busy bar.
    double fraction = 0;
    if (progress_maximum_ > progress_minimum_) {
        fraction = std::clamp(
            (progress_value_ - progress_minimum_) / (progress_maximum_ - progress_minimum_), 0.0,
            1.0);
    }
    progress_bar_->setValue(static_cast<int>(std::lround(fraction * kProgressSteps)));
}

void MainWindow::set_status(const QString& text) {
    status_text_ = text;
    status_pending_ = true;
    // A content comparison sets the label at every block end, thousands of times a second, and
    // laying a label out costs more than comparing a small file. During a run the label is
    // therefore set only when the window can show it: at the next pump, before a repaint, and
    // when the run ends.
    if (runs_in_progress_ == 0) {
        show_status();
    }
}

void MainWindow::show_status() {
    if (!status_pending_) {
        return;
    }
    status_pending_ = false;
    if (status_label_->text() != status_text_) {
        status_label_->setText(status_text_);
        status_label_->adjustSize();
        describe_status();
    }
}

void MainWindow::describe_status() {
    // Named "Status", the label says its text as its description; its own name no longer changes
    // with every text. During a run the description follows the text a few times a second, the
    // last text always included.
    const QString shown = status_label_->text();
    if (status_label_->accessibleDescription() == shown) {
        status_description_timer_.stop();
        return;
    }
    const qint64 since = since_status_described_.isValid() ? since_status_described_.elapsed()
                                                           : kStatusDescriptionMs;
    if (runs_in_progress_ == 0 || since >= kStatusDescriptionMs) {
        status_description_timer_.stop();
        status_label_->setAccessibleDescription(shown);
        since_status_described_.start();
    } else if (!status_description_timer_.isActive()) {
        status_description_timer_.start(static_cast<int>(kStatusDescriptionMs - since));
    }
}

void MainWindow::set_pause_caption(const QString& caption) {
    pause_button_->setText(caption);
    pause_button_->setToolTip(pause_tooltip(caption));
}

void MainWindow::update_log(const QString& line) {
    log_->update_log(line);
}

void MainWindow::update_log_path(const std::shared_ptr<const PathStore>& store, qsizetype slot,
                                 const QString& tail) {
    log_->update_log_path(store, slot, tail);
}

void MainWindow::record_recent_folders(const QString& left_root, const QString& right_root) {
    recent_.record_recent(QStringLiteral("left"), left_root);
    recent_.record_recent(QStringLiteral("right"), right_root);
    reload_recent_lists();
}

void MainWindow::reload_recent_lists() {
    load_recent_list(left_folder_box_, QStringLiteral("left"));
    load_recent_list(right_folder_box_, QStringLiteral("right"));
}

void MainWindow::load_recent_list(QComboBox* box, const QString& section) {
    const QString kept = box->currentText();
    box->clear();
    box->addItems(recent_.load_recent(section));
    box->setEditText(kept);
}

// The commands.

RunContext MainWindow::run_context() {
    RunContext ctx{state_, *this, ui_};
    ctx.filters = filters_;
    return ctx;
}

TableContext MainWindow::table_context() {
    return TableContext{
        state_,
        ui_,
        this,
        [this](const QString& line) { update_log(line); },
        [this] { return log_->text(); },
        recent_.file_name(),
        [this](const std::function<void(QStringView)>& sink) { log_->write_text(sink); }};
}

void MainWindow::start() {
    ++runs_in_progress_;
    guarded([this] {
        RunContext ctx = run_context();
        run_command_(ctx);
    });
    --runs_in_progress_;
    log_->flush();
    show_status();
    describe_status();
    show_pending_progress();
    // A close that came while the run was on the stack waited for it to unwind.
    if (closing_ && runs_in_progress_ == 0) {
        close();
    }
}

void MainWindow::clear_log() {
    log_->clear();
}

void MainWindow::reset() {
    // A run waiting in a yield sees the state's generation change and leaves.
    reset_controls();
    reset_state(state_);
}

void MainWindow::browse(Side side) {
    FileDialogSettings& dialog = ui_.file_dialog();
    dialog.cancel_error = true;
    dialog.title =
        side == Side::Left ? QStringLiteral("Open First Path") : QStringLiteral("Open Second Path");
    dialog.options = kFileMustExist;
    dialog.filter = QStringLiteral("All Files (*.*)|*.*");
    dialog.initial_folder = ui_.program_folder();
    if (!ui_.show_open_dialog()) {
        return;
    }
    // The folder that holds the chosen file, with its trailing separator; a "/" counts as one.
    QComboBox* box = side == Side::Left ? left_folder_box_ : right_folder_box_;
    box->setEditText(folder_of_file(dialog.file_name));
}

int MainWindow::selected_table() const {
    const QString text = table_selector_->currentText();
    const int current = table_selector_->currentIndex();
    if (current >= 0 && table_selector_->itemText(current) == text) {
        return current;
    }
    return table_selector_->findText(text);
}

void MainWindow::show_results() {
    // One window, kept across runs: it follows the state itself.
    if (results_window_ == nullptr) {
        results_window_ = new ResultsWindow(table_context(), this);
    }
    results_window_->show();
    results_window_->raise();
    results_window_->activateWindow();
}

void MainWindow::show_selected_table() {
    TableContext ctx = table_context();
    show_table(ctx, selected_table());
}

void MainWindow::with_run_context(void (*command)(RunContext&)) {
    RunContext ctx = run_context();
    command(ctx);
}

void MainWindow::with_table_context(void (*command)(TableContext&)) {
    TableContext ctx = table_context();
    command(ctx);
}

void MainWindow::edit_filters() {
    FiltersDialog dialog(filters_, this);
    ui_.run_modal([&dialog] { dialog.exec(); });
    if (dialog.result() != QDialog::Accepted) {
        return;
    }
    filters_ = dialog.options();
    show_filters();
    if (!filter_settings_.save(filters_)) {
        ui_.message_box(QStringLiteral("The filters could not be saved in ") +
                            shown_text(filter_settings_.file_name()) +
                            QStringLiteral("; they apply until Quorlin closes."),
                        MessageButtons::Ok, MessageIcon::Error, QStringLiteral("Error"));
    }
}

void MainWindow::show_filters() {
    const bool in_force = filters_.in_force();
    const QString summary = in_force ? filters_summary(filters_) : QString();
    filters_label_->setToolTip(summary);
    filters_label_->setAccessibleDescription(summary);
    filters_label_->setVisible(in_force);
}

void MainWindow::about() {
    ui_.message_box(about_text(), MessageButtons::Ok, MessageIcon::Information,
                    QStringLiteral("Help"));
}

void MainWindow::exit() {
    ui_.message_box(QStringLiteral("Thank you for using Quorlin."), MessageButtons::Ok,
                    MessageIcon::Information, QStringLiteral("Thank you"));
    close();
}

void MainWindow::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        ui_.message_box(QString::fromLocal8Bit(error.what()), MessageButtons::Ok,
                        MessageIcon::Error, QStringLiteral("Error"));
    } catch (...) {
        ui_.message_box(QStringLiteral("Unexpected error."), MessageButtons::Ok, MessageIcon::Error,
                        QStringLiteral("Error"));
    }
}

// Events.

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest) {
        // The window is about to repaint: what it shows of the log must be the whole log, and
        // the status line its last text.
        log_->flush();
        show_status();
        show_pending_progress();
    }
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::ScreenChangeInternal) {
        // Another screen may have another logical DPI, and with it other pixel sizes.
        apply_layout();
    }
    return handled;
}

bool MainWindow::drop_on_folder_box(QComboBox* box, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A drag of plain text is left to the box's own editing.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!box->isEnabled() || dragged_path(drag->mimeData()).isEmpty()) {
                return false;
            }
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = dragged_path(drop->mimeData());
            if (!box->isEnabled() || path.isEmpty()) {
                return false;
            }
            // A file stands for the folder that holds it, as in the browse dialogs.
            box->setEditText(state_.file_system.folder_exists(path) ? path : folder_of_file(path));
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        for (QComboBox* box : {left_folder_box_, right_folder_box_}) {
            if ((watched == box || watched == box->lineEdit()) && drop_on_folder_box(box, event)) {
                return true;
            }
        }
    }
    if (watched == client_ && event->type() == QEvent::Resize) {
        apply_layout();
    } else if (event->type() == QEvent::Shortcut) {
        // An access key clicks at once, as a click of the mouse does. Qt's own click comes a
        // tenth of a second later: after the command of a key typed next (Alt+I then Alt+S
        // started a run with the old tick), and even on a control disabled meanwhile.
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (!shortcut->isAmbiguous()) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
                // The control takes the focus as it acts, as Qt's own access keys do, so that a
                // screen reader says what the key did: Alt+I is heard as the box, ticked or not.
                if (button->focusPolicy() != Qt::NoFocus) {
                    button->setFocus(Qt::ShortcutFocusReason);
                }
                button->click();
                return true;
            }
        } else if (QPushButton* button = button_for_access_key(shortcut->key())) {
            // Start and Show share their access key. Qt would only move the focus between
            // them; the key presses the first of them that is enabled: Start while idle, Show
            // during a run.
            button->setFocus(Qt::ShortcutFocusReason);
            button->click();
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : {with_tables_action_, without_tables_action_, filters_action_,
                                      exit_action_, results_action_, about_action_}) {
            if (action->shortcut() == pressed) {
                // Left unaccepted, the key goes to the menu item instead of the box.
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    switch (event->type()) {
        case QEvent::WindowStateChange:
            // Restoring from a minimised state may leave the size as it was, so no resize comes.
            if (!isMinimized()) {
                apply_layout();
            }
            break;
        case QEvent::FontChange:
        case QEvent::StyleChange:
            // The combo boxes' height follows the font and the style.
            apply_layout();
            break;
        default:
            break;
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    closing_ = true;
    if (runs_in_progress_ > 0) {
        // The run still reads and writes this window: it leaves at its next gate, and Start
        // closes the window once it has unwound.
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::apply_layout() {
    if (client_ == nullptr) {
        return;
    }
    // The combo boxes keep the height Qt gives them; the rules read it.
    layout_[Control::LeftFolderBox].height =
        twips::from_pixels(left_folder_box_->sizeHint().height());
    layout_[Control::RightFolderBox].height =
        twips::from_pixels(right_folder_box_->sizeHint().height());
    layout_[Control::TableSelector].height =
        twips::from_pixels(table_selector_->sizeHint().height());
    layout_.apply(twips::from_pixels(client_->width()), twips::from_pixels(client_->height()));

    // Each edge is rounded on its own, so controls that touch in twips touch on the screen.
    const auto place = [&](QWidget* widget, Control control) {
        const TwipsRect& r = layout_[control];
        widget->setGeometry(QRect(twips::point(r.left, r.top),
                                  twips::point(r.left + r.width, r.top + r.height) - QPoint(1, 1)));
    };
    place(folder_frame_, Control::FolderFrame);
    place(left_folder_box_, Control::LeftFolderBox);
    place(right_folder_box_, Control::RightFolderBox);
    place(left_browse_button_, Control::LeftBrowseButton);
    place(right_browse_button_, Control::RightBrowseButton);
    place(start_button_, Control::StartButton);
    place(stop_button_, Control::StopButton);
    place(pause_button_, Control::PauseButton);
    place(clear_log_button_, Control::ClearLogButton);
    place(reset_button_, Control::ResetButton);
    place(ignore_content_box_, Control::IgnoreContentBox);
    place(status_frame_, Control::StatusFrame);
    place(log_frame_, Control::LogFrame);
    place(log_box_, Control::LogBox);
    place(table_selector_, Control::TableSelector);
    place(show_button_, Control::ShowButton);
    place(progress_bar_, Control::ProgressBar);
    // The status line keeps its place in its frame and sizes itself to its text.
    status_label_->move(
        twips::point(layout_[Control::StatusLabel].left, layout_[Control::StatusLabel].top));
    status_label_->adjustSize();
    // The filters' indicator stands at the right end of the status line's row, in the space the
    // status line leaves free, and inside the frame's edge: its bold text is taller than the line.
    filters_label_->adjustSize();
    const QRect inside = status_frame_->contentsRect();
    filters_label_->move(
        std::max(status_label_->x(),
                 status_frame_->width() - twips::to_widget(120) - filters_label_->width()),
        std::max(status_label_->y(),
                 inside.top() + (inside.height() - filters_label_->height()) / 2));

    dark_line_->set_points(twips::point(layout_.dark_line().x1, layout_.dark_line().y1),
                           twips::point(layout_.dark_line().x2, layout_.dark_line().y2));
    light_line_->set_points(twips::point(layout_.light_line().x1, layout_.light_line().y1),
                            twips::point(layout_.light_line().x2, layout_.light_line().y2));
}

}  // namespace quorlin
