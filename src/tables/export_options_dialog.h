#pragma once

#include "engine/compare_state.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quorlin {

// The export options dialog: one check box per result table, Ok and Cancel. Its only output is
// the comparison state's export_mask, which Ok sets to the ticked boxes' bits (0 to 31) and Cancel
// to -1; the close box leaves it alone. Every showing is a new dialog with only the last box
// ticked.
class ExportOptionsDialog : public QDialog {
    Q_OBJECT

public:
    ExportOptionsDialog(CompareState& state, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ok();
    void cancel();

    CompareState& state_;
    QLabel* prompt_label_;
    std::array<QCheckBox*, kTableKindCount> boxes_{};
    QPushButton* ok_button_;
    QPushButton* cancel_button_;
};

}  // namespace quorlin
