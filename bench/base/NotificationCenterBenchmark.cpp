// Registering and removing the observers of one name, as a form with a long list does when it opens
// and closes: every line observes the same few names. Removal is timed alone, in registration
// order (a list's lines go first to last) and in reverse.

#include "platform/base/NotificationCenter.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void removeAll(benchmark::State& state, bool reverse)
{
    const auto count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        qx::NotificationCenter center;
        std::vector<qx::NotificationCenter::ObserverToken> tokens;
        tokens.reserve(count);
        for (size_t i = 0; i < count; ++i)
            tokens.push_back(center.addObserver("saveSubFormDone", [](const qx::Notification&) { }));
        state.ResumeTiming();
        if (reverse) {
            for (auto token = tokens.rbegin(); token != tokens.rend(); ++token)
                center.removeObserver(*token);
        } else {
            for (auto token : tokens)
                center.removeObserver(token);
        }
    }
    state.counters["observers"] = static_cast<double>(count);
}

void BM_RemoveObserversOfOneName(benchmark::State& state)
{
    removeAll(state, false);
}
BENCHMARK(BM_RemoveObserversOfOneName)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RemoveObserversOfOneNameLastFirst(benchmark::State& state)
{
    removeAll(state, true);
}
BENCHMARK(BM_RemoveObserversOfOneNameLastFirst)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
