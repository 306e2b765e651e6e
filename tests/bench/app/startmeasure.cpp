// startmeasure: start-up and idle cost of a program as a user sees them, from outside. It starts
// the program on the X display of DISPLAY, waits for the map event of its first window of at
// least 200 x 200 pixels, and reports the time from the start to the map, the CPU time all of
// the program's threads had used by then (the scheduler's accounting in /proc/PID/task/*/
// schedstat), and, after a quiet period, the wake-ups per second (context switches of every
// thread), the share of a core used and the resident memory; then it ends the program.
//
// Usage: startmeasure [--runs N] [--quiet SECONDS] -- PROGRAM [ARGS...] [-- PROGRAM2 ARGS...]
// With two programs the runs alternate between them and each program gets its medians.

#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::vector<std::string> Tasks(pid_t pid) {
    std::vector<std::string> tasks;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') tasks.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return tasks;
}

// CPU time of every live thread, in milliseconds.
double CpuMs(pid_t pid) {
    double ns = 0;
    for (const std::string& task : Tasks(pid)) {
        std::ifstream f(task + "/schedstat");
        double onCpu = 0;
        if (f >> onCpu) ns += onCpu;
    }
    return ns / 1e6;
}

// Voluntary and involuntary context switches of every live thread.
long long Switches(pid_t pid) {
    long long n = 0;
    for (const std::string& task : Tasks(pid)) {
        std::ifstream f(task + "/status");
        std::string line;
        while (std::getline(f, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                n += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
    return n;
}

double ResidentMb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

struct Run {
    double mapMs = -1, cpuMs = -1, wakeups = -1, rssMb = -1, idleCpuPercent = -1;
};

Run Measure(Display* dpy, const std::vector<char*>& argv, double quietSeconds) {
    Run run;
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, True);
    const double start = NowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The first map of a window of the size a main window has.
    while (true) {
        while (XPending(dpy) == 0) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return run;
            if (NowMs() - start > 20000) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return run;
            }
            usleep(200);
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type != MapNotify) continue;
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, e.xmap.window, &a) && a.width >= 200 && a.height >= 200) {
            run.mapMs = NowMs() - start;
            run.cpuMs = CpuMs(pid);
            break;
        }
    }
    if (quietSeconds > 0) {
        usleep(2000000);  // start-up work that follows the map
        const long long before = Switches(pid);
        const double cpuBefore = CpuMs(pid);
        usleep(static_cast<useconds_t>(quietSeconds * 1e6));
        run.wakeups = (Switches(pid) - before) / quietSeconds;
        run.idleCpuPercent = (CpuMs(pid) - cpuBefore) / (quietSeconds * 10.0);
        run.rssMb = ResidentMb(pid);
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), NoEventMask);
    return run;
}

double Median(std::vector<double> v) {
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    double quiet = 0;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--quiet") && i + 1 < argc)
            quiet = std::atof(argv[++i]);
    }
    std::vector<std::vector<char*>> programs;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) {
            programs.emplace_back();
            continue;
        }
        programs.back().push_back(argv[i]);
    }
    std::erase_if(programs, [](const auto& p) { return p.empty(); });
    if (programs.empty()) {
        std::fprintf(stderr,
                     "usage: startmeasure [--runs N] [--quiet SECONDS] -- PROGRAM [ARGS...] "
                     "[-- PROGRAM2 ARGS...]\n");
        return 2;
    }
    for (auto& p : programs) p.push_back(nullptr);
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "startmeasure: no X display\n");
        return 1;
    }
    std::vector<std::vector<Run>> results(programs.size());
    for (int r = 0; r < runs; ++r)
        for (std::size_t p = 0; p < programs.size(); ++p)
            results[p].push_back(Measure(dpy, programs[p], quiet));
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> map, cpu, wake, rss, idle;
        for (const Run& run : results[p]) {
            map.push_back(run.mapMs);
            cpu.push_back(run.cpuMs);
            wake.push_back(run.wakeups);
            rss.push_back(run.rssMb);
            idle.push_back(run.idleCpuPercent);
        }
        std::printf("%s: start to map %.1f ms, CPU %.1f ms", programs[p][0], Median(map),
                    Median(cpu));
        if (quiet > 0)
            std::printf(", then %.1f wake-ups/s, %.2f %% of a core, resident %.1f MB", Median(wake),
                        Median(idle), Median(rss));
        std::printf(" (median of %d)\n", runs);
    }
    XCloseDisplay(dpy);
    return 0;
}
