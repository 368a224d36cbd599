#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QListView;
class QStringListModel;

namespace quorlin {

// Offers the names of existing folders under a folder box while the user types in it: the
// folders in the folder the text names, whose names start with what follows its last separator.
// Names beginning with "." are offered once the typed part begins with one. A leading "~" is
// read as the home folder, as the run reads it.
//
// The list is a window that never takes the keyboard: every key goes to the box as it does
// without the list, so Tab and Backtab move on at once however fast they come, and no key meant
// for another control can land in this box. While the list shows, Up, Down, Page Up and Page
// Down pick a name, Return or Enter puts the picked name and a separator into the box, Escape
// closes the list, and Tab closes it and moves on with the text as typed: what was typed is
// what the box holds, whether or not the reading of the folder was done by then. A click on a
// name puts it into the box too.
//
// Folders are read on a thread of their own, so a slow or huge folder never holds the window.
// The list appears once the reading is done, if the box still has the focus; typing on meanwhile
// is never held. The list holds the first 1,000 matching names in order; typing on narrows them.
// Names show as shown_text shows them and go into the box as they are.
class FolderCompleter : public QObject {
    Q_OBJECT
public:
    explicit FolderCompleter(QComboBox* box);
    ~FolderCompleter() override;

    // The list window.
    QListView* list() const { return list_; }
    // True while a folder is being read for the list.
    bool reading() const { return reading_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Channel;

    void text_edited();
    // A reading is done: the sorted names of the folders in folder.
    void read(quint64 generation, const QString& folder, const QStringList& names);
    void show_matches();
    void accept(int row);
    void move_current(int step);
    // A key pressed while the list shows; true when the list took it.
    bool list_key(const QKeyEvent* key);
    void hide_list();
    void place_list();
    // The folder the box's text names and the start of a name after it, "~" read.
    void split_text(QString& folder, QString& start) const;

    QComboBox* box_;
    QLineEdit* line_edit_;  // the box's
    QListView* list_;
    QStringListModel* shown_;
    QStringList offered_;  // the names in the list, as they are
    QString folder_;       // the folder whose names are held or being read
    QStringList names_;    // its folders' names, sorted
    QString edited_text_;  // the box's text after the user's last edit
    bool reading_ = false;
    std::shared_ptr<Channel> channel_;
};

}  // namespace quorlin
