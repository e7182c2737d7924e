#pragma once

#include <string>

#include "DesignSystem/Surface.h"

namespace quillmere {

// A centred symbol, title and message on a glass panel, for a page with nothing to show yet.
class EmptyState : public GlassPanel {
    Q_OBJECT
public:
    EmptyState(const QString& title, std::string symbol, const QString& message, QWidget* parent = nullptr);
};

} // namespace quillmere
