/*
 * Answers accessibility queries about a combo box from the live widget, keeping no copy of its
 * state. A factory registered with Qt wraps a QComboBox when an interface for it is requested. The
 * child methods must agree on their numbering, 0 for the popup's list and 1 for the line edit,
 * since clients go from index to child and back.
 */
#include "main_window/combo_box_accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>

namespace quorlin {

ComboBoxAccessible::ComboBoxAccessible(QComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {}

QComboBox* ComboBoxAccessible::box() const {
    // The cast needs no check because the constructor accepts nothing but a QComboBox.
    return static_cast<QComboBox*>(widget());
}

// The list is the first child, the text part of an editable box the second, as in Qt's own.
int ComboBoxAccessible::childCount() const {
    return box()->isEditable() && box()->lineEdit() != nullptr ? 2 : 1;
}

QAccessibleInterface* ComboBoxAccessible::child(int index) const {
    if (index == 0) {
        return QAccessible::queryAccessibleInterface(box()->view());
    }
    if (index == 1 && box()->isEditable() && box()->lineEdit() != nullptr) {
        return QAccessible::queryAccessibleInterface(box()->lineEdit());
    }
    return nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) {
        return -1;
    }
    if (child->object() == box()->view()) {
        return 0;
    }
    if (box()->isEditable() && child->object() == box()->lineEdit()) {
        return 1;
    }
    return -1;
}

QAccessibleInterface* ComboBoxAccessible::childAt(int, int) const {
    // No point is resolved to a child, so a hit test goes no deeper than the box.
    return nullptr;
}

QAccessibleInterface* ComboBoxAccessible::focusChild() const {
    return box()->isEditable() ? child(1) : nullptr;
}

QString ComboBoxAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
        case QAccessible::Name:
            if (!box()->accessibleName().isEmpty()) {
                return box()->accessibleName();
            }
            return text(QAccessible::Value);
        case QAccessible::Value:
            return box()->isEditable() && box()->lineEdit() != nullptr ? box()->lineEdit()->text()
                                                                       : box()->currentText();
        default:
            return QAccessibleWidget::text(kind);
    }
}

QAccessible::State ComboBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // Expanded and collapsed both derive from this one flag, so exactly one of them is set.
    const bool open = box()->view() != nullptr && box()->view()->isVisible();
    state.expanded = open;
    state.collapsed = !open;
    state.editable = box()->isEditable();
    return state;
}

QStringList ComboBoxAccessible::actionNames() const {
    return {showMenuAction(), pressAction()};
}

void ComboBoxAccessible::doAction(const QString& action) {
    // Both actions toggle: either one closes a list that is showing and opens one that is not.
    if (action == showMenuAction() || action == pressAction()) {
        if (box()->view() != nullptr && box()->view()->isVisible()) {
            box()->hidePopup();
        } else {
            box()->showPopup();
        }
    }
}

QStringList ComboBoxAccessible::keyBindingsForAction(const QString&) const {
    return {};
}

namespace {

QAccessibleInterface* accessible_combo_box(const QString& class_name, QObject* object) {
    // Qt asks with the object's own class name first, then with each base class in turn. A
    // subclass of QComboBox therefore arrives here under the base name too, unless a factory has
    // already answered for the subclass.
    if (class_name == QLatin1String("QComboBox") && object != nullptr && object->isWidgetType()) {
        if (auto* box = qobject_cast<QComboBox*>(object)) {
            // Qt's accessibility cache takes ownership of the new interface.
            return new ComboBoxAccessible(box);
        }
    }
    return nullptr;
}

}  // namespace

void install_combo_box_accessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(accessible_combo_box);
        return true;
    }();
    (void)installed;
}

}  // namespace quorlin
