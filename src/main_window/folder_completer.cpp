#include "main_window/folder_completer.h"

#include "main_window/folder_text.h"
#include "platform/file_system.h"
#include "platform/shown_text.h"
#include "platform/system_calls.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QStringListModel>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace quorlin {

namespace {

// The most names the list shows without scrolling; also the step of Page Up and Page Down.
constexpr int kShownRows = 8;

// The most names the list holds: more than anyone scrolls through, few enough that a folder of
// any size lists its matches at once as each key is typed.
constexpr int kMostNames = 1000;

// The names of the folders in folder (links to folders too), sorted without regard to case and
// then by case. Ends early, with what it has, once generation is no longer mine: a newer reading
// has taken its place.
QStringList read_folder_names(const QString& folder, const std::atomic<quint64>& generation,
                              quint64 mine) {
    QStringList names;
    const QByteArray native = FileSystem::to_native(folder);
    if (native.isEmpty()) {
        return names;
    }
    const SystemCalls& calls = system_calls();
    DIR* dir = calls.opendir(native.constData());
    if (dir == nullptr) {
        return names;
    }
    int entries = 0;
    while (const dirent* entry = calls.readdir(dir)) {
        if (++entries % 256 == 0 && generation.load() != mine) {
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        bool is_folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            is_folder = calls.fstatat(dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (is_folder) {
            names << FileSystem::from_native(name, std::strlen(name));
        }
    }
    calls.closedir(dir);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

}  // namespace

// What a reading thread and the completer share. The thread hands its names over under the
// lock, so that it never posts to a completer that is gone.
struct FolderCompleter::Channel {
    std::mutex mutex;
    FolderCompleter* target = nullptr;
    std::atomic<quint64> generation{0};
};

FolderCompleter::FolderCompleter(QComboBox* box)
    : QObject(box),
      box_(box),
      line_edit_(box->lineEdit()),
      list_(new QListView(box)),
      shown_(new QStringListModel(this)),
      channel_(std::make_shared<Channel>()) {
    channel_->target = this;

    // A window of its own that takes neither the focus nor the keyboard.
    list_->setObjectName(box->objectName() + QStringLiteral("_folders"));
    list_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    list_->setAttribute(Qt::WA_ShowWithoutActivating);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->viewport()->setFocusPolicy(Qt::NoFocus);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setModel(shown_);
    list_->hide();

    connect(box->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        edited_text_ = text;
        text_edited();
    });
    // A text put in by other means (a drop, a recent folder, browse) closes the list.
    connect(box->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != edited_text_) {
            hide_list();
        }
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            accept(index.row());
        }
    });
    connect(list_, &QListView::entered, this,
            [this](const QModelIndex& index) { list_->setCurrentIndex(index); });

    box->installEventFilter(this);
    box->lineEdit()->installEventFilter(this);
    box->window()->installEventFilter(this);
}

FolderCompleter::~FolderCompleter() {
    const std::lock_guard lock(channel_->mutex);
    channel_->target = nullptr;
    ++channel_->generation;  // a reading still going on stops early
}

void FolderCompleter::split_text(QString& folder, QString& start) const {
    const QString full = expand_home(box_->currentText());
    folder = folder_of_file(full);
    start = full.mid(folder.size());
}

void FolderCompleter::text_edited() {
    QString folder;
    QString start;
    split_text(folder, start);
    if (folder.isEmpty()) {
        hide_list();
        return;
    }
    if (folder != folder_) {
        hide_list();
        folder_ = folder;
        names_.clear();
        reading_ = true;
        const quint64 generation = ++channel_->generation;
        try {
            std::thread([channel = channel_, generation, folder] {
                const QStringList names =
                    read_folder_names(folder, channel->generation, generation);
                const std::lock_guard lock(channel->mutex);
                FolderCompleter* target = channel->target;
                if (target != nullptr && channel->generation == generation) {
                    QMetaObject::invokeMethod(
                        target,
                        [target, generation, folder, names] {
                            target->read(generation, folder, names);
                        },
                        Qt::QueuedConnection);
                }
            }).detach();
        } catch (const std::system_error&) {
            reading_ = false;  // no thread to read it: the box works on without the list
        }
        return;
    }
    if (!reading_) {
        show_matches();
    }
}

void FolderCompleter::read(quint64 generation, const QString& folder, const QStringList& names) {
    if (generation != channel_->generation) {
        return;
    }
    reading_ = false;
    folder_ = folder;
    names_ = names;
    // The focus may have moved on while the folder was read: the list is then not shown.
    if (line_edit_->hasFocus()) {
        show_matches();
    }
}

void FolderCompleter::show_matches() {
    QString folder;
    QString start;
    split_text(folder, start);
    if (folder != folder_ || !box_->isEnabled() || !line_edit_->hasFocus()) {
        hide_list();
        return;
    }
    const bool hidden_too = start.startsWith(u'.');
    QStringList matches;
    QStringList shown;
    // The names are sorted without regard to case, so those that start with start in any case
    // lie together; the ones in its exact case are among them.
    const auto head_order = [&start](const QString& name) {
        return QStringView(name).left(start.size()).compare(start, Qt::CaseInsensitive);
    };
    const auto first = std::partition_point(
        names_.cbegin(), names_.cend(), [&](const QString& name) { return head_order(name) < 0; });
    const auto last = std::partition_point(
        first, names_.cend(), [&](const QString& name) { return head_order(name) == 0; });
    for (auto it = first; it != last; ++it) {
        const QString& name = *it;
        if (name.startsWith(start) && (hidden_too || !name.startsWith(u'.'))) {
            matches << name;
            shown << shown_text(name);
            if (matches.size() == kMostNames) {
                break;
            }
        }
    }
    // A name typed out in full, with nothing longer beside it, leaves nothing to offer.
    if (matches.isEmpty() || (matches.size() == 1 && matches.front() == start)) {
        hide_list();
        return;
    }
    offered_ = matches;
    shown_->setStringList(shown);
    list_->setCurrentIndex(QModelIndex());
    list_->scrollToTop();
    place_list();
    list_->show();
}

void FolderCompleter::place_list() {
    const int rows = std::min(static_cast<int>(offered_.size()), kShownRows);
    const int height = rows * std::max(list_->sizeHintForRow(0), 1) + 2 * list_->frameWidth();
    QPoint at = box_->mapToGlobal(QPoint(0, box_->height()));
    // Above the box when the screen has no room below it.
    if (const QScreen* screen = box_->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + height > room.bottom() && box_->mapToGlobal(QPoint(0, 0)).y() - height >= 0) {
            at = box_->mapToGlobal(QPoint(0, -height));
        }
    }
    list_->setGeometry(QRect(at, QSize(box_->width(), height)));
}

void FolderCompleter::accept(int row) {
    if (row < 0 || row >= offered_.size()) {
        return;
    }
    // The typed folder stays as typed ("~" too); the name follows it with the same separator.
    const QString folder = folder_of_file(box_->currentText());
    if (folder.isEmpty()) {
        return;
    }
    const QString name = offered_.at(row);
    hide_list();
    box_->setEditText(folder + name + folder.back());
}

void FolderCompleter::move_current(int step) {
    const int rows = shown_->rowCount();
    const int current = list_->currentIndex().row();
    if (rows == 0) {
        return;
    }
    if (current == 0 && step == -1) {
        list_->setCurrentIndex(QModelIndex());  // back to the text as typed
        return;
    }
    // With no name picked, Down starts at the first name and Up at the last.
    const int from = current >= 0 ? current : (step > 0 ? -1 : rows);
    list_->setCurrentIndex(shown_->index(std::clamp(from + step, 0, rows - 1)));
}

void FolderCompleter::hide_list() {
    list_->hide();
}

bool FolderCompleter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The keys and the focus come to the box, which hands them to its line edit without its
    // event filters; keys sent to the line edit itself come here too. Only the pointers are
    // compared: the box may be partly destroyed already when its line edit goes.
    if (watched == box_ || watched == line_edit_) {
        switch (type) {
            case QEvent::KeyPress:
                return list_->isVisible() && list_key(static_cast<QKeyEvent*>(event));
            case QEvent::FocusIn:
                if (!reading_) {
                    // Folders may have come or gone since the last reading.
                    folder_.clear();
                    names_.clear();
                }
                break;
            case QEvent::FocusOut:
            case QEvent::Hide:
            case QEvent::EnabledChange:
            case QEvent::Move:
            case QEvent::Resize:
                hide_list();
                break;
            default:
                break;
        }
    } else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Hide ||
               type == QEvent::WindowDeactivate) {
        hide_list();  // the window under the list moved or went away
    }
    return false;
}

bool FolderCompleter::list_key(const QKeyEvent* key) {
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!plain) {
                hide_list();  // Alt+Down opens the box's own list
                return false;
            }
            move_current(key->key() == Qt::Key_Up       ? -1
                         : key->key() == Qt::Key_Down   ? 1
                         : key->key() == Qt::Key_PageUp ? -kShownRows
                                                        : kShownRows);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (list_->currentIndex().isValid()) {
                accept(list_->currentIndex().row());
                return true;
            }
            hide_list();
            return false;
        case Qt::Key_Escape:
            hide_list();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The window moves the focus on, with the text as typed.
            hide_list();
            return false;
        default:
            return false;
    }
}

}  // namespace quorlin
