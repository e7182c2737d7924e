#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "DesignSystem/Confirmer.h"
#include "Platform/Linux/CrashWriter.h"
#include "Platform/Linux/FsRoot.h"

class QObject;
class QWidget;

// Bug reports by e-mail, with no traffic of Quillmere's own: at launch it offers the newest crash
// report since the last one handled; from the menu it composes a report without a crash. The
// report goes to the user's mail program as a mailto link, or to the clipboard.
namespace quillmere::BugReporter {

struct Crash {
    std::string path;
    double date = 0; // the report's modification time, seconds since 1970
    std::string summary;

    bool operator==(const Crash&) const = default;
};

// Whose home folder and login name a summary hides.
struct Identity {
    std::string home;
    std::string userName;

    static Identity current();
};

// "lastHandledCrashTimestamp": seconds since 1970, 0 when never stored. AppSettings holds it.
struct HandledCrashStore {
    std::function<double()> read;
    std::function<void(double)> write;
};

// Whether a mail program takes mailto links; asked off the main thread.
using MailHandlerCheck = std::function<bool()>;

// The newest "Quillmere-*.ips" report in the folder modified strictly after `after` and not after
// `notAfter`; on equal times the one listed first. Only regular files count: a FIFO or a link of
// that name is no report.
std::optional<Crash> latestCrash(double after, const std::string& folder = CrashWriter::reportsFolder(),
                                 const Identity& who = Identity::current(),
                                 double notAfter = std::numeric_limits<double>::infinity());

// The exception, termination, notes and the first 12 frames of the faulting thread, with the
// home folder shown as "~" and the login name as "USER".
std::string summary(const std::string& path, const Identity& who = Identity::current());

// The home folder is replaced only where it starts a path, never inside a longer name; an
// empty login name or a home of "/" hides nothing.
std::string redact(std::string_view text, const Identity& who);

// Three lines: "Quillmere: …", "Linux: <distribution>, kernel <release>", "Computer: <model> ·
// <processor> · <N> GB".
std::string systemInfo(const FsRoot& root = {});

// The mail's parts. The body is cut to 1,800 user-perceived characters.
std::string mailSubject(bool withCrash);
std::string mailBody(const std::string& systemInfo, const std::optional<Crash>& crash);
// Every byte but the ASCII letters and digits as %XX, so no mail program reads a character of
// the text as part of the link.
std::string percentEncode(std::string_view text);
std::string mailtoLink(std::string_view subject, std::string_view body);
std::string clipboardText(std::string_view subject, std::string_view body);

// Steps before the launch offer's dialog: the first launch only stores the current time; a
// crash newer than the stored time is stored as handled at once and returned. No time later than
// `now` is ever stored: a report dated in the future is not offered, and a stored time in the
// future counts as a first launch, so no date can hide every later crash.
std::optional<Crash> crashToOffer(const HandledCrashStore& store, double now,
                                  const std::string& folder = CrashWriter::reportsFolder(),
                                  const Identity& who = Identity::current());

AlertText crashOfferAlert();
AlertText noMailProgramAlert();

// The launch offer: when a crash is to be offered, an alert with "Email Report…", "Show Crash Log"
// and "Don't Send".
void offerCrashReportIfNeeded(const HandledCrashStore& store, QWidget* parent = nullptr,
                              const std::string& folder = CrashWriter::reportsFolder());
// Runs the offer two seconds from now, after the launch has settled. Dropped with `context`.
void scheduleCrashOffer(HandledCrashStore store, QObject* context);

// Hands a report (with the crash's summary, when given) to the mail program; without one,
// copies it to the clipboard and says so.
void compose(const std::optional<Crash>& crash, QWidget* parent = nullptr, MailHandlerCheck hasMailHandler = {});

} // namespace quillmere::BugReporter
