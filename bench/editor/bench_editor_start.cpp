// The editor's start: from the moment its process is spawned to the end of the first frame
// painted in its first window (the title window), against a bare Qt program with a main
// window, a menu bar and a status bar, timed the same way. Both run as fresh processes in
// turn, editor, baseline, editor, ..., so Qt's own start and the loading of the libraries
// count in both. The editor is the program as built, unchanged: a probe library loaded with
// LD_PRELOAD notes the first paint and ends the process at once. Beside the wall time, the
// child's processor time (user + system, every thread) from wait4: taskset narrows the cores
// of this program and so of its children.
//
// Offscreen always; on the X display in DISPLAY as well when one is set.
//   bench_editor_start [runs] [--editor PATH] [--baseline PATH] [--probe PATH]
//                      [--platform offscreen|xcb] [--editor-arg ARG] [--baseline-arg ARG]
#include "bench/bench_stats.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using morva::bench::PrintCores;
using morva::bench::PrintRow;
using morva::bench::Summarise;
using morva::bench::Summary;

namespace {

constexpr int kProbeFd = 9;
constexpr int kTimeoutMs = 30'000;

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

struct Times {
    double firstPaintMs = 0; // spawn to the first paint event of a top-level window
    double frameMs = 0;      // spawn to the end of that frame
    double cpuMs = 0;        // the child's user and system time, all threads, to its exit
};

struct Program {
    std::string path;
    std::vector<std::string> args;
};

// The parent's environment with the platform and the probe set.
std::vector<std::string> ChildEnvironment(const std::string& platform, const std::string& probe) {
    std::vector<std::string> env;
    std::string preload = "LD_PRELOAD=" + probe;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
            entry.rfind("MORVA_PAINT_PROBE_FD=", 0) == 0) {
            continue;
        }
        if (entry.rfind("LD_PRELOAD=", 0) == 0) {
            preload += ":" + entry.substr(std::strlen("LD_PRELOAD="));
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=" + platform);
    env.push_back("MORVA_PAINT_PROBE_FD=" + std::to_string(kProbeFd));
    env.push_back(preload);
    return env;
}

std::optional<Times> RunOnce(const Program& program, const std::vector<std::string>& env,
                             bool quiet) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kProbeFd);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.path.c_str()));
    for (const std::string& a : program.args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    pid_t pid = 0;
    const long long spawned = NowNs();
    const int rc =
        posix_spawn(&pid, program.path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", program.path.c_str(), std::strerror(rc));
        close(fds[0]);
        return std::nullopt;
    }

    std::string text;
    pollfd p{fds[0], POLLIN, 0};
    for (;;) {
        const int ready = poll(&p, 1, kTimeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char buffer[128];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.find('\n') != std::string::npos) {
            break;
        }
    }
    close(fds[0]);
    long long firstPaint = 0;
    long long frameDone = 0;
    const bool ok = std::sscanf(text.c_str(), "%lld %lld", &firstPaint, &frameDone) == 2;
    if (!ok) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!ok) {
        std::fprintf(stderr, "%s painted no window\n", program.path.c_str());
        return std::nullopt;
    }
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return Times{static_cast<double>(firstPaint - spawned) / 1e6,
                 static_cast<double>(frameDone - spawned) / 1e6,
                 ms(usage.ru_utime) + ms(usage.ru_stime)};
}

void PrintRatio(const Summary& editor, const Summary& baseline, const Summary& pairs) {
    std::printf("  ratio of medians %.3fx (target <= 1.3x); run by run median %.3f, "
                "min-max %.3f - %.3f\n",
                editor.median / baseline.median, pairs.median, pairs.min, pairs.max);
}

bool RunPlatform(const std::string& platform, const Program& editor, const Program& baseline,
                 const std::string& probe, int runs) {
    const std::vector<std::string> env = ChildEnvironment(platform, probe);
    // One run of each first, not counted, showing what they print: the libraries come into
    // the page cache and any fault shows once.
    if (!RunOnce(editor, env, false) || !RunOnce(baseline, env, false)) {
        return false;
    }
    std::vector<double> editorFrame, baseFrame, editorFirst, baseFirst, editorCpu, baseCpu,
        pairRatio, cpuRatio;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Times> e = RunOnce(editor, env, true);
        const std::optional<Times> b = RunOnce(baseline, env, true);
        if (!e || !b) {
            return false;
        }
        editorFrame.push_back(e->frameMs);
        baseFrame.push_back(b->frameMs);
        editorFirst.push_back(e->firstPaintMs);
        baseFirst.push_back(b->firstPaintMs);
        editorCpu.push_back(e->cpuMs);
        baseCpu.push_back(b->cpuMs);
        pairRatio.push_back(e->frameMs / b->frameMs);
        cpuRatio.push_back(e->cpuMs / b->cpuMs);
    }
    const Summary ef = Summarise(editorFrame);
    const Summary bf = Summarise(baseFrame);
    const Summary e1 = Summarise(editorFirst);
    const Summary b1 = Summarise(baseFirst);
    const char* display = std::getenv("DISPLAY");
    std::printf("platform %s%s%s, %d runs of each, alternating, fresh process each run\n",
                platform.c_str(), platform == "xcb" ? " on display " : "",
                platform == "xcb" && display != nullptr ? display : "", runs);
    std::printf(" start to the end of the first frame of the first window:\n");
    PrintRow("editor", ef, "ms");
    PrintRow("bare Qt main window (baseline)", bf, "ms");
    PrintRatio(ef, bf, Summarise(pairRatio));
    std::printf(" start to the first paint event of the first window (before its children "
                "paint):\n");
    PrintRow("editor", e1, "ms");
    PrintRow("bare Qt main window (baseline)", b1, "ms");
    std::printf("  ratio of medians %.3fx\n", e1.median / b1.median);
    // Less disturbed by other work on the machine than the wall clock, at the kernel's
    // accounting granularity.
    const Summary ec = Summarise(editorCpu);
    const Summary bc = Summarise(baseCpu);
    std::printf(" processor time of the whole run (user + system, every thread):\n");
    PrintRow("editor", ec, "ms");
    PrintRow("bare Qt main window (baseline)", bc, "ms");
    PrintRatio(ec, bc, Summarise(cpuRatio));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 20;
    Program editor{MORVA_EDITOR_PATH, {}};
    Program baseline{MORVA_BASELINE_PATH, {}};
    std::string probe = MORVA_PROBE_PATH;
    std::vector<std::string> platforms;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--editor" && hasValue) {
            editor.path = argv[++i];
        } else if (a == "--baseline" && hasValue) {
            baseline.path = argv[++i];
        } else if (a == "--editor-arg" && hasValue) {
            editor.args.emplace_back(argv[++i]);
        } else if (a == "--baseline-arg" && hasValue) {
            baseline.args.emplace_back(argv[++i]);
        } else if (a == "--probe" && hasValue) {
            probe = argv[++i];
        } else if (a == "--platform" && hasValue) {
            platforms.emplace_back(argv[++i]);
        } else if (!a.empty() && a[0] != '-' && std::atoi(a.c_str()) > 0) {
            runs = std::atoi(a.c_str());
        } else {
            std::fprintf(stderr,
                         "usage: %s [runs] [--editor PATH] [--baseline PATH] [--probe PATH] "
                         "[--platform offscreen|xcb] [--editor-arg ARG] [--baseline-arg ARG]\n",
                         argv[0]);
            return 2;
        }
    }
    if (platforms.empty()) {
        platforms.emplace_back("offscreen");
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0') {
            platforms.emplace_back("xcb");
        }
    }
    std::printf("editor start: %s\nbaseline: %s\n", editor.path.c_str(), baseline.path.c_str());
    PrintCores();
    for (const std::string& platform : platforms) {
        if (!RunPlatform(platform, editor, baseline, probe, runs)) {
            return 1;
        }
    }
    return 0;
}
