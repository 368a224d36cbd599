#include "main_window/form1.h"

#include "engine/run_control.h"
#include "main_window/app_icon.h"
#include "main_window/folder_completer.h"
#include "main_window/folder_text.h"
#include "main_window/log_view.h"
#include "main_window/run_log.h"
#include "main_window/separator_line.h"
#include "main_window/wrap_check_box.h"
#include "platform/file_system.h"
#include "platform/screen_fit.h"
#include "platform/twips.h"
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

QGroupBox* make_frame(const QString& name, const QString& caption, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    return frame;
}

}  // namespace

Form1::Form1(CompareState& state, UiServices& ui, RecentFolders& recent, QWidget* parent)
    : QMainWindow(parent), state_(state), ui_(ui), recent_(recent), run_command_(run_comparison) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorlin"));
    setWindowIcon(app_icon());
    build_controls();
    build_menus();
    set_focus_order();
    set_tooltips();

    // Lines gathered in the log go into the box before any event is handled.
    ui_.set_before_pump([this] {
        log_->flush();
        show_status();
        show_pending_progress();
    });
    // Stop acts at once also during the scans, which repaint the window but hold all other
    // input back until the first gate: its outcome there is fixed, and the scans then end.
    ui_.set_acting_during_repaints(cbsto_);

    load_window();

    const QSize client = twips::size(kClientWidth, kClientHeight);
    resize(client.width(), client.height() + menuBar()->sizeHint().height());
    // On a small or scaled screen the window opens no larger than the screen, and the layout
    // arranges the controls for the client area it then has.
    keep_on_screen(*this);
    tbp1_->setFocus();
}

Form1::~Form1() {
    ui_.set_before_pump(nullptr);
    ui_.set_acting_during_repaints(nullptr);
}

void Form1::build_controls() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    client_->installEventFilter(this);

    // Creation order is stacking order: the browse buttons lie over the "Dir" frame and the log
    // box over the "Log" frame, so both are made after their frame.
    line1_ = new SeparatorLine(QPalette::WindowText, client_);
    line1_->setObjectName(QStringLiteral("Line1"));
    line2_ = new SeparatorLine(QPalette::Window, client_);
    line2_->setObjectName(QStringLiteral("Line2"));

    fp_ = make_frame(QStringLiteral("fp"), QStringLiteral("Dir"), client_);
    tbp1_ = make_combo(QStringLiteral("tbp1"), fp_);
    tbp2_ = make_combo(QStringLiteral("tbp2"), fp_);
    cbb1_ = make_button(QStringLiteral("cbb1"), QStringLiteral("..."), client_);
    cbb2_ = make_button(QStringLiteral("cbb2"), QStringLiteral("..."), client_);

    cbst_ = make_button(QStringLiteral("cbst"), QStringLiteral("&Start"), client_);
    cbsto_ = make_button(QStringLiteral("cbsto"), QStringLiteral("S&top"), client_);
    cbp_ = make_button(QStringLiteral("cbp"), QStringLiteral("&Pause"), client_);
    cbc_ = make_button(QStringLiteral("cbc"), QStringLiteral("&Clear Log"), client_);
    cbr_ = make_button(QStringLiteral("cbr"), QStringLiteral("&Reset"), client_);
    cxi_ = new WrapCheckBox(QStringLiteral("&Ignore Content"), client_);
    cxi_->setObjectName(QStringLiteral("cxi"));

    fst_ = make_frame(QStringLiteral("fst"), QStringLiteral("Status"), client_);
    ls_ = new QLabel(fst_);
    ls_->setObjectName(QStringLiteral("ls"));
    ls_->setTextFormat(Qt::PlainText);

    fl_ = make_frame(QStringLiteral("fl"), QStringLiteral("Log"), client_);
    // Tab moves on from the log box to the next control, as in every other box of the window.
    tbl_ = new LogView(client_);
    tbl_->setObjectName(QStringLiteral("tbl"));
    tbl_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tbl_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_ = new RunLog(tbl_);

    coa_ = make_combo(QStringLiteral("coa"), client_);
    cbs_ = make_button(QStringLiteral("cbs"), QStringLiteral("&Show"), client_);
    pb_ = new QProgressBar(client_);
    pb_->setObjectName(QStringLiteral("pb"));
    pb_->setRange(0, kProgressSteps);
    pb_->setTextVisible(true);
    pb_->setFormat(QStringLiteral("%p%"));

    // The folder boxes take dropped folders and offer the folders whose names match the typed
    // text.
    for (QComboBox* box : {tbp1_, tbp2_}) {
        box->setAcceptDrops(true);
        box->lineEdit()->setAcceptDrops(true);
        new FolderCompleter(box);
    }

    // The menu shortcuts work from every box, also where a text box would take the key itself. A
    // combo box hands the key to its line edit on its own, so both are watched.
    for (QComboBox* box : {tbp1_, tbp2_, coa_}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    tbl_->installEventFilter(this);
    for (QPushButton* button : push_buttons()) {
        button->installEventFilter(this);
    }
    cxi_->installEventFilter(this);

    connect(cbst_, &QPushButton::clicked, this, [this] { start(); });
    connect(cbsto_, &QPushButton::clicked, this,
            [this] { guarded([this] { with_run_context(stop_run); }); });
    connect(cbp_, &QPushButton::clicked, this,
            [this] { guarded([this] { with_run_context(pause_resume); }); });
    connect(cbc_, &QPushButton::clicked, this, [this] { guarded([this] { clear_log(); }); });
    connect(cbr_, &QPushButton::clicked, this, [this] { guarded([this] { reset(); }); });
    connect(cbb1_, &QPushButton::clicked, this,
            [this] { guarded([this] { browse(Side::Left); }); });
    connect(cbb2_, &QPushButton::clicked, this,
            [this] { guarded([this] { browse(Side::Right); }); });
    connect(cbs_, &QPushButton::clicked, this,
            [this] { guarded([this] { show_selected_table(); }); });
}

void Form1::build_menus() {
    mfile_ = menuBar()->addMenu(QStringLiteral("&File"));
    mfile_->setObjectName(QStringLiteral("mfile"));
    mexport_ = mfile_->addMenu(QStringLiteral("Export &Log"));
    mexport_->setObjectName(QStringLiteral("mexport"));
    mwith_ = mexport_->addAction(QStringLiteral("&With Tables"));
    mwith_->setObjectName(QStringLiteral("mwith"));
    mwith_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    mwithout_ = mexport_->addAction(QStringLiteral("With&out Tables"));
    mwithout_->setObjectName(QStringLiteral("mwithout"));
    mwithout_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* separator = mfile_->addSeparator();
    separator->setObjectName(QStringLiteral("mnone"));
    mexit_ = mfile_->addAction(QStringLiteral("&Exit"));
    mexit_->setObjectName(QStringLiteral("mexit"));
    mexit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    mhelp_ = menuBar()->addMenu(QStringLiteral("&Help"));
    mhelp_->setObjectName(QStringLiteral("mhelp"));
    mabout_ = mhelp_->addAction(QStringLiteral("&About"));
    mabout_->setObjectName(QStringLiteral("mabout"));
    mabout_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

    connect(mwith_, &QAction::triggered, this,
            [this] { guarded([this] { with_table_context(export_with_tables); }); });
    connect(mwithout_, &QAction::triggered, this,
            [this] { guarded([this] { with_table_context(export_without_tables); }); });
    connect(mexit_, &QAction::triggered, this, [this] { guarded([this] { exit(); }); });
    connect(mabout_, &QAction::triggered, this, [this] { guarded([this] { about(); }); });
}

void Form1::set_focus_order() {
    const QWidget* const order[] = {tbp1_, cbb1_, tbp2_, cbb2_, cbst_, cbsto_, cbp_,
                                    cbc_,  cbr_,  cxi_,  tbl_,  coa_,  cbs_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void Form1::set_tooltips() {
    tbp1_->setToolTip(QStringLiteral(
        "The left folder: type it, pick a recent one from the list, or drop a folder here"));
    tbp2_->setToolTip(QStringLiteral(
        "The right folder: type it, pick a recent one from the list, or drop a folder here"));
    fp_->setToolTip(QStringLiteral("The two folders to compare"));
    cbb1_->setToolTip(QStringLiteral("Choose any file in the left folder"));
    cbb2_->setToolTip(QStringLiteral("Choose any file in the right folder"));
    cbst_->setToolTip(with_access_key(QStringLiteral("Compare the two folders"), cbst_->text()));
    cbsto_->setToolTip(with_access_key(QStringLiteral("Stop the comparison"), cbsto_->text()));
    cbp_->setToolTip(pause_tooltip(cbp_->text()));
    cbc_->setToolTip(with_access_key(QStringLiteral("Empty the log"), cbc_->text()));
    cbr_->setToolTip(with_access_key(
        QStringLiteral("Empty the folder boxes and the results, and tick Ignore Content"),
        cbr_->text()));
    cxi_->setToolTip(with_access_key(
        QStringLiteral("Ticked: compare sizes only. Unticked: compare the content too"),
        cxi_->text()));
    fst_->setToolTip(QStringLiteral("How far the comparison of a file has got"));
    ls_->setToolTip(fst_->toolTip());
    fl_->setToolTip(QStringLiteral("What the runs found, path by path, and their reports"));
    tbl_->setToolTip(fl_->toolTip());
    coa_->setToolTip(QStringLiteral("The table that Show opens"));
    // Start and Show share their key: it is Start's while Start can be pressed.
    cbs_->setToolTip(with_access_key(QStringLiteral("Show the chosen table"), cbs_->text()) +
                     QStringLiteral(" during a run"));
    pb_->setToolTip(QStringLiteral("How far the comparison has got"));

    mwith_->setToolTip(
        with_shortcut(QStringLiteral("Export the log and the tables you choose"), mwith_));
    mwithout_->setToolTip(with_shortcut(QStringLiteral("Export the log alone"), mwithout_));
    mexit_->setToolTip(with_shortcut(QStringLiteral("Close Quorlin"), mexit_));
    mabout_->setToolTip(with_shortcut(QStringLiteral("What Quorlin does"), mabout_));
    for (QMenu* menu : {mfile_, mexport_, mhelp_}) {
        menu->setToolTipsVisible(true);
    }
}

QPushButton* Form1::button_for_access_key(const QKeySequence& key) const {
    for (QPushButton* button : push_buttons()) {
        if (button->isEnabled() && button->isVisible() &&
            QKeySequence::mnemonic(button->text()) == key) {
            return button;
        }
    }
    return nullptr;
}

void Form1::load_window() {
    load_recent_list(tbp1_, QStringLiteral("left"));
    load_recent_list(tbp2_, QStringLiteral("right"));
    coa_->clear();
    coa_->addItems(table_names());
    reset_controls();
    reset_state(state_);
    log_->clear();
    tbp1_->setEditText(default_folder());
    tbp2_->setEditText(default_folder());
}

void Form1::reset_controls() {
    set_controls_running(false);
    tbp1_->setEditText(QString());
    tbp2_->setEditText(QString());
    if (coa_->count() > kIdleTable) {
        coa_->setCurrentIndex(kIdleTable);
        // The index may already be 4 with other text typed over it.
        coa_->setEditText(coa_->itemText(kIdleTable));
    }
    cxi_->setChecked(true);
    set_status(QString());
    pb_minimum_ = 0;
    pb_maximum_ = 1;
    pb_value_ = 0;
    show_progress();
}

void Form1::set_folder_box_texts(const QStringList& folders) {
    if (!folders.isEmpty()) {
        tbp1_->setEditText(folders.at(0));
    }
    if (folders.size() > 1) {
        tbp2_->setEditText(folders.at(1));
    }
}

QString Form1::default_folder() {
    QString home = QDir::toNativeSeparators(QDir::homePath());
    if (!home.endsWith(QDir::separator())) {
        home += QDir::separator();
    }
    return home;
}

QString Form1::about_text() {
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

QString Form1::left_folder_text() const {
    return expand_home(tbp1_->currentText());
}

QString Form1::right_folder_text() const {
    return expand_home(tbp2_->currentText());
}

bool Form1::ignore_content() const {
    return cxi_->checkState() != Qt::Unchecked;
}

void Form1::set_controls_running(bool running) {
    cbst_->setEnabled(!running);
    cbsto_->setEnabled(running);
    cbp_->setEnabled(running);
    tbp1_->setEnabled(!running);
    tbp2_->setEnabled(!running);
    cbb1_->setEnabled(!running);
    cbb2_->setEnabled(!running);
    cxi_->setEnabled(!running);
}

bool Form1::focus_on_run_buttons() const {
    const QWidget* focus = focusWidget();
    return focus == nullptr || focus == cbst_ || focus == cbsto_ || focus == cbp_;
}

void Form1::enter_running_state() {
    // Qt hands the focus of a button being disabled to the next enabled control, which is Clear
    // Log at this point: the next Space would empty the log. Stop takes it instead.
    const bool start_had_focus = focusWidget() == nullptr || focusWidget() == cbst_;
    set_controls_running(true);
    if (start_had_focus) {
        cbsto_->setFocus(Qt::OtherFocusReason);
    }
    set_progress_value(0);
}

void Form1::leave_running_state() {
    const bool to_start = focus_on_run_buttons();
    set_controls_running(false);
    if (to_start) {
        cbst_->setFocus(Qt::OtherFocusReason);
    }
    set_progress_value(0);
    set_status(QString());
}

void Form1::set_progress_maximum(double maximum) {
    pb_maximum_ = maximum;
    show_progress();
}

void Form1::set_progress_value(double value) {
    pb_value_ = value;
    // The run sets the value at every path, and each change of the bar's own value costs a
    // repaint and an accessibility event. During a run the bar therefore takes the value when the
    // window can show it, as the status label does.
    if (runs_in_progress_ == 0) {
        show_progress();
    } else {
        progress_pending_ = true;
    }
}

void Form1::show_pending_progress() {
    if (progress_pending_) {
        show_progress();
    }
}

void Form1::show_progress() {
    progress_pending_ = false;
    // An empty range (a run over a tree without files) shows an empty bar, not Qt's busy bar.
    double fraction = 0;
    if (pb_maximum_ > pb_minimum_) {
        fraction = std::clamp((pb_value_ - pb_minimum_) / (pb_maximum_ - pb_minimum_), 0.0, 1.0);
    }
    pb_->setValue(static_cast<int>(std::lround(fraction * kProgressSteps)));
}

void Form1::set_status(const QString& text) {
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

void Form1::show_status() {
    if (!status_pending_) {
        return;
    }
    status_pending_ = false;
    if (ls_->text() != status_text_) {
        ls_->setText(status_text_);
        ls_->adjustSize();
    }
}

void Form1::set_pause_caption(const QString& caption) {
    cbp_->setText(caption);
    cbp_->setToolTip(pause_tooltip(caption));
}

void Form1::update_log(const QString& line) {
    log_->update_log(line);
}

void Form1::reload_recent_lists() {
    load_recent_list(tbp1_, QStringLiteral("left"));
    load_recent_list(tbp2_, QStringLiteral("right"));
}

void Form1::load_recent_list(QComboBox* box, const QString& section) {
    const QString kept = box->currentText();
    box->clear();
    box->addItems(recent_.load_recent(section));
    box->setEditText(kept);
}

// The commands.

RunContext Form1::run_context() {
    return RunContext{state_, *this, ui_, recent_};
}

TableContext Form1::table_context() {
    return TableContext{
        state_,
        ui_,
        this,
        [this](const QString& line) { update_log(line); },
        [this] { return log_->text(); },
        recent_.file_name(),
        [this](const std::function<void(QStringView)>& sink) { log_->write_text(sink); }};
}

void Form1::start() {
    ++runs_in_progress_;
    guarded([this] {
        RunContext ctx = run_context();
        run_command_(ctx);
    });
    --runs_in_progress_;
    log_->flush();
    show_status();
    show_pending_progress();
    // A close that came while the run was on the stack waited for it to unwind.
    if (closing_ && runs_in_progress_ == 0) {
        close();
    }
}

void Form1::clear_log() {
    log_->clear();
}

void Form1::reset() {
    // A run waiting in a yield sees the state's generation change and leaves.
    reset_controls();
    reset_state(state_);
}

void Form1::browse(Side side) {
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
    QComboBox* box = side == Side::Left ? tbp1_ : tbp2_;
    box->setEditText(folder_of_file(dialog.file_name));
}

int Form1::selected_table() const {
    const QString text = coa_->currentText();
    const int current = coa_->currentIndex();
    if (current >= 0 && coa_->itemText(current) == text) {
        return current;
    }
    return coa_->findText(text);
}

void Form1::show_selected_table() {
    TableContext ctx = table_context();
    show_table(ctx, selected_table());
}

void Form1::with_run_context(void (*command)(RunContext&)) {
    RunContext ctx = run_context();
    command(ctx);
}

void Form1::with_table_context(void (*command)(TableContext&)) {
    TableContext ctx = table_context();
    command(ctx);
}

void Form1::about() {
    ui_.message_box(about_text(), MessageButtons::Ok, MessageIcon::Information,
                    QStringLiteral("Help"));
}

void Form1::exit() {
    ui_.message_box(QStringLiteral("Thank you for using Quorlin."), MessageButtons::Ok,
                    MessageIcon::Information, QStringLiteral("Thank you"));
    close();
}

void Form1::guarded(const std::function<void()>& command) {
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

bool Form1::event(QEvent* event) {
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

bool Form1::drop_on_folder_box(QComboBox* box, QEvent* event) {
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

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        for (QComboBox* box : {tbp1_, tbp2_}) {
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
        for (const QAction* action : {mwith_, mwithout_, mexit_, mabout_}) {
            if (action->shortcut() == pressed) {
                // Left unaccepted, the key goes to the menu item instead of the box.
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::changeEvent(QEvent* event) {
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

void Form1::closeEvent(QCloseEvent* event) {
    closing_ = true;
    if (runs_in_progress_ > 0) {
        // The run still reads and writes this window: it leaves at its next gate, and Start
        // closes the window once it has unwound.
        event->ignore();
        return;
    }
    event->accept();
}

void Form1::apply_layout() {
    if (client_ == nullptr) {
        return;
    }
    // The combo boxes keep the height Qt gives them; the rules read it.
    layout_[Control::tbp1].height = twips::from_pixels(tbp1_->sizeHint().height());
    layout_[Control::tbp2].height = twips::from_pixels(tbp2_->sizeHint().height());
    layout_[Control::coa].height = twips::from_pixels(coa_->sizeHint().height());
    layout_.apply(twips::from_pixels(client_->width()), twips::from_pixels(client_->height()));

    // Each edge is rounded on its own, so controls that touch in twips touch on the screen.
    const auto place = [&](QWidget* widget, Control control) {
        const TwipsRect& r = layout_[control];
        widget->setGeometry(QRect(twips::point(r.left, r.top),
                                  twips::point(r.left + r.width, r.top + r.height) - QPoint(1, 1)));
    };
    place(fp_, Control::fp);
    place(tbp1_, Control::tbp1);
    place(tbp2_, Control::tbp2);
    place(cbb1_, Control::cbb1);
    place(cbb2_, Control::cbb2);
    place(cbst_, Control::cbst);
    place(cbsto_, Control::cbsto);
    place(cbp_, Control::cbp);
    place(cbc_, Control::cbc);
    place(cbr_, Control::cbr);
    place(cxi_, Control::cxi);
    place(fst_, Control::fst);
    place(fl_, Control::fl);
    place(tbl_, Control::tbl);
    place(coa_, Control::coa);
    place(cbs_, Control::cbs);
    place(pb_, Control::pb);
    // The status line keeps its place in its frame and sizes itself to its text.
    ls_->move(twips::point(layout_[Control::ls].left, layout_[Control::ls].top));
    ls_->adjustSize();

    line1_->set_points(twips::point(layout_.line1().x1, layout_.line1().y1),
                       twips::point(layout_.line1().x2, layout_.line1().y2));
    line2_->set_points(twips::point(layout_.line2().x1, layout_.line2().y1),
                       twips::point(layout_.line2().x2, layout_.line2().y2));
}

}  // namespace quorlin
