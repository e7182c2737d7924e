#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

class QVBoxLayout;

namespace quillmere {

class GlassPanel;
class Label;

// A titled set of settings rows on one glass panel, with an optional footer sentence under it.
// Half a column of the page's grid; beside another group the panel grows to the row's height,
// its rows kept at the top.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    SettingsGroup(std::optional<std::string> title, std::optional<std::string> footer, QWidget* parent = nullptr);

    // Rows go top-down, 2 px apart, without dividers.
    void addRow(QWidget* row);
    void setFooter(const std::optional<std::string>& footer);

    Label* titleLabel() const { return title_; }
    Label* footerLabel() const { return footer_; }
    std::optional<QString> footer() const;
    const std::vector<QWidget*>& rows() const { return rows_; }

private:
    Label* title_ = nullptr;
    GlassPanel* panel_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    Label* footer_ = nullptr;
    std::vector<QWidget*> rows_;
};

} // namespace quillmere
