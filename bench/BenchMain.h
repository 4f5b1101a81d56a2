#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

/** What the benchmarks that time the audio thread share: its CPU time, the structural worst block
    and a main that prints a summary after Google Benchmark's table. */
namespace benchmain
{
/** CPU time of the calling thread, seconds (preemption by other processes does not count). */
inline double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

/** The structural worst block of a run: for each position of a block in the convolvers'
    transform cycle (`positions` blocks long; the costs start on a cycle's first block) the median
    over the cycles, then the largest of those. Robust against preemption on a shared machine. */
inline double structuralWorstBlock (const std::vector<double>& blockCosts, int positions)
{
    double worst = 0.0;
    for (int k = 0; k < positions; ++k)
    {
        std::vector<double> same;
        for (size_t i = (size_t) k; i < blockCosts.size(); i += (size_t) positions)
            same.push_back (blockCosts[i]);
        if (same.empty())
            continue;
        std::nth_element (same.begin(), same.begin() + (long) same.size() / 2, same.end());
        worst = std::max (worst, same[same.size() / 2]);
    }
    return worst;
}

/** Runs the benchmarks the command line selects, then `summary`. */
inline int runThenSummarise (int argc, char** argv, void (*summary)())
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}
} // namespace benchmain
