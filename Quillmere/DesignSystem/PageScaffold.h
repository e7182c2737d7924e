#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "DesignSystem/CardGridMath.h"
#include "DesignSystem/Tone.h"

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace quillmere {

class Card;
class CardGridLayout;
class Label;
class PageRegistry;

// What the page frame shows in its header: the page's title, symbol and tile colour.
struct PageHeader {
    QString title;
    std::string symbol;
    Hue tile = Hue::blue;
};

struct PageOptions {
    std::optional<QString> subtitle;
    double gridMinimum = 400; // the card grid's minimum column
    bool fitsWindow = false;  // content fills the window: no grid, no scrolling
};

// The frame of every main-window page: a fixed header (icon chip, title, accessory), an optional
// one-line subtitle, and a scrolling card grid or content that fills the window. While shown it
// registers the page's sampling keys; minimising leaves them registered (the window's own
// visibility tells the engine), so every registration is balanced by one unregistration.
//
// A page derives from it, builds its cards once, and implements refresh(): read the model, hand
// the presenter's view to its widgets. It connects the model's signals with refreshOn(); the
// scaffold then refreshes only while the page is on screen, and a hidden page (the window closed
// to the tray) does nothing on a tick but note that it is stale, then refreshes once when it
// shows. A new page refreshes at its first show, so the constructor need not.
//
//   class MemoryPage final : public PageScaffold {
//   public:
//       explicit MemoryPage(AppModel& model, QWidget* parent = nullptr)
//           : PageScaffold(&model, samplingKeys(Page::memory), pageHeader(Page::memory), {}, parent),
//             model_(model) {
//           addCard(usage_ = new Card(...));
//           refreshOn(&model_, &AppModel::snapshotApplied);
//       }
//   protected:
//       void refresh() override {
//           setHasFirstSample(model_.hasFirstSample());
//           auto view = MemoryPresenter::present(model_.snapshot());
//           if (view == shown_) return;          // nothing repaints when nothing changed
//           ...
//       }
//   };
//
// Lists of cards or rows keyed by an id go through KeyedWidgets (updated in place, rebuilt when
// the ids change); tables through ListTable over a KeyedRowsModel. Dialogs: ConfirmDialog.
class PageScaffold : public QWidget {
    Q_OBJECT
public:
    PageScaffold(PageRegistry* registry, std::vector<std::string> keys, PageHeader header, PageOptions options = {},
                 QWidget* parent = nullptr);
    ~PageScaffold() override;

    void setAccessory(QWidget* accessory);
    void setSubtitle(const std::optional<QString>& subtitle);
    // Scrolling pages: cards go into the grid.
    void addCard(Card* card);
    void addCard(QWidget* widget, CardSpan span);
    // Pages that fit the window: the one content widget, given all the room below the header.
    void setContent(QWidget* content);
    // Until the first sample, scrolling pages say so above their cards; pages that fit the window
    // say so instead of their content.
    void setHasFirstSample(bool has);

    // What a model signal connects to: refreshes now when shown, else at the next show.
    void requestRefresh();
    template <typename Sender, typename Signal>
    void refreshOn(const Sender* sender, Signal signal) {
        connect(sender, signal, this, &PageScaffold::requestRefresh);
    }
    // A refresh is owed: the page was hidden when asked, or has not been shown yet.
    bool isStale() const { return stale_; }

    bool isRegistered() const { return registered_; }
    bool fitsWindow() const { return options_.fitsWindow; }
    CardGridLayout* grid() const { return grid_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* measuringLine() const { return measuring_; }
    Label* subtitleLabel() const { return subtitle_; }
    // The page's title: a line the focus can be handed to, heard as the page's heading.
    Label* titleLine() const { return title_; }

protected:
    // Reads the model and updates the page's widgets; called only while the page is shown.
    virtual void refresh() {}

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void registerKeys();
    void unregisterKeys();

    PageRegistry* registry_;
    std::vector<std::string> keys_;
    PageOptions options_;
    bool registered_ = false;
    QHBoxLayout* header_ = nullptr;
    QWidget* accessory_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    Label* title_ = nullptr;
    Label* subtitle_ = nullptr;
    QWidget* measuring_ = nullptr;
    CardGridLayout* grid_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    bool waiting_ = false;
    bool stale_ = true; // until the first show
};

} // namespace quillmere
