/*
 * Builds bug reports as plain text and passes them to the user's mail program, or to the clipboard
 * when that fails. At launch, scheduleCrashOffer leads through crashToOffer and latestCrash to a
 * dialog, whose first button calls compose with the crash; a report without a crash enters at
 * compose directly. Crash files are parsed leniently into a short summary, and redact runs over it
 * before it goes into a mail body. compose builds the text first, has a worker look for a mail
 * handler, and then finishes in handOver. The time kept through HandledCrashStore decides which
 * crash files still count as new.
 */
#include "App/BugReporter.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "App/AppInfo.h"
#include "App/FileManager.h"
#include "DesignSystem/ConfirmDialog.h"
#include "Platform/Command.h"
#include "Platform/HostInfo.h"
#include "Platform/Sysctl.h"
#include "Platform/Linux/CPUInfo.h"
#include "Platform/Linux/DMI.h"
#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/OSRelease.h"
#include "Utilities/TextNumbers.h"
#include "Utilities/Time.h"

namespace quillmere::BugReporter {

namespace {

using nlohmann::json;

constexpr size_t kMaxFrames = 12;
// Counted in graphemes before percent-encoding, so the finished link is longer: a newline grows to
// three characters ("%0A") and a two-byte letter to six.
constexpr int kMaxBodyCharacters = 1800;
// Our own reports are a few kilobytes; anything far larger is not one of them.
constexpr size_t kMaxReportBytes = 1 << 20;

// A path without a slash comes back whole; "/var/x/Quillmere-1.ips" gives "Quillmere-1.ips".
std::string fileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The last dot decides the extension: "Quillmere-1.2.ips" is accepted, "Quillmere-1.ips.tmp" is
// not. The comparison is case-sensitive.
bool isReportName(std::string_view name) {
    const auto dot = name.rfind('.');
    return name.starts_with("Quillmere-") && dot != std::string_view::npos && name.substr(dot + 1) == "ips";
}

// Bytes that can continue a file or user name: a match next to one is part of a longer name.
bool isNameByte(char c) {
    // char may be signed, which would make the bytes of a UTF-8 letter negative and fail the 0x80
    // test; through the cast, the bytes of "é" count as part of a name.
    const auto b = static_cast<unsigned char>(c);
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || c == '.' || c == '_' ||
           c == '-' || b >= 0x80;
}

// Strings come out without their quotes; other values appear as JSON text, so the number 6 gives
// "6".
std::string text(const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// An empty array passes too, so callers still have to check an index against its size.
bool isArrayOfObjects(const json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_object(); });
}

std::vector<std::string> noteLines(const json& asi) {
    std::vector<std::string> lines;
    if (!asi.is_object()) return lines;
    // A full pass over the members comes before any line is made, so a bad member found late can't
    // leave half the notes behind.
    for (const auto& [key, strings] : asi.items()) {
        if (!strings.is_array() ||
            !std::all_of(strings.begin(), strings.end(), [](const json& v) { return v.is_string(); }))
            return {}; // every member must be a list of strings, or none counts
    }
    // At most two strings are taken from each member: {"a": ["x", "y", "z"]} gives "Note: x" and
    // "Note: y".
    for (const auto& [key, strings] : asi.items())
        for (size_t i = 0; i < strings.size() && i < 2; ++i) lines.push_back("Note: " + strings[i].get<std::string>());
    return lines;
}

// Follows indices through the report: faultingThread picks an entry of threads, and each frame's
// imageIndex picks an entry of usedImages. If the thread can't be resolved the result is empty,
// and the summary simply goes without this section.
std::vector<std::string> frameLines(const json& report) {
    const auto faulting = report.find("faultingThread");
    const auto threads = report.find("threads");
    const auto images = report.find("usedImages");
    // Types are tested before they are read, because get() on a value of the wrong type throws and
    // nothing here catches it.
    if (faulting == report.end() || !faulting->is_number_integer() || threads == report.end() ||
        !isArrayOfObjects(*threads) || images == report.end() || !isArrayOfObjects(*images))
        return {};
    const auto index = faulting->get<int64_t>();
    // Compared as signed numbers, so -1 is rejected here instead of turning into a huge size_t
    // index.
    if (index < 0 || index >= static_cast<int64_t>(threads->size())) return {};
    const json& thread = (*threads)[static_cast<size_t>(index)];
    const auto frames = thread.find("frames");
    if (frames == thread.end() || !isArrayOfObjects(*frames)) return {};

    std::vector<std::string> lines{"Faulting thread:"};
    for (size_t i = 0; i < frames->size() && i < kMaxFrames; ++i) {
        const json& frame = (*frames)[i];
        // A frame whose image can't be resolved is still listed, with "?", so the numbering of the
        // stack has no gaps.
        std::string image = "?";
        if (auto at = frame.find("imageIndex"); at != frame.end() && at->is_number_integer()) {
            const auto k = at->get<int64_t>();
            if (k >= 0 && k < static_cast<int64_t>(images->size())) {
                const json& entry = (*images)[static_cast<size_t>(k)];
                if (auto name = entry.find("name"); name != entry.end() && name->is_string()) image = *name;
            }
        }
        std::string symbol;
        if (auto s = frame.find("symbol"); s != frame.end() && s->is_string()) symbol = *s;
        // Gives lines such as "  0 libc.so.6 abort"; a frame without a symbol ends after the image
        // name.
        lines.push_back("  " + std::to_string(i) + " " + image + " " + symbol);
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// Cuts on grapheme boundaries, so a letter and its combining accent count as one and are never
// separated. Text with fewer than count graphemes is returned unchanged. count must be at least 1,
// as the counter is compared only after its first step.
std::string firstCharacters(const std::string& text, int count) {
    const QString whole = QString::fromStdString(text);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    int seen = 0;
    while (graphemes.toNextBoundary() != -1) {
        // The boundary is a position in UTF-16 units, which is also what left() counts, so the cut
        // is made on the QString and not on the UTF-8 bytes.
        if (++seen == count) return whole.left(graphemes.position()).toStdString();
    }
    return text;
}

// xdg-open "succeeds" with no mail program at all, so ask what takes mailto links.
bool systemHasMailHandler() {
    for (const auto& folder : Env::current().searchPath) {
        const std::string tool = folder + "/xdg-mime";
        // The first folder with an executable xdg-mime settles the answer; later folders are not
        // asked, even if that run fails.
        if (::access(tool.c_str(), X_OK) != 0) continue;
        auto answer = Command::run(tool, {"query", "default", "x-scheme-handler/mailto"}, 5);
        // A run without an answer and an answer of nothing but whitespace both mean no handler.
        return answer && !Text::trim(*answer).empty();
    }
    return false;
}

// The three conditions run in order, and a failure in any of them falls through to the clipboard.
// The text is copied before the alert, which tells the user that it is already there.
void handOver(const std::string& subject, const std::string& body, bool hasMailHandler, QWidget* parent) {
    // The link is already percent-encoded, so it is parsed as encoded text.
    const QUrl link = QUrl::fromEncoded(QByteArray::fromStdString(mailtoLink(subject, body)), QUrl::StrictMode);
    if (hasMailHandler && link.isValid() && QDesktopServices::openUrl(link)) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(clipboardText(subject, body)));
    runAlert(noMailProgramAlert(), parent);
}

} // namespace

Identity Identity::current() {
    Identity who{.home = Env::current().home};
    // Holds the strings that the passwd entry points into, so the name has to be copied out before
    // this goes away.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, leaving found null, so both are
    // tested. Without a name userName stays empty, and redact skips that step.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        who.userName = found->pw_name;
    return who;
}

std::optional<Crash> latestCrash(double after, const std::string& folder, const Identity& who, double notAfter) {
    std::optional<std::pair<std::string, double>> newest;
    for (const auto& name : DirList::names(folder)) {
        if (!isReportName(name)) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat looks at the link itself, not its target, so a symbolic link fails the
        // regular-file test.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const double date = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
        // The lower bound is exclusive because the stored time is the date of the last offered
        // report itself; an inclusive one would find that report again.
        if (date > after && date <= notAfter && (!newest || date > newest->second)) newest.emplace(path, date);
    }
    if (!newest) return std::nullopt;
    // Only the winner is summarized, so the other reports are never opened.
    return Crash{.path = newest->first, .date = newest->second, .summary = summary(newest->first, who)};
}

std::string summary(const std::string& path, const Identity& who) {
    // Names the file without its folder, so this text, which skips redact, doesn't show the home
    // path.
    const std::string unreadable = "Crash report " + fileName(path) + " could not be read.";
    const auto content = FileRead::file(path, kMaxReportBytes, FileRead::Links::refuse);
    if (!content) return unreadable;
    // The JSON that is read starts after the first line, which is skipped; content without a
    // newline has no such part and counts as unreadable.
    const auto newline = content->find('\n');
    if (newline == std::string::npos) return unreadable;
    // With exceptions turned off, malformed JSON gives a discarded value, which the next line
    // checks.
    const json report = json::parse(content->substr(newline + 1), nullptr, false);
    if (report.is_discarded() || !report.is_object()) return unreadable;

    // Each section below is optional: a missing or oddly typed one is left out and the rest still
    // appear.
    std::vector<std::string> lines;
    if (auto exception = report.find("exception"); exception != report.end() && exception->is_object()) {
        auto type = exception->find("type");
        auto signal = exception->find("signal");
        // A type of "EXC_CRASH" with the signal "SIGABRT" gives "Exception: EXC_CRASH SIGABRT".
        lines.push_back("Exception: " + (type != exception->end() ? text(*type) : "?") + " " +
                        (signal != exception->end() ? text(*signal) : ""));
    }
    if (auto termination = report.find("termination"); termination != report.end() && termination->is_object()) {
        if (auto indicator = termination->find("indicator"); indicator != termination->end())
            lines.push_back("Termination: " + text(*indicator));
    }
    if (auto asi = report.find("asi"); asi != report.end())
        for (auto& line : noteLines(*asi)) lines.push_back(std::move(line));
    for (auto& line : frameLines(report)) lines.push_back(std::move(line));
    // Redacting the joined text covers every section at once, including notes and symbols that may
    // quote a path.
    return redact(join(lines), who);
}

// The home folder has to go first. It usually contains the login name, and with "/home/ann"
// already turned into "/home/USER" it would no longer be found.
std::string redact(std::string_view input, const Identity& who) {
    std::string out(input);
    std::string home = who.home;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // "/" would turn every slash into "~".
    if (!home.empty() && home != "/") {
        std::string replaced;
        size_t from = 0;
        for (size_t at = out.find(home); at != std::string::npos; at = out.find(home, at + 1)) {
            const size_t end = at + home.size();
            const bool startsPath = at == 0 || !isNameByte(out[at - 1]);
            const bool endsName = end == out.size() || !isNameByte(out[end]);
            // With the home "/home/ann", "/home/ann/x" becomes "~/x", while "/home/anna" and
            // "/mnt/home/ann" stay as they are. The last test skips a match that overlaps one
            // already replaced.
            if (!startsPath || !endsName || at < from) continue;
            replaced.append(out, from, at - from);
            replaced += '~';
            from = end;
        }
        // Adds what follows the last match, or the whole text when there was none.
        replaced.append(out, from, std::string::npos);
        out = std::move(replaced);
    }
    // An empty name would match everywhere.
    if (!who.userName.empty()) {
        // Steps over the four letters of "USER" just written, so a login name found within that
        // word can't match again and loop forever.
        for (size_t at = out.find(who.userName); at != std::string::npos; at = out.find(who.userName, at + 4))
            out.replace(at, who.userName.size(), "USER");
    }
    return out;
}

std::string systemInfo(const FsRoot& root) {
    const auto kernel = Sysctl::string("kernel.osrelease", root); // uname's release
    // Shifting by 30 divides by 1024³ and rounds down, so 16,500,000,000 bytes show as 15 GB.
    const auto memory = HostInfo::readPhysicalMemory(root);
    return "Quillmere: " + AppInfo::appVersion() + "\n" + //
           "Linux: " + OSRelease::prettyName(root).value_or("?") + ", kernel " + kernel.value_or("?") + "\n" +
           "Computer: " + DMI::field("product_name", root).value_or("?") + " \u00B7 " +
           CPUInfo::readBrand(root).value_or("?") + " \u00B7 " +
           (memory ? std::to_string(*memory >> 30) : std::string("?")) + " GB";
}

std::string mailSubject(bool withCrash) {
    return std::string(withCrash ? "Quillmere crash report" : "Quillmere bug report") + " \u2013 " +
           AppInfo::appVersion();
}

// The crash summary comes last, so when the body is too long the cut takes the deepest frames
// first and leaves the questions and system lines.
std::string mailBody(const std::string& info, const std::optional<Crash>& crash) {
    std::string body = "What happened?\n\n\nSteps to reproduce:\n\n\n---\n" + info;
    if (crash) body += "\n\nCrash report (" + fileName(crash->path) + "):\n" + crash->summary;
    return firstCharacters(body, kMaxBodyCharacters);
}

std::string percentEncode(std::string_view input) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(input.size() * 3);
    for (char c : input) {
        // Unsigned, so that the shift below gives an index from 0 to 15 also for bytes from 0x80
        // up.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            out += c;
        } else {
            out += '%';
            // High half first, then low: a newline (0x0A) becomes "%0A", and "é" (C3 A9) becomes
            // "%C3%A9".
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

std::string mailtoLink(std::string_view subject, std::string_view body) {
    return "mailto:" + std::string(AppInfo::supportAddress) + "?subject=" + percentEncode(subject) +
           "&body=" + percentEncode(body);
}

// Left unencoded, as it is meant to be pasted and read; the address and subject are written out
// because no link carries them here.
std::string clipboardText(std::string_view subject, std::string_view body) {
    return "To: " + std::string(AppInfo::supportAddress) + "\nSubject: " + std::string(subject) + "\n\n" +
           std::string(body);
}

std::optional<Crash> crashToOffer(const HandledCrashStore& store, double now, const std::string& folder,
                                  const Identity& who) {
    const double last = store.read();
    // Crashes from before the first launch are never offered. A stored time still to come was
    // never a real report's: kept, it would hide every crash until then.
    if (!(last > 0) || last > now) {
        // Storing the present time sets the starting point: with 1000 stored, a report from 990 is
        // never offered, and one from 1010 is at the next launch.
        store.write(now);
        return std::nullopt;
    }
    // A report dated in the future would be offered at every launch until that date.
    auto crash = latestCrash(last, folder, who, now);
    // Stored before asking, so whatever the answer, the report is not offered again.
    if (crash) store.write(crash->date);
    return crash;
}

// The order of the buttons matters: offerCrashReportIfNeeded acts on their index, 0 for the e-mail
// and 1 for the log.
AlertText crashOfferAlert() {
    return {.style = AlertText::Style::warning,
            .message = "Quillmere quit unexpectedly last time",
            .informative = "A crash report helps fix this. You can email a short report to the developer (app "
                           "version, Linux version and a crash summary). Nothing is sent until you press Send in "
                           "your email app.",
            .buttons = {"Email Report\u2026", "Show Crash Log", "Don't Send"}};
}

AlertText noMailProgramAlert() {
    return {.style = AlertText::Style::warning,
            .message = "No email app found",
            .informative = "The report was copied to your clipboard. Paste it into an email to " +
                           std::string(AppInfo::supportAddress) + ".",
            .buttons = {"OK"}};
}

void offerCrashReportIfNeeded(const HandledCrashStore& store, QWidget* parent, const std::string& folder) {
    const auto crash = crashToOffer(store, Clock::now(), folder);
    if (!crash) return;
    switch (runAlert(crashOfferAlert(), parent, /*floating=*/true)) {
    case 0: compose(crash, parent); break;
    case 1: FileManager::reveal(QString::fromStdString(crash->path)); break;
    // Declining needs no work, as crashToOffer has already stored this crash as handled.
    default: break;
    }
}

void scheduleCrashOffer(HandledCrashStore store, QObject* context) {
    // The timer's function owns the store, since the caller's copy is gone by the time it fires.
    // Whatever the store's functions refer to must live as long as context.
    QTimer::singleShot(2000, context, [store = std::move(store)] { offerCrashReportIfNeeded(store); });
}

void compose(const std::optional<Crash>& crash, QWidget* parent, MailHandlerCheck hasMailHandler) {
    const std::string subject = mailSubject(crash.has_value());
    const std::string body = mailBody(systemInfo(), crash);
    // xdg-mime is a shell script: asked on a worker, answered back on the main thread.
    auto* watcher = new QFutureWatcher<bool>(parent ? static_cast<QObject*>(parent) : qApp);
    // Connected before setFuture, so a check that ends at once is not missed. The watcher belongs
    // to the parent: if that window goes first, the watcher goes with it and nothing is handed
    // over.
    QObject::connect(watcher, &QFutureWatcher<bool>::finished, watcher,
                     [watcher, subject, body, owner = QPointer<QWidget>(parent)] {
                         // Deletion is only queued here, so the result can still be read on the
                         // next line.
                         watcher->deleteLater();
                         handOver(subject, body, watcher->result(), owner);
                     });
    // A check passed by the caller replaces the search for xdg-mime; either one runs on the worker
    // and must not touch widgets.
    MailHandlerCheck check = hasMailHandler ? std::move(hasMailHandler) : MailHandlerCheck(systemHasMailHandler);
    watcher->setFuture(QtConcurrent::run(std::move(check)));
}

} // namespace quillmere::BugReporter
