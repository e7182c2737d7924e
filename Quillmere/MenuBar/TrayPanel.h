#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QObject>
#include <QPointer>

#include "MenuBar/PanelContrast.h"

class QFileSystemWatcher;
class QTimer;
class QWidget;

namespace quillmere {

struct Env;

// The panel under the tray items, as far as the figures' colour needs it: the desktop and, on
// KDE Plasma, its colour scheme (kdeglobals, followed as it changes), and for each XEmbed item the
// pixels behind it, read from the screen when the tray shows the item's window and again on a
// change of scheme. Signals when the colour may have changed. Main thread only.
class TrayPanel final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSampleDelay = 100;        // ms after the tray showed an item
    static constexpr int kLateSampleDelay = 1000;   // and again, for panels that paint late
    static constexpr int kSchemeSampleDelay = 500; // ms for the panel to repaint in a new scheme

    struct Setup {
        std::string currentDesktop;
        std::vector<std::string> kdeglobals; // paths, most important first
    };
    static Setup fromEnvironment(const Env& env);

    explicit TrayPanel(QObject* parent = nullptr);
    explicit TrayPanel(Setup setup, QObject* parent = nullptr);

    // The figures' colour for an item; `embedding` is its XEmbed window when it has one.
    QColor figureColor(const QWidget* embedding) const;
    // What is known of the panel behind this item.
    PanelContrast::Panel panel(const QWidget* embedding) const;
    // An XEmbed item's window: what lies behind it is read once the tray shows it.
    void follow(QWidget* embedding);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Followed {
        QPointer<QWidget> embedding;
        std::optional<double> behind;
    };

    void readKdeglobals();
    void sample();
    void sampleAfterShowing();

    Setup setup_;
    std::optional<double> kdeWindow_;
    std::vector<Followed> followed_;
    QFileSystemWatcher* files_ = nullptr;
    QTimer* sampleTimer_ = nullptr;
    QTimer* lateSampleTimer_ = nullptr;
};

} // namespace quillmere
