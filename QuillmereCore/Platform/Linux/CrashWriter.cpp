#include "Platform/Linux/CrashWriter.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

#include "Platform/Linux/PrivateFolder.h"

namespace quillmere::CrashWriter {

namespace {

// Everything the handler touches is prepared at install time and lives in static storage:
// a crashed process may not allocate.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;
constexpr int kMaxImages = 64;
constexpr size_t kStackBytes = 64 * 1024;

char folder_[PATH_MAX];
char version_[256];       // already escaped for JSON
char programName_[256]; // for frames whose image has no name (the main program, on some systems)
char report_[64 * 1024];
void* frames_[kMaxFrames + 8];
std::atomic_flag writing_ = ATOMIC_FLAG_INIT;

// A bounded string builder over a fixed buffer; what does not fit is dropped.
class Out {
public:
    Out(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    void put(char c) {
        if (length_ < capacity_) buffer_[length_++] = c;
    }
    void put(const char* text) {
        while (*text) put(*text++);
    }
    void number(long long value) {
        char digits[24];
        int n = 0;
        unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) put('-');
        while (n > 0) put(digits[--n]);
    }
    // A JSON string: quotes, backslashes and control bytes escaped, bytes that are not valid
    // UTF-8 replaced by "?", so the reader's strict parser accepts the report.
    void string(const char* text) {
        put('"');
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        while (*p) {
            const unsigned char c = *p;
            if (c == '"' || c == '\\') {
                put('\\');
                put(static_cast<char>(c));
                ++p;
            } else if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                put("\\u00");
                put(hex[c >> 4]);
                put(hex[c & 15]);
                ++p;
            } else if (c < 0x80) {
                put(static_cast<char>(c));
                ++p;
            } else {
                const int length = utf8Length(p);
                if (length == 0) {
                    put('?');
                    ++p;
                } else {
                    for (int i = 0; i < length; ++i) put(static_cast<char>(*p++));
                }
            }
        }
        put('"');
    }
    size_t length() const { return length_; }
    const char* data() const { return buffer_; }

private:
    // Length of the valid UTF-8 sequence at p, 0 when there is none.
    static int utf8Length(const unsigned char* p) {
        int length = 0;
        uint32_t code = 0;
        if (p[0] >= 0xC2 && p[0] <= 0xDF) length = 2, code = p[0] & 0x1F;
        else if (p[0] >= 0xE0 && p[0] <= 0xEF) length = 3, code = p[0] & 0x0F;
        else if (p[0] >= 0xF0 && p[0] <= 0xF4) length = 4, code = p[0] & 0x07;
        else return 0;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return 0;
            code = (code << 6) | (p[i] & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
        return length;
    }

    char* buffer_;
    size_t capacity_;
    size_t length_ = 0;
};

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    }
    return "SIGNAL";
}

// strsignal's wording, which may allocate, so it is spelled out here.
const char* signalDescription(int sig) {
    switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGILL: return "Illegal instruction";
    case SIGFPE: return "Floating point exception";
    case SIGABRT: return "Aborted";
    }
    return "Signal";
}

const char* codeName(int sig, int code) {
    switch (code) {
    case SI_USER: return "SI_USER";
    case SI_KERNEL: return "SI_KERNEL";
    case SI_QUEUE: return "SI_QUEUE";
    case SI_TKILL: return "SI_TKILL";
    }
    switch (sig) {
    case SIGSEGV:
        switch (code) {
        case SEGV_MAPERR: return "SEGV_MAPERR";
        case SEGV_ACCERR: return "SEGV_ACCERR";
        case 3: return "SEGV_BNDERR";
        case 4: return "SEGV_PKUERR";
        }
        break;
    case SIGBUS:
        switch (code) {
        case BUS_ADRALN: return "BUS_ADRALN";
        case BUS_ADRERR: return "BUS_ADRERR";
        case BUS_OBJERR: return "BUS_OBJERR";
        case 4: return "BUS_MCEERR_AR";
        case 5: return "BUS_MCEERR_AO";
        }
        break;
    case SIGILL:
        switch (code) {
        case ILL_ILLOPC: return "ILL_ILLOPC";
        case ILL_ILLOPN: return "ILL_ILLOPN";
        case ILL_ILLADR: return "ILL_ILLADR";
        case ILL_ILLTRP: return "ILL_ILLTRP";
        case ILL_PRVOPC: return "ILL_PRVOPC";
        case ILL_PRVREG: return "ILL_PRVREG";
        case ILL_COPROC: return "ILL_COPROC";
        case ILL_BADSTK: return "ILL_BADSTK";
        }
        break;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return "FPE_INTDIV";
        case FPE_INTOVF: return "FPE_INTOVF";
        case FPE_FLTDIV: return "FPE_FLTDIV";
        case FPE_FLTOVF: return "FPE_FLTOVF";
        case FPE_FLTUND: return "FPE_FLTUND";
        case FPE_FLTRES: return "FPE_FLTRES";
        case FPE_FLTINV: return "FPE_FLTINV";
        case FPE_FLTSUB: return "FPE_FLTSUB";
        }
        break;
    }
    return nullptr;
}

// Where the crashed thread was interrupted; frames above it are the handler's own.
void* interruptedAt(void* context) {
    if (!context) return nullptr;
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return nullptr;
#endif
}

const char* baseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') name = p + 1;
    return name;
}

void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void writeReport(int sig, const siginfo_t* info, void* context) {
    const long long now = static_cast<long long>(::time(nullptr));

    char path[PATH_MAX + 64];
    Out name(path, sizeof path - 1);
    name.put(folder_);
    name.put("/Quillmere-");
    name.number(now);
    name.put('-');
    name.number(::getpid());
    name.put(".ips");
    path[name.length()] = '\0';

    Out out(report_, sizeof report_);
    out.put("{\"app_name\":\"Quillmere\",\"app_version\":\"");
    out.put(version_);
    out.put("\",\"timestamp\":");
    out.number(now);
    out.put("}\n");

    out.put("{\"exception\":{\"type\":");
    const int code = info ? info->si_code : 0;
    if (const char* named = codeName(sig, code)) {
        out.string(named);
    } else {
        out.put("\"CODE_");
        out.number(code);
        out.put('"');
    }
    out.put(",\"signal\":");
    out.string(signalName(sig));
    out.put("},\"termination\":{\"indicator\":\"");
    out.put(signalDescription(sig));
    out.put(": ");
    out.number(sig);
    out.put("\"},\"faultingThread\":0,\"threads\":[{\"frames\":[");

    // libgcc was loaded by the call at install, so backtrace does not allocate here.
    const int count = ::backtrace(frames_, kMaxFrames + 8);
    int first = 0;
    if (void* pc = interruptedAt(context)) {
        for (int i = 0; i < count; ++i) {
            if (frames_[i] == pc) {
                first = i;
                break;
            }
        }
    }
    const void* imageBases[kMaxImages];
    const char* imageNames[kMaxImages];
    int images = 0;
    for (int i = first; i < count && i < first + kMaxFrames; ++i) {
        // Frames below the first hold return addresses; the call is the byte before.
        const auto* address = static_cast<const char*>(frames_[i]) - (i == first ? 0 : 1);
        Dl_info found{};
        const bool resolved = ::dladdr(address, &found) != 0;
        int index = -1;
        if (resolved && found.dli_fbase) {
            for (int k = 0; k < images; ++k) {
                if (imageBases[k] == found.dli_fbase) {
                    index = k;
                    break;
                }
            }
            if (index < 0 && images < kMaxImages) {
                const char* image = found.dli_fname && *found.dli_fname ? baseName(found.dli_fname) : programName_;
                imageBases[images] = found.dli_fbase;
                imageNames[images] = image;
                index = images++;
            }
        }
        if (i > first) out.put(',');
        out.put("{\"imageIndex\":");
        out.number(index);
        out.put(",\"symbol\":");
        out.string(resolved && found.dli_sname ? found.dli_sname : "?");
        out.put('}');
    }
    out.put("]}],\"usedImages\":[");
    for (int k = 0; k < images; ++k) {
        if (k > 0) out.put(',');
        out.put("{\"name\":");
        out.string(imageNames[k]);
        out.put('}');
    }
    out.put("]}\n");

    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    writeAll(fd, out.data(), out.length());
    ::close(fd);
}

void onCrash(int sig, siginfo_t* info, void* context) {
    // A second crash while the first is written (another thread, or this handler failing)
    // only ends the process.
    if (!writing_.test_and_set()) writeReport(sig, info, context);
    // SA_RESETHAND restored the default action; the signal stays blocked until the handler
    // returns, then ends the process as it would have without us.
    ::raise(sig);
}

size_t stackBytes() {
    const long least = ::sysconf(_SC_SIGSTKSZ);
    return least > 0 && static_cast<size_t>(least) > kStackBytes ? static_cast<size_t>(least) : kStackBytes;
}

// The calling thread's alternate signal stack, unless it has one: the memory, else null.
void* giveThreadAStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return nullptr;
    stack_t stack{};
    stack.ss_size = stackBytes();
    stack.ss_sp = std::malloc(stack.ss_size);
    if (!stack.ss_sp) return nullptr;
    if (::sigaltstack(&stack, nullptr) != 0) {
        std::free(stack.ss_sp);
        return nullptr;
    }
    return stack.ss_sp;
}

// A started thread's alternate stack, given back when the thread ends (also by pthread_exit).
class ThreadStack {
public:
    ThreadStack() : memory_(giveThreadAStack()) {}
    ~ThreadStack() {
        if (!memory_) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        if (::sigaltstack(&off, nullptr) == 0) std::free(memory_);
    }
    ThreadStack(const ThreadStack&) = delete;
    ThreadStack& operator=(const ThreadStack&) = delete;

private:
    void* memory_;
};

bool copyInto(char* target, size_t capacity, std::string_view text) {
    if (text.size() >= capacity) return false;
    std::memcpy(target, text.data(), text.size());
    target[text.size()] = '\0';
    return true;
}

} // namespace

// Set once a handler exists: a program (a tool, the tests) that never installs one does not pay
// for a stack on each of its threads.
namespace {
std::atomic<bool> installed{false};
} // namespace

void prepareThread() {
    thread_local ThreadStack stack;
}

std::string reportsFolder(const Env& env) { return env.stateHome + "/Quillmere/DiagnosticReports"; }

bool install(const std::string& folder, std::string_view appVersion) {
    if (!copyInto(folder_, sizeof folder_, folder)) return false;
    makePrivateFolder(folder);

    // Escaped once here; the header writes the quotes around it.
    char quoted[sizeof version_ + 2];
    Out escaped(quoted, sizeof quoted);
    escaped.string(std::string(appVersion.substr(0, 32)).c_str());
    copyInto(version_, sizeof version_, std::string_view(quoted + 1, escaped.length() - 2));

    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = '\0';
    copyInto(programName_, sizeof programName_, n > 0 ? baseName(exe) : "?");

    // Load the unwinder and bind dladdr now, while allocating is still allowed.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    Dl_info ignored{};
    ::dladdr(reinterpret_cast<void*>(&install), &ignored);

    // The main thread's lives as long as the process.
    giveThreadAStack();
    installed = true;

    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
    bool ok = true;
    for (int sig : kSignals) ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

} // namespace quillmere::CrashWriter

namespace {

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// A sanitizer's runtime defines pthread_create too (weakly), to register every thread it must
// watch; this definition replaces it, so the threads are still started through it.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

struct ThreadStart {
    void* (*routine)(void*);
    void* argument;
};

void* startWithStack(void* raw) {
    const ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    if (quillmere::CrashWriter::installed) quillmere::CrashWriter::prepareThread();
    return start.routine(start.argument);
}

} // namespace

// Every thread of the program starts through here, whoever starts it (our pools, Qt, the C++
// library): the program's own definition comes before the C library's. The thread gets its
// alternate signal stack first, so a stack overflow on it is reported like one on the main
// thread; the kernel cannot run a handler on a stack that is used up.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
    static const auto create = __interceptor_pthread_create
                                   ? &__interceptor_pthread_create
                                   : reinterpret_cast<CreateThread>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (!create) return EAGAIN;
    auto* start = new (std::nothrow) ThreadStart{routine, argument};
    if (!start) return create(thread, attributes, routine, argument);
    const int result = create(thread, attributes, startWithStack, start);
    if (result != 0) delete start;
    return result;
}
