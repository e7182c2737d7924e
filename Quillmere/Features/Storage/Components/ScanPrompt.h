#pragma once

#include <string>

#include <QWidget>

class QStackedWidget;

namespace quillmere {

class Button;
class Label;

// The centred placeholder of a tab with nothing to list yet: a large symbol, a title, a message
// (wrapped within 440 px) and one prominent button, or a spinner in the button's place while the
// work it starts runs, so it cannot be pressed twice.
//
//   auto* prompt = new ScanPrompt("doc.badge.ellipsis", title, message, QStringLiteral("Analyze Storage"), this);
//   connect(prompt, &ScanPrompt::actionChosen, store, &StorageModel::analyze);
//   ... on the model's change: prompt->setBusy(store.scanning());
//
// Texts are plain text. It takes the full width and at least 220 px of height.
class ScanPrompt : public QWidget {
    Q_OBJECT
public:
    ScanPrompt(std::string symbol, const QString& title, const QString& message, const QString& button,
               QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setTexts(const QString& title, const QString& message);
    Button* button() const { return button_; }

signals:
    void actionChosen();

private:
    Label* title_ = nullptr;
    Label* message_ = nullptr;
    QStackedWidget* action_ = nullptr;
    Button* button_ = nullptr;
    bool busy_ = false;
};

} // namespace quillmere
