#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace quorlin {

// What assistive technology sees of a combo box: Qt's own account of it (its list and its text
// part as children, its state and its actions), except that a box given an accessible name is
// called by that name. Qt on Linux names every combo box by its current text, so a folder box
// would be heard as the folder it holds; a box without a name of its own still is.
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox* box);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

private:
    QComboBox* box() const;
};

// Makes every QComboBox answer assistive technology through a ComboBoxAccessible. Installs the
// factory the first time; later calls do nothing.
void install_combo_box_accessibility();

}  // namespace quorlin
