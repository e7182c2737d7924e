#pragma once

#include "App/Page.h"

class QWidget;

namespace quillmere {

class AppModel;

// Builds the page view the main window shows for a page, from its initial state. Pages whose own
// content is not built yet get their frame with the page's empty state.
namespace PageFactory {
QWidget* create(Page page, AppModel& model, QWidget* parent = nullptr);
}

} // namespace quillmere
