#pragma once

#include <string>
#include <string_view>

#include "Platform/Linux/Env.h"

// Our own crash reports: Linux writes none an ordinary program can read back. A crash
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT) leaves "Quillmere-<unix seconds>-<pid>.ips" in the
// reports folder, then the signal is raised again with its default action, so the system's
// core handling still sees the crash.
//
// The file's first line is a small JSON header; the rest is one JSON object with "exception"
// ("type" = the si_code name, "signal"), "termination" ("indicator" = "<description>: <number>"),
// "faultingThread" 0, "threads" (the crashing thread's frames, from the faulting one down, each
// with "imageIndex" and "symbol") and "usedImages" (each with "name").
namespace quillmere::CrashWriter {

// $XDG_STATE_HOME/Quillmere/DiagnosticReports.
std::string reportsFolder(const Env& env = Env::current());

// Makes the folder (0700) and installs the handlers. Call once, first thing in main, on the main
// thread: the alternate signal stack that lets a stack overflow be reported is that thread's.
// False when the folder name is too long or a handler could not be set.
bool install(const std::string& folder, std::string_view appVersion);

} // namespace quillmere::CrashWriter
