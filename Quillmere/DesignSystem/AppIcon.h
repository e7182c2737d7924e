#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QIcon>
#include <QWidget>

#include "DesignSystem/Tone.h"

namespace quillmere {

class Label;
class UsageBar;

// An application's icon by application key. The application installs the icon cache as the
// source; without one, or when it has no icon, a lettered tile stands in.
class AppIcon : public QWidget {
    Q_OBJECT
public:
    using Source = std::function<QIcon(const std::string& key)>;
    static void setSource(Source source);

    AppIcon(std::string key, int size, QWidget* parent = nullptr);
    void setKey(std::string key);
    // The stand-in: a rounded tile in a colour chosen by the key, with the name's first letter.
    static void paintPlaceholder(QPainter& painter, const QRectF& rect, const std::string& key);
    // The icon as the widget paints it, for a table cell (Qt::DecorationRole) or a menu.
    static QPixmap pixmap(const std::string& key, int size, qreal devicePixelRatio);

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QPixmap render(const std::string& key, int size, qreal devicePixelRatio);

    std::string key_;
    int size_;
};

// An application with its figure and a bar of its share. The caller formats everything.
class AppShareRow : public QWidget {
    Q_OBJECT
public:
    struct Data {
        std::string key;
        QString name;
        QString value;
        double fraction = 0;
        Hue hue = Hue::blue;
        std::optional<QString> detail;
        bool operator==(const Data&) const = default;
    };

    AppShareRow(const Data& data, int iconSize = 22, QWidget* parent = nullptr);
    void setData(const Data& data);

private:
    Data data_;
    AppIcon* icon_ = nullptr;
    Label* name_ = nullptr;
    Label* detail_ = nullptr;
    Label* value_ = nullptr;
    UsageBar* bar_ = nullptr;
};

} // namespace quillmere
