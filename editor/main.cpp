// MORVA_Editor: reads the font configuration on a thread while it loads the editor and its Qt
// libraries, the two longest steps of the start, which so take place side by side.
#include "editor/editor_main.h"
#include "platform/font_start.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// The editor's library, at its place relative to this program's own folder.
std::string EditorLibraryPath() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self) {
        return {};
    }
    std::string path(self, static_cast<std::size_t>(length));
    path.erase(path.rfind('/') + 1);
    return path + MORVA_EDITOR_LIBRARY;
}

} // namespace

int main(int argc, char* argv[]) {
    morva::FontStart fonts;
    const std::string library = EditorLibraryPath();
    if (library.empty()) {
        std::fprintf(stderr, "MORVA_Editor: cannot find its own folder\n");
        return 1;
    }
    void* editor = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (editor == nullptr) {
        std::fprintf(stderr, "MORVA_Editor: %s\n", dlerror());
        return 1;
    }
    auto* run = reinterpret_cast<MorvaEditorMainFunction>(dlsym(editor, kEditorMainSymbol));
    if (run == nullptr) {
        std::fprintf(stderr, "MORVA_Editor: %s\n", dlerror());
        return 1;
    }
    return run(argc, argv, fonts);
}
