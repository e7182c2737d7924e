#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>

// The main of a benchmark that paints widgets: offscreen unless a platform is chosen.
inline int widgetBenchMain(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
