/*
 * Builds an alert on the stack, runs it in its own event loop and turns the way it closed into a
 * button index. A click stores its index and accepts; any other ending rejects and gives the last
 * button's index. The call returns only once the dialog has closed.
 */
#include "App/AlertDialog.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quillmere {

namespace {

QLabel* plainLabel(const std::string& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // release notes and file names come from outside
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

int runAlert(const AlertText& text, QWidget* parent, bool floating) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Quillmere"));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (floating) dialog.setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* icon = new QLabel(&dialog);
    const auto kind = text.style == AlertText::Style::warning ? QStyle::SP_MessageBoxWarning
                                                              : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(dialog.style()->standardIcon(kind, nullptr, &dialog).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto* message = plainLabel(text.message, "message", &dialog);
    QFont bold = message->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    message->setFont(bold);
    auto* informative = plainLabel(text.informative, "informative", &dialog);
    informative->setMinimumWidth(400);
    // Hidden when empty, so the layout keeps no room for it.
    informative->setVisible(!text.informative.empty());

    // Three buttons give 2; one gives 0, and so does an empty list, where 0 names no button.
    const int escapeIndex = text.buttons.empty() ? 0 : static_cast<int>(text.buttons.size()) - 1;
    int chosen = escapeIndex;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Right to left: the first button, the default, sits at the right edge.
    for (int i = static_cast<int>(text.buttons.size()) - 1; i >= 0; --i) {
        auto* button = new QPushButton(QString::fromStdString(text.buttons[i]), &dialog);
        button->setObjectName(QStringLiteral("button%1").arg(i));
        button->setDefault(i == 0);
        // Push buttons in a QDialog are auto-default, so a focused one would take Enter. With that
        // off for the others, Enter goes to the first.
        button->setAutoDefault(i == 0);
        // The references to dialog and chosen hold because exec() ends before either leaves scope;
        // i is copied, as it changes with each round.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &chosen, i] {
            chosen = i;
            dialog.accept();
        });
        buttons->addWidget(button);
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(10);
    texts->addWidget(message);
    texts->addWidget(informative);
    texts->addSpacing(8);
    texts->addLayout(buttons);
    auto* layout = new QHBoxLayout(&dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    // Ties the window to its layout's size hint, so it can't be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Raising and activating need a visible window, so it is shown before exec() blocks.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // Escape or the window's close button rejects: the last button's answer.
    if (dialog.exec() != QDialog::Accepted) return escapeIndex;
    return chosen;
}

} // namespace quillmere
