#include <gtest/gtest.h>

#ifdef QUILLMERE_WITH_UI
#include <QApplication>
#include <cstdlib>
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef QUILLMERE_WITH_UI
    // Widget tests need an application object; no display is required.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
