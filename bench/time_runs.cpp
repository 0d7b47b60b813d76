// Whole-process timings: runs a command several times, its output thrown
// away, and prints the median, the fastest and the slowest wall time in
// seconds, the largest peak resident memory of a run in kilobytes and the
// median processor time (user and system) in seconds. Exits non-zero when a
// run fails. With --copies N, every run starts N copies of the command at
// once: its wall time lasts until the last ends, its processor time is
// theirs together and its peak memory the largest of one.
//   nodlux_time_runs [--copies N] RUNS COMMAND [ARGUMENTS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

// One run of copies copies at once; the wall time in seconds, or a negative
// value when one failed; the largest peak resident memory of a copy in
// kilobytes goes to peakKb and their processor time in seconds to cpuSeconds.
double TimeRun(char** command, int copies, long& peakKb, double& cpuSeconds) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    bool failed = false;
    for (int i = 0; i < copies; ++i) {
        const pid_t child = fork();
        if (child < 0) {
            failed = true;
            break;
        }
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, STDOUT_FILENO);
            execvp(command[0], command);
            _exit(127);
        }
        children.push_back(child);
    }
    peakKb = 0;
    cpuSeconds = 0;
    for (const pid_t child : children) {
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child) return -1;
        peakKb = std::max(peakKb, usage.ru_maxrss);
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        cpuSeconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
    }
    const auto end = std::chrono::steady_clock::now();
    if (failed) return -1;
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int copies = 1;
    if (argc >= 3 && std::string(argv[1]) == "--copies") {
        copies = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc < 3 || copies < 1) {
        std::fprintf(stderr, "usage: nodlux_time_runs [--copies N] RUNS COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (runs < 1) {
        std::fprintf(stderr, "nodlux_time_runs: RUNS must be 1 or more\n");
        return 2;
    }
    std::vector<double> times, cpuTimes;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        long runPeakKb = 0;
        double cpuSeconds = 0;
        const double seconds = TimeRun(argv + 2, copies, runPeakKb, cpuSeconds);
        peakKb = std::max(peakKb, runPeakKb);
        cpuTimes.push_back(cpuSeconds);
        if (seconds < 0) {
            std::fprintf(stderr, "nodlux_time_runs: %s failed\n", argv[2]);
            return 1;
        }
        times.push_back(seconds);
    }
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    const double wall = median(times), cpu = median(cpuTimes);
    std::printf("%.6f %.6f %.6f %ld %.6f\n", wall, times.front(), times.back(), peakKb, cpu);
    return 0;
}
