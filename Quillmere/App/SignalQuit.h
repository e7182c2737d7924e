#pragma once

#include <QObject>

class QSocketNotifier;

namespace quillmere {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly QCoreApplication::quit(), so work
// hooked to aboutToQuit (the history flush) also runs at logout.
class SignalQuit : public QObject {
    Q_OBJECT
public:
    explicit SignalQuit(QObject* parent = nullptr);
    ~SignalQuit() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace quillmere
