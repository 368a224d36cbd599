#include "tables/form3.h"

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

// The boxes from top to bottom; the n-th box (cx1 to cx5) stands for the table of kind n - 1.
constexpr std::array<BoxDesign, kTableKindCount> kBoxes{{
    {"cx1", "paths only &left folder has", 600, TableKind::OnlyLeft},
    {"cx2", "paths only &right folder has", 1080, TableKind::OnlyRight},
    {"cx3", "paths that are &identical", 1560, TableKind::Identical},
    {"cx4", "paths that are different in &content only", 2040, TableKind::ContentOnly},
    {"cx5", "paths that are different in &size and content", 2520, TableKind::SizeAndContent},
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
    // Neither button is a default button: the dialog must not pick one for Enter.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

Form3::Form3(CompareState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      state_(state) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(twips::size(5040, 4185));
    keep_on_screen(*this);
    setModal(true);

    label1_ = new QLabel(QStringLiteral("Choose the tables you want to export:"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    QFont label_font(QStringLiteral("Comic Sans MS"));
    label_font.setPointSizeF(12);
    label_font.setBold(true);
    label1_->setFont(label_font);
    label1_->setForegroundRole(QPalette::WindowText);
    label1_->setGeometry(twips::rect(240, 120, 4545, 345));
    keep_text_whole(label1_);
    label1_->adjustSize();  // the label sizes itself to its text

    QFont box_font(QStringLiteral("MS Sans Serif"));
    box_font.setPointSizeF(9.75);
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        const BoxDesign& design = kBoxes[i];
        auto* box = new QCheckBox(QString::fromLatin1(design.caption), this);
        box->setObjectName(QString::fromLatin1(design.name));
        box->setFont(box_font);
        box->setGeometry(twips::rect(240, design.top, 3975, 375));
        keep_text_whole(box);
        cx_[i] = box;
    }
    cbo_ = make_button(this, "cbo", QStringLiteral("&Ok"), 3240);
    cbc_ = make_button(this, "cbc", QStringLiteral("&Cancel"), 3720);

    QWidget* previous = cx_[0];
    for (QWidget* next : {static_cast<QWidget*>(cx_[1]), static_cast<QWidget*>(cx_[2]),
                          static_cast<QWidget*>(cx_[3]), static_cast<QWidget*>(cx_[4]),
                          static_cast<QWidget*>(cbo_), static_cast<QWidget*>(cbc_)}) {
        setTabOrder(previous, next);
        previous = next;
    }
    cx_[0]->setFocus();

    connect(cbo_, &QPushButton::clicked, this, &Form3::ok);
    connect(cbc_, &QPushButton::clicked, this, &Form3::cancel);

    // The load: only the last box is ticked, whatever an earlier showing chose.
    cx_[4]->setChecked(true);
}

void Form3::ok() {
    std::int16_t mask = 0;
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        if (cx_[i]->isChecked()) {
            mask = static_cast<std::int16_t>(mask | mask_bit(kBoxes[i].kind));
        }
    }
    state_.export_mask = mask;
    accept();
}

void Form3::cancel() {
    state_.export_mask = -1;
    reject();
}

void Form3::keyPressEvent(QKeyEvent* event) {
    // Esc cancels the dialog, as Cancel does.
    if (!handle_window_key(*this, *event, [this] { cancel(); })) {
        QDialog::keyPressEvent(event);
    }
}

}  // namespace quorlin
