#include "tables/export_options_dialog.h"

#include "platform/screen_fit.h"
#include "platform/twips.h"
#include "tables/window_keys.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quorlin {

namespace {

struct BoxDesign {
    const char* name;
    const char* caption;
    double top;
    TableKind kind;
};

// The boxes from top to bottom; the n-th box stands for the table of kind n - 1.
constexpr std::array<BoxDesign, kTableKindCount> kBoxes{{
    {"only_left_box", "paths only &left folder has", 600, TableKind::OnlyLeft},
    {"only_right_box", "paths only &right folder has", 1080, TableKind::OnlyRight},
    {"identical_box", "paths that are &identical", 1560, TableKind::Identical},
    {"content_only_box", "paths that are different in &content only", 2040, TableKind::ContentOnly},
    {"size_and_content_box", "paths that are different in &size and content", 2520,
     TableKind::SizeAndContent},
}};

// The rightmost a text may reach: the client area's right edge less a margin.
constexpr double kTextRight = 5040 - 120;

// The design's fonts may be missing and replaced by wider ones, which would cut the texts off. A
// control then grows to the right up to the margin, and only past that is its font made smaller,
// as little as needed, so that its whole text shows.
void keep_text_whole(QWidget* control) {
    const int widest = twips::to_widget(kTextRight) - control->x();
    QFont font = control->font();
    while (control->sizeHint().width() > widest && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        control->setFont(font);
    }
    if (control->sizeHint().width() > control->width()) {
        control->resize(std::min(control->sizeHint().width(), widest), control->height());
    }
}

QPushButton* make_button(QWidget* parent, const char* name, const QString& caption, double top) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(twips::rect(4080, top, 855, 375));
    // The dialog's default button is fixed (Ok): no button takes that part as the focus moves.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

ExportOptionsDialog::ExportOptionsDialog(CompareState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      state_(state) {
    setObjectName(QStringLiteral("ExportOptionsDialog"));
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(twips::size(5040, 4185));
    keep_on_screen(*this);
    setModal(true);

    prompt_label_ = new QLabel(QStringLiteral("Choose the tables you want to export:"), this);
    prompt_label_->setObjectName(QStringLiteral("prompt_label"));
    QFont label_font(QStringLiteral("Comic Sans MS"));
    // The design's fonts grow with the application's text, as the twips do.
    label_font.setPointSizeF(12 * twips::text_scale());
    label_font.setBold(true);
    prompt_label_->setFont(label_font);
    prompt_label_->setForegroundRole(QPalette::WindowText);
    prompt_label_->setGeometry(twips::rect(240, 120, 4545, 345));
    keep_text_whole(prompt_label_);
    prompt_label_->adjustSize();  // the label sizes itself to its text

    QFont box_font(QStringLiteral("MS Sans Serif"));
    box_font.setPointSizeF(9.75 * twips::text_scale());
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        const BoxDesign& design = kBoxes[i];
        auto* box = new QCheckBox(QString::fromLatin1(design.caption), this);
        box->setObjectName(QString::fromLatin1(design.name));
        box->setFont(box_font);
        box->setGeometry(twips::rect(240, design.top, 3975, 375));
        keep_text_whole(box);
        boxes_[i] = box;
    }
    ok_button_ = make_button(this, "ok_button", QStringLiteral("&Ok"), 3240);
    cancel_button_ = make_button(this, "cancel_button", QStringLiteral("&Cancel"), 3720);
    // Enter accepts the choice from any box, as Ok does.
    ok_button_->setDefault(true);

    QWidget* previous = boxes_[0];
    for (QWidget* next :
         {static_cast<QWidget*>(boxes_[1]), static_cast<QWidget*>(boxes_[2]),
          static_cast<QWidget*>(boxes_[3]), static_cast<QWidget*>(boxes_[4]),
          static_cast<QWidget*>(ok_button_), static_cast<QWidget*>(cancel_button_)}) {
        setTabOrder(previous, next);
        previous = next;
    }
    boxes_[0]->setFocus();

    connect(ok_button_, &QPushButton::clicked, this, &ExportOptionsDialog::ok);
    connect(cancel_button_, &QPushButton::clicked, this, &ExportOptionsDialog::cancel);

    // The load: only the last box is ticked, whatever an earlier showing chose.
    boxes_[4]->setChecked(true);
}

void ExportOptionsDialog::ok() {
    std::int16_t mask = 0;
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        if (boxes_[i]->isChecked()) {
            mask = static_cast<std::int16_t>(mask | mask_bit(kBoxes[i].kind));
        }
    }
    state_.export_mask = mask;
    accept();
}

void ExportOptionsDialog::cancel() {
    state_.export_mask = -1;
    reject();
}

void ExportOptionsDialog::keyPressEvent(QKeyEvent* event) {
    // Esc cancels the dialog, as Cancel does; Enter presses Ok unless Cancel has the focus.
    if (!handle_window_key(
            *this, *event, [this] { cancel(); }, ok_button_)) {
        QDialog::keyPressEvent(event);
    }
}

}  // namespace quorlin
