// The wizard's start as a whole process: `skyvale --simulate
// --quit-after-first-page` (offscreen) against an empty fifteen-page QWizard
// started the same way (goal: at most 1.2 times its time and its peak
// memory). Each process is started and waited for; time is wall-clock from
// the start to its end, memory the peak resident set the kernel reports.
// The two are started in turn, after one unmeasured start of each (so both
// find their libraries in the page cache), and each time is the median of its
// runs: a start takes some 20 ms, and one stalled start moves a mean a lot.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double seconds = 0;
  double peakMiB = 0;
  bool ok = false;
};

Run Measure(const std::vector<std::string>& args) {
  std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "SKYVALE_TIMING_SCALE=0.1"};
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(entry);
  }
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_StartToFirstPage(benchmark::State& state) {
  const std::vector<std::string> skyvale{SKYVALE_PATH, "--simulate", "--quit-after-first-page"};
  const std::vector<std::string> peer{EMPTY_WIZARD_PATH};
  if (!Measure(skyvale).ok || !Measure(peer).ok) {
    state.SkipWithError("a program did not start and end cleanly");
    return;
  }
  std::vector<double> ours, theirs;
  double oursMiB = 0, theirsMiB = 0;
  for (auto _ : state) {
    const Run a = Measure(skyvale);
    const Run b = Measure(peer);
    if (!a.ok || !b.ok) {
      state.SkipWithError("a program did not start and end cleanly");
      return;
    }
    ours.push_back(a.seconds);
    theirs.push_back(b.seconds);
    oursMiB = std::max(oursMiB, a.peakMiB);
    theirsMiB = std::max(theirsMiB, b.peakMiB);
  }
  const double oursMedian = Median(ours), theirsMedian = Median(theirs);
  state.counters["skyvale_ms"] = 1000 * oursMedian;
  state.counters["qwizard_ms"] = 1000 * theirsMedian;
  state.counters["time_ratio"] = oursMedian / theirsMedian;
  state.counters["skyvale_MiB"] = oursMiB;
  state.counters["qwizard_MiB"] = theirsMiB;
  state.counters["rss_ratio"] = oursMiB / theirsMiB;
}
BENCHMARK(BM_StartToFirstPage)->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
