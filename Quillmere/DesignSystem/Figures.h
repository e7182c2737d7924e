#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "DesignSystem/Tone.h"

class QGridLayout;

namespace quillmere {

class Label;

// A large figure with an optional unit on its baseline and a caption below.
class BigFigure : public QWidget {
    Q_OBJECT
public:
    explicit BigFigure(Hue hue = Hue::brand, QWidget* parent = nullptr);
    BigFigure(const QString& value, std::optional<QString> unit, std::optional<QString> caption, Hue hue,
              QWidget* parent = nullptr);

    void setFigure(const QString& value, std::optional<QString> unit = std::nullopt,
                   std::optional<QString> caption = std::nullopt);
    // No hue: the primary text colour.
    void setHue(std::optional<Hue> hue);
    const QString& value() const { return value_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString value_;
    std::optional<QString> unit_;
    std::optional<QString> caption_;
    std::optional<Hue> hue_;
};

// A filled circle in a hue of the scheme, `diameter` px across.
class ColorDot : public QWidget {
    Q_OBJECT
public:
    ColorDot(Hue hue, int diameter, QWidget* parent = nullptr);
    void setHue(Hue hue);
    Hue hue() const { return hue_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Hue hue_;
};

// A labelled value with an optional colour dot; "Unavailable" is shown muted.
class StatItem : public QWidget {
    Q_OBJECT
public:
    StatItem(const QString& label, const QString& value, std::optional<Hue> color = std::nullopt,
             std::optional<QString> help = std::nullopt, QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setLabel(const QString& label);
    Label* valueLabel() const { return value_; }

private:
    Label* label_ = nullptr;
    Label* value_ = nullptr;
    ColorDot* dot_ = nullptr;
};

// Stat items in rows of `columns`; the last row may be shorter. Values update in place.
class StatGrid : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString label;
        QString value;
        std::optional<Hue> color;
        bool operator==(const Item&) const = default;
    };

    // Fewer than one column lays out as one.
    explicit StatGrid(int columns, QWidget* parent = nullptr);
    StatGrid(std::vector<Item> items, int columns, QWidget* parent = nullptr);

    void setItems(const std::vector<Item>& items);
    int columns() const { return columns_; }
    // Position of item `index` in the grid: (row, column).
    std::pair<int, int> cell(int index) const;
    StatItem* item(int index) const;

private:
    QGridLayout* grid_ = nullptr;
    std::vector<Item> items_;
    std::vector<StatItem*> widgets_;
    int columns_;
};

// "Key ........ value", the value trailing and muted when it is "Unavailable".
class KeyValueRow : public QWidget {
    Q_OBJECT
public:
    KeyValueRow(const QString& key, const QString& value, QWidget* parent = nullptr);

    void setValue(const QString& value);
    Label* valueLabel() const { return value_; }

private:
    Label* key_ = nullptr;
    Label* value_ = nullptr;
};

} // namespace quillmere
