// Paired rounds: two workloads timed back to back, round after round, the order swapped every
// round, so that a loaded machine's drift hits both alike. The figure is the median of the
// per-round ratios.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

struct PairedRatio {
    double ratio;     // median of the rounds' first / second
    double firstNs;   // median time of one call of each
    double secondNs;
};

template <typename First, typename Second>
PairedRatio pairedRounds(First first, Second second, int rounds, int callsPerRound)
{
    using Clock = std::chrono::steady_clock;
    auto time = [callsPerRound](auto& work) {
        const auto start = Clock::now();
        for (int i = 0; i < callsPerRound; ++i) {
            work();
        }
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / callsPerRound;
    };
    first();
    second();
    std::vector<double> ratios, firsts, seconds;
    for (int round = 0; round < rounds; ++round) {
        double a, b;
        if (round % 2 == 0) {
            a = time(first);
            b = time(second);
        } else {
            b = time(second);
            a = time(first);
        }
        ratios.push_back(a / b);
        firsts.push_back(a);
        seconds.push_back(b);
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return PairedRatio{median(ratios), median(firsts), median(seconds)};
}

inline void printPairedRatio(const char* what, const PairedRatio& r, int rounds, const char* goal)
{
    std::printf("%s: median ratio %.2f over %d paired rounds (%.0f ns / %.0f ns a call)%s%s\n", what,
                r.ratio, rounds, r.firstNs, r.secondNs, goal[0] != 0 ? ", goal " : "", goal);
}
