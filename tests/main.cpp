#include <gtest/gtest.h>

#include <cstdlib>

#ifdef QUILLMERE_WITH_UI
#include <QApplication>

#include "App/ManifestFetch.h"
#endif

#ifdef QUILLMERE_LSAN_SUPPRESSIONS
// The same leak in this process, whose options were read before main: libcurl is loaded when
// first needed, after LOCPATH is set, and p11-kit's constructor then builds a locale.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
#endif

int main(int argc, char** argv) {
#ifdef QUILLMERE_WITH_UI
    // The update checker's tests start this program as its fetching child.
    if (const auto fetched = quillmere::ManifestFetch::serveIfAsked(argc, argv)) return *fetched;
#endif
    testing::InitGoogleTest(&argc, argv);
    // Where the build compiled the locales some tests switch to; glibc reads it at each setlocale.
    setenv("LOCPATH", QUILLMERE_TEST_LOCALES, 0);
#ifdef QUILLMERE_LSAN_SUPPRESSIONS
    // Every program a test starts inherits LOCPATH, and with it glibc's leak (see lsan.supp).
    // Quietly, as some tests compare a program's whole stderr.
    setenv("LSAN_OPTIONS", "suppressions=" QUILLMERE_LSAN_SUPPRESSIONS ":print_suppressions=0", 0);
#endif
#ifdef QUILLMERE_WITH_UI
    // Widget tests need an application object; no display is required.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
