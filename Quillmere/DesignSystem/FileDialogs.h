#pragma once

#include <optional>

#include <QFileDialog>
#include <QString>

class QWidget;

// The folder and save choosers of the pages, over Qt's own dialog where no desktop supplies one.
// Their name field has the keyboard from the start, so a screen reader hears the field first and
// typing goes into it at once; and a path typed there is the choice. Qt would rather take what
// its list selected on the way: typing "~/Loose" fast selects the home folder while "~" stands
// alone, and the list keeps it when its field lost the keyboard for a moment.
//
// Neither gives the window its focus back: the caller acts on the choice first (a screen that
// replaces another hands its focus on while the window is still away), then calls
// FocusHandOff::afterDialog.
namespace quillmere::FileDialogs {

struct FolderRequest {
    QString title;
    QString startIn;
    QString acceptLabel;
    bool nativeAllowed = true; // false: Qt's own dialog everywhere (a desktop's may drop the label)
};

// The folder chosen, none when the chooser was cancelled.
std::optional<QString> chooseFolder(QWidget* parent, const FolderRequest& request);

// The file named to save to, none when cancelled; `suggested` is a full path whose name is offered.
std::optional<QString> chooseSaveFile(QWidget* parent, const QString& title, const QString& suggested, const QString& filter,
                                      QFileDialog::Options options = {});

} // namespace quillmere::FileDialogs
