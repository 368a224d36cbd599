#pragma once

#include "filters/filter_options.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorlin {

// The Filters dialog: the user's rules for both trees (one a line, as in a .gitignore file),
// whether each tree's own .gitignore files add theirs, and whether hidden files are compared
// too; OK and Cancel. It only shows and edits the options it was given: the caller reads
// options() after an OK and keeps them.
//
// It works with the keyboard alone: every control has an access key, Tab leaves the rules box
// (which holds no tab of its own), Enter makes a new line in the rules box and presses OK
// everywhere else, and Esc cancels.
class FiltersDialog : public QDialog {
    Q_OBJECT

public:
    explicit FiltersDialog(const FilterOptions& options, QWidget* parent = nullptr);

    // The options as the dialog shows them now.
    FilterOptions options() const;

private:
    QLabel* rules_label_;
    QPlainTextEdit* rules_box_;
    QCheckBox* gitignore_box_;
    QCheckBox* hidden_box_;
    QPushButton* ok_button_;
    QPushButton* cancel_button_;
};

}  // namespace quorlin
