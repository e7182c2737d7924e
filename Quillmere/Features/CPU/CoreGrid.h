#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QStaticText>
#include <QWidget>

#include "Features/CPU/CPUPresenter.h"

namespace quillmere {

// Every core's load in one painted grid: its label and percent, a 5 px bar and an 18 px line of
// its recent loads, in columns of at least 130 px, 12 px apart. No widget per core, and a paint
// draws only the cells in the exposed area, so a machine with many cores costs little while the
// grid is scrolled away.
class CoreGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinimumColumn = 130;
    static constexpr double kGap = 12;

    explicit CoreGrid(QWidget* parent = nullptr);

    // `histories` is the model's list per core, indexed by core id; it must outlive this widget.
    void setCores(std::vector<CPUPresenter::Core> cores, const std::vector<std::vector<double>>* histories);
    const std::vector<CPUPresenter::Core>& cores() const { return cores_; }

    static int columns(double width);
    QRectF cellRect(size_t index) const;
    double cellHeight() const;
    // How many cells the last paint drew.
    size_t paintedCells() const { return painted_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Laid out once: labels and percents repeat from tick to tick, and laying text out is most of
    // a cell's cost.
    const QStaticText& staticText(std::unordered_map<std::string, QStaticText>& cache, const std::string& text,
                                  const QFont& font) const;

    std::vector<CPUPresenter::Core> cores_;
    const std::vector<std::vector<double>>* histories_ = nullptr;
    QFont label_;
    QFont figure_;
    size_t painted_ = 0;
    mutable std::unordered_map<std::string, QStaticText> labelTexts_;
    mutable std::unordered_map<std::string, QStaticText> figureTexts_;
};

} // namespace quillmere
