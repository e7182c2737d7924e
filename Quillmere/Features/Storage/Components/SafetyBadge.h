#pragma once

#include <QWidget>

#include "Storage/CleanupCatalog.h"

namespace quillmere {

// How safe removing a cleanup category's items is, as a small capsule in the level's colour:
// "Safe to remove" (green tick), "Review first" (orange triangle), "Use its own tool" (red hand).
class SafetyBadge : public QWidget {
    Q_OBJECT
public:
    explicit SafetyBadge(Safety safety, QWidget* parent = nullptr);

    Safety safety() const { return safety_; }
    void setSafety(Safety safety);
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Safety safety_;
};

} // namespace quillmere
