#pragma once

#include <string>

#include <QProcess>

namespace quillmere::test {

// desktop-file-validate's verdict on a desktop entry: empty when it accepts the file.
inline std::string validateDesktopFile(const std::string& path) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(path)});
    if (!tool.waitForFinished(10000)) return "desktop-file-validate did not run";
    const std::string output = tool.readAll().toStdString();
    return tool.exitCode() == 0 && output.find("error") == std::string::npos ? std::string() : output;
}

} // namespace quillmere::test
