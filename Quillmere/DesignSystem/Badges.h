#pragma once

#include <QWidget>

#include "DesignSystem/StatusStyle.h"

namespace quillmere {

class Label;

// A status word with its symbol on a capsule of the status colour.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    StatusBadge(const QString& label, HealthCategory::Status status, QWidget* parent = nullptr);

    void setStatus(const QString& label, HealthCategory::Status status);
    const QString& label() const { return label_; }
    HealthCategory::Status status() const { return status_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    HealthCategory::Status status_;
};

// The memory pressure as a status badge: "Elevated · 72%".
class PressureBadge : public StatusBadge {
    Q_OBJECT
public:
    PressureBadge(MemoryPressure pressure, int percent, QWidget* parent = nullptr);
    void setPressure(MemoryPressure pressure, int percent);
};

// A muted note with an info symbol, for data the system does not give.
class UnavailableNote : public QWidget {
    Q_OBJECT
public:
    explicit UnavailableNote(const QString& reason, QWidget* parent = nullptr);
    void setReason(const QString& reason);
    QString reason() const;

private:
    Label* text_ = nullptr;
};

} // namespace quillmere
