#pragma once

#include <QWidget>

#include "Features/Storage/Components/ScanControlsPresenter.h"

namespace quillmere {

class Button;
class Label;
class Spinner;
class StorageModel;

// The storage page header's analysis controls. Idle: "Analyzed …" with "Rescan", or the
// prominent "Analyze Storage" before the first analysis. Running: a spinner, the files and bytes
// seen so far (counts in the locale's grouping) and "Stop". Over a StorageModel it follows the
// model's scanning, progress and last analysis and calls analyze() and cancelAnalysis(); without
// one it shows the views it is given and emits what the user chose.
//
//   page->setAccessory(new ScanControls(model.storage(), page));
class ScanControls : public QWidget {
    Q_OBJECT
public:
    explicit ScanControls(QWidget* parent = nullptr);
    explicit ScanControls(StorageModel& store, QWidget* parent = nullptr);

    void setView(const ScanControlsPresenter::View& view);
    const ScanControlsPresenter::View& view() const { return view_; }
    Button* button() const { return button_; }
    // The locale's digit grouping ("12,345"), as the presenter wants it.
    static std::string grouped(int64_t count);

signals:
    void analyzeChosen();
    void stopChosen();

private:
    void follow(StorageModel& store);

    ScanControlsPresenter::View view_;
    Spinner* spinner_ = nullptr;
    Label* progress_ = nullptr;
    Label* analyzed_ = nullptr;
    Button* button_ = nullptr;
    bool shown_ = false; // a view has been applied
};

} // namespace quillmere
