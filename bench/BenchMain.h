// The shared end of every benchmark program's main: after the program has made its Qt application
// (and set its dialogs), run the benchmarks named on the command line.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

// The benchmarks that draw use the offscreen platform unless QT_QPA_PLATFORM names another.
inline void UseOffscreenPlatformUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The farm-year benchmarks: farms of 1,000, 5,000 and 20,000 fields, one run each timed by the
// benchmark itself, three times.
inline void OnEachFarmSize(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
}

inline int RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
