#pragma once
// Timing shared by the benchmarks: the median of repeated runs, in milliseconds.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace zorv::bench {

inline double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace zorv::bench
