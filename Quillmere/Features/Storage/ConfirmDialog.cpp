/*
 * Puts a ConfirmRequest to the user and reports the index of the chosen button, or nothing. The
 * constructor makes the buttons in request order, so one index serves request.buttons, buttons_
 * and the answer. A cancel button or Escape rejects and leaves answer_ empty; another button
 * stores its index and accepts, which ends the exec call in DialogConfirmer::confirm. The key and
 * palette handlers work on the same buttons_ list.
 */
#include "Features/Storage/ConfirmDialog.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quillmere {

namespace {

constexpr int kIconSize = 48;
constexpr int kTextWidth = 400;
constexpr int kMinimumButtonWidth = 92;

QLabel* plainLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // names come from the disk
    label->setText(QString::fromStdString(text));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A wrapping label can be laid out at many widths, so these bounds hold the text column
    // between 400 and 480 pixels.
    label->setMinimumWidth(kTextWidth);
    label->setMaximumWidth(kTextWidth + 80);
    return label;
}

// Judges by the window background's lightness, which runs from 0 to 255, so the middle of the
// range divides dark from light.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

} // namespace

ConfirmDialog::ConfirmDialog(const ConfirmRequest& request, QWidget* parent) : QDialog(parent), request_(request) {
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QApplication::applicationDisplayName());

    auto* icon = new QLabel(this);
    const auto standard = request.style == ConfirmStyle::warning ? QStyle::SP_MessageBoxWarning
                                                                 : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(style()->standardIcon(standard, nullptr, this).pixmap(kIconSize, kIconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    icon->setFixedWidth(kIconSize + 8);

    auto* message = plainLabel(request.message, this);
    QFont bold = message->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    message->setFont(bold);
    message->setObjectName(QStringLiteral("message"));
    auto* informative = plainLabel(request.informative, this);
    informative->setObjectName(QStringLiteral("informative"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(10);
    texts->addWidget(message);
    texts->addWidget(informative);
    texts->addStretch();

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addLayout(texts, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    std::optional<size_t> defaultIndex;
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        const auto& spec = request.buttons[i];
        auto* button = new QPushButton(QString::fromStdString(spec.title), this);
        // Return is handled below; a focused button must not take it for itself.
        button->setAutoDefault(false);
        button->setEnabled(spec.enabled);
        button->setProperty("destructive", spec.destructive);
        button->setMinimumWidth(std::max(kMinimumButtonWidth, button->sizeHint().width() + 20));
        // The index and the cancel flag are captured by value, because the loop's variables are
        // gone when the click arrives.
        connect(button, &QPushButton::clicked, this, [this, i, cancel = spec.cancel] {
            if (cancel) {
                reject();
                return;
            }
            answer_ = i;
            accept();
        });
        // Only the first match counts: with a destructive button, a disabled one and then two
        // plain ones, index 2 becomes the default. If none qualifies, defaultIndex stays empty and
        // Return presses nothing.
        if (!defaultIndex && spec.enabled && !spec.destructive) defaultIndex = i;
        buttons_.push_back(button);
        row->addWidget(button);
    }
    if (defaultIndex) {
        buttons_[*defaultIndex]->setDefault(true);
        buttons_[*defaultIndex]->setFocus();
    }
    paintDestructive();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(18);
    layout->addLayout(body);
    layout->addLayout(row);
    // The dialog keeps to its layout's size hint, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ConfirmDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (auto* button : buttons_)
            if (button->isDefault() && button->isEnabled()) button->click();
        // Accepted even when no button was pressed, so QDialog's own Return handling never runs.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event); // Escape rejects
}

void ConfirmDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Setting a button's palette sends the change event to that button, not to the dialog, so this
    // doesn't call itself again.
    if (event->type() == QEvent::PaletteChange) paintDestructive();
}

void ConfirmDialog::paintDestructive() {
    const QColor red = isDark(palette()) ? QColor(0xff, 0x6b, 0x5e) : QColor(0xc0, 0x1c, 0x28);
    for (auto* button : buttons_) {
        if (!button->property("destructive").toBool()) continue;
        QPalette p = button->palette();
        p.setColor(QPalette::Active, QPalette::ButtonText, red);
        // The disabled group is left alone, so a disabled destructive button keeps the style's
        // dimmed text.
        p.setColor(QPalette::Inactive, QPalette::ButtonText, red);
        button->setPalette(p);
    }
}

std::optional<size_t> DialogConfirmer::confirm(const ConfirmRequest& request) {
    // The dialog lives on the stack and exec blocks until it closes, so the answer is final when
    // it is read.
    ConfirmDialog dialog(request, QApplication::activeWindow());
    dialog.exec();
    return dialog.answer();
}

} // namespace quillmere
