// Paired rounds: the way every bench program here turns timings into the ratio it prints.
//
// A routine and its reference run in alternating rounds (routine first in even rounds, reference
// first in odd ones), each round timing the same number of calls of both; the ratio of a round is
// routine time / reference time, and the figure reported is the median over the rounds. Pairing
// makes both sides see the same load on a busy machine, and the median drops the rounds that a
// burst of other work disturbed. Run the program pinned to one core (taskset -c N) for steadier
// figures.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

struct PairedResult {
    double ratio;        // median of the rounds' ratios
    double low, high;    // the lowest and highest ratio of a round
    double routineNs;    // median time of one routine call, nanoseconds
    double referenceNs;  // median time of one reference call
};

namespace paired {

inline double secondsOf(const std::function<void()>& body, long calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
        body();
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

}  // namespace paired

// How long `calls` calls of a body take, in seconds, on some clock.
using PairedTimer = std::function<double(const std::function<void()>& body, long calls)>;

// Calls per round are chosen so that one side of a round takes about roundSeconds; the rounds are
// timed with `timer` (wall time when none is given).
inline PairedResult pairedRatio(const std::function<void()>& routine, const std::function<void()>& reference,
                                int rounds = 41, double roundSeconds = 0.004, const PairedTimer& timer = nullptr)
{
    const PairedTimer secondsOf = timer ? timer : PairedTimer(paired::secondsOf);
    routine();
    reference();
    long calls = 1;
    while (calls < (1L << 30)) {
        const double t = secondsOf(routine, calls) + secondsOf(reference, calls);
        if (t >= roundSeconds) {
            break;
        }
        calls *= 2;
    }
    std::vector<double> ratios, routineTimes, referenceTimes;
    for (int r = 0; r < rounds; ++r) {
        double a, b;
        if (r % 2 == 0) {
            a = secondsOf(routine, calls);
            b = secondsOf(reference, calls);
        } else {
            b = secondsOf(reference, calls);
            a = secondsOf(routine, calls);
        }
        if (b > 0) {
            ratios.push_back(a / b);
        }
        routineTimes.push_back(a * 1e9 / static_cast<double>(calls));
        referenceTimes.push_back(b * 1e9 / static_cast<double>(calls));
    }
    PairedResult out{};
    out.ratio = paired::median(ratios);
    out.low = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    out.high = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
    out.routineNs = paired::median(routineTimes);
    out.referenceNs = paired::median(referenceTimes);
    return out;
}

// once: each side runs one time and nothing is timed (an instruction count under callgrind).
inline PairedResult pairedRatio(bool once, const std::function<void()>& routine, const std::function<void()>& reference,
                                int rounds = 41, double roundSeconds = 0.004)
{
    if (once) {
        routine();
        reference();
        return PairedResult{};
    }
    return pairedRatio(routine, reference, rounds, roundSeconds);
}

inline void printRatioHeader()
{
    std::printf("%-44s %-40s %8s %15s %12s %12s %s\n", "routine", "reference", "ratio", "rounds low-high", "routine ns",
                "ref ns", "goal");
}

// One line of the report; goal is printed as given ("<= 1.2"), with "met" or "MISSED" when
// goalMax is above 0 (strict: the ratio must be below it; else at most it).
inline void printRatio(const char* routine, const char* reference, const PairedResult& r, const char* goal = "",
                       double goalMax = 0, bool strict = false)
{
    const char* verdict = "";
    if (goalMax > 0) {
        verdict = (strict ? r.ratio < goalMax : r.ratio <= goalMax) ? " met" : " MISSED";
    }
    std::printf("%-44s %-40s %8.3f %7.3f-%-7.3f %12.1f %12.1f %s%s\n", routine, reference, r.ratio, r.low, r.high,
                r.routineNs, r.referenceNs, goal, verdict);
    std::fflush(stdout);
}
