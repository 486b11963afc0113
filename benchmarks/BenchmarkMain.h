#pragma once

#include <benchmark/benchmark.h>

// Runs the benchmarks the command line chose; a mistyped option is an error, not a silent no-op.
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
