#pragma once

#include <functional>
#include <optional>

#include <QObject>

#include "App/Page.h"

class QWidget;

namespace quillmere {

class AppModel;
class MainWindow;

// Owns the main window: made on first demand around the content the program sets (the sidebar
// and pages), shown and raised on every request, never destroyed, so a page keeps its state
// across a close. Tells the model whether the window can be seen, and keeps its geometry under
// "QuillmereMainWindow". Main thread only.
class WindowManager final : public QObject {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*(QWidget* parent)>;

    explicit WindowManager(AppModel& model, QObject* parent = nullptr);
    ~WindowManager() override;

    // What fills the window; without one, a frame naming the selected page. Takes effect when the
    // window is made.
    void setContentFactory(ContentFactory factory) { factory_ = std::move(factory); }

    // Makes the window if there is none, selects `page` when given, shows, raises and activates it.
    void showMainWindow(std::optional<Page> page = std::nullopt);

    // Absent until first shown.
    MainWindow* window() const { return window_; }
    void saveGeometry();

signals:
    // Once, before the window is first shown: the place to build its menus.
    void windowCreated(MainWindow* window);

private:
    void create();
    void report(bool visible);

    AppModel& model_;
    ContentFactory factory_;
    MainWindow* window_ = nullptr; // owned here: a top-level window has no parent
    std::optional<bool> reported_;
};

} // namespace quillmere
