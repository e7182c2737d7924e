#include <gtest/gtest.h>

#include <cstdlib>

#ifdef QUILLMERE_WITH_UI
#include <QApplication>

#include "App/ManifestFetch.h"
#endif

#ifdef QUILLMERE_LSAN
#include <sanitizer/lsan_interface.h>

// glibc's newlocale keeps a copy of $LOCPATH that it never frees; the test of a comma-decimal
// locale sets LOCPATH in its own process.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
#endif

int main(int argc, char** argv) {
#ifdef QUILLMERE_WITH_UI
    // The update checker's tests start this program as its fetching child.
    if (const auto fetched = quillmere::ManifestFetch::serveIfAsked(argc, argv)) return *fetched;
#endif
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
#ifdef QUILLMERE_WITH_UI
        // Widget tests need an application object; no display is required.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QApplication app(argc, argv);
#endif
        result = RUN_ALL_TESTS();
    }
#ifdef QUILLMERE_LSAN
    // Leaks are looked for once the application object has gone (with it the font configuration,
    // whose pointers the checker can't follow), but before exit: there the check would run while
    // Qt ends its threads (the D-Bus connection's, in every widget test), and a thread's data that
    // is being freed can be found unreferenced for a moment.
    __lsan_do_leak_check();
#endif
    return result;
}
