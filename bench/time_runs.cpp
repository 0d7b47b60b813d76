// Whole-process timings: runs a command several times, its output thrown
// away, and prints the median, the fastest and the slowest wall time in
// seconds. Exits non-zero when a run fails.
//   nodlux_time_runs RUNS COMMAND [ARGUMENTS...]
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

// One run; the wall time in seconds, or a negative value when it failed.
double TimeRun(char** command) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: nodlux_time_runs RUNS COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (runs < 1) {
        std::fprintf(stderr, "nodlux_time_runs: RUNS must be 1 or more\n");
        return 2;
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double seconds = TimeRun(argv + 2);
        if (seconds < 0) {
            std::fprintf(stderr, "nodlux_time_runs: %s failed\n", argv[2]);
            return 1;
        }
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 == 1
                              ? times[times.size() / 2]
                              : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("%.6f %.6f %.6f\n", median, times.front(), times.back());
    return 0;
}
