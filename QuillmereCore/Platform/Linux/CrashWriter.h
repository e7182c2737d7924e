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
// thread. False when the folder name is too long or a handler could not be set.
bool install(const std::string& folder, std::string_view appVersion);

// Gives the calling thread an alternate signal stack, so a stack overflow on it can be reported;
// freed when the thread ends. Once install() has run, every thread the program starts gets one
// this way before it runs (this file wraps pthread_create), so there is no need to call it by hand.
void prepareThread();

} // namespace quillmere::CrashWriter
