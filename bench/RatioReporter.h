#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Keeps each benchmark's CPU time, by its name and argument, so that a table
// of ratios ours / a peer's can follow the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_time[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    // The CPU time of the benchmark of this whole name; -1 when it did not run.
    double Time(const std::string& name) const
    {
        const auto it = m_time.find(name);
        return it == m_time.end() ? -1.0 : it->second;
    }
    double Time(const char* name, int count) const { return Time(std::string(name) + "/" + std::to_string(count)); }

    // One line per size: both times and their ratio (sizes not run are
    // shown as -1).
    void PrintRatios(const char* title, const char* unit, const char* ours, const char* theirs,
                     std::initializer_list<int> sizes) const
    {
        std::printf("\n%s, CPU time per sort\n", title);
        for (const int count : sizes) {
            const double a = Time(ours, count);
            const double b = Time(theirs, count);
            std::printf("  %5d %-9s ours %10.3f  std %10.3f", count, unit, a, b);
            if (a > 0.0 && b > 0.0)
                std::printf("  ratio %5.2f", a / b);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> m_time;
};
