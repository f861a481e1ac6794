// Preloaded into the program timed (LD_PRELOAD). It needs nothing of Qt itself, so that it
// changes nothing in what a program loads, or when: a program may load Qt only after its own
// start, as the editor does. The probe's Qt part (paint_probe.cpp, beside this library) is
// loaded once Qt is: as this library loads when the program links Qt, otherwise right after
// the dlopen that brings Qt in. Both come before the QApplication is made.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

using DlopenFunction = void* (*)(const char*, int);

// dlopen may be called on any thread.
std::atomic<bool> qtPartLoaded{false};

DlopenFunction RealDlopen() {
    static const auto real = reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen"));
    return real;
}

std::string QtPartPath() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&QtPartPath), &self) == 0 || self.dli_fname == nullptr) {
        return {};
    }
    std::string path = self.dli_fname;
    path.erase(path.rfind('/') + 1);
    return path + "libmorva_paint_probe_qt.so";
}

void LoadQtPartOnceQtIsLoaded() {
    if (qtPartLoaded || std::getenv("MORVA_PAINT_PROBE_FD") == nullptr ||
        RealDlopen()("libQt6Core.so.6", RTLD_NOW | RTLD_NOLOAD) == nullptr ||
        qtPartLoaded.exchange(true)) {
        return;
    }
    if (RealDlopen()(QtPartPath().c_str(), RTLD_NOW) == nullptr) {
        std::fprintf(stderr, "paint probe: %s\n", dlerror());
        _exit(4);
    }
}

[[gnu::constructor]] void AtLoad() {
    LoadQtPartOnceQtIsLoaded();
}

} // namespace

extern "C" [[gnu::visibility("default")]] void* dlopen(const char* file, int mode) {
    void* handle = RealDlopen()(file, mode);
    LoadQtPartOnceQtIsLoaded();
    return handle;
}
