/*
 * Builds a modal form from a set of filter options and reads the edited values back out of its
 * controls. The constructor fills the controls once; from then on they alone hold the state, and
 * no copy of the given options is kept. OK and Cancel differ just in the dialog's result, so
 * options() returns the edits after either one, and the caller must check the result first.
 */
#include "main_window/filters_dialog.h"

#include "platform/screen_fit.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlin {

// With CustomizeWindowHint the title bar gets just the parts named here: title, system menu and
// close button.
FiltersDialog::FiltersDialog(const FilterOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FiltersDialog"));
    setWindowTitle(QStringLiteral("Filters"));
    setModal(true);

    rules_label_ = new QLabel(
        QStringLiteral("&Rules for both trees, one a line, as in a .gitignore file:"), this);
    rules_label_->setObjectName(QStringLiteral("rules_label"));

    rules_box_ = new QPlainTextEdit(this);
    rules_box_->setObjectName(QStringLiteral("rules_box"));
    rules_box_->setAccessibleName(QStringLiteral("Rules"));
    rules_box_->setAccessibleDescription(
        QStringLiteral("One rule a line, as in a .gitignore file; a rule that begins with ! "
                       "brings a path back"));
    rules_box_->setToolTip(
        QStringLiteral("Paths that match a rule are left out of both trees; "
                       "a rule that begins with ! brings a path back"));
    // The sample shows only while the box is empty and is never part of the text that options()
    // reads.
    rules_box_->setPlaceholderText(QStringLiteral("node_modules/\n*.o\n!keep.o"));
    rules_box_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A rule is one line, however long: no wrapping that would make one look like two.
    rules_box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    rules_box_->setTabChangesFocus(true);
    rules_box_->setPlainText(options.rules);
    // A text box has no caption to carry an access key; as the label's buddy it gets the focus on
    // Alt+R.
    rules_label_->setBuddy(rules_box_);

    gitignore_box_ = new QCheckBox(QStringLiteral("&Use the .gitignore files of both trees"), this);
    gitignore_box_->setObjectName(QStringLiteral("gitignore_box"));
    gitignore_box_->setToolTip(
        QStringLiteral("Each tree also leaves out what its own .gitignore files leave out"));
    gitignore_box_->setChecked(options.use_gitignore);

    hidden_box_ = new QCheckBox(QStringLiteral("Compare &hidden files too"), this);
    hidden_box_->setObjectName(QStringLiteral("hidden_box"));
    hidden_box_->setToolTip(
        QStringLiteral("Also compare the files and folders whose names begin "
                       "with a dot"));
    hidden_box_->setChecked(options.compare_hidden);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // The roles tie the buttons to the box's accepted and rejected signals, connected below; their
    // places in the row follow the platform's style.
    ok_button_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok_button_->setObjectName(QStringLiteral("ok_button"));
    cancel_button_ = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel_button_->setObjectName(QStringLiteral("cancel_button"));
    // Enter presses OK, save on Cancel while Cancel has the focus.
    ok_button_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rules_label_);
    // The stretch of 1 gives the rules box the extra height when the dialog grows.
    layout->addWidget(rules_box_, 1);
    layout->addWidget(gitignore_box_);
    layout->addWidget(hidden_box_);
    layout->addWidget(buttons);

    setTabOrder(rules_box_, gitignore_box_);
    setTabOrder(gitignore_box_, hidden_box_);
    setTabOrder(hidden_box_, ok_button_);
    setTabOrder(ok_button_, cancel_button_);
    rules_box_->setFocus();

    // A twip is 1/1440 inch, so at 96 DPI this is 420 by 320 pixels. The size is set first so that
    // the screen check works on the final one.
    resize(twips::size(6300, 4800));
    keep_on_screen(*this);
}

// Starts from default options, not the ones given to the constructor: a new field in FilterOptions
// must be copied here too, or it comes back as its default. The rules are returned as typed, blank
// lines included.
FilterOptions FiltersDialog::options() const {
    FilterOptions options;
    options.rules = rules_box_->toPlainText();
    options.use_gitignore = gitignore_box_->isChecked();
    options.compare_hidden = hidden_box_->isChecked();
    return options;
}

}  // namespace quorlin
