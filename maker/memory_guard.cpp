/*
 * Works out how many bytes this process can still take, from Linux's proc and cgroup text files
 * under a root folder and from a few system calls. Small readers turn the files into optional
 * numbers, and Smaller merges the limits, so an absent limit never wins over a known one. For
 * control groups, the process's group path is matched against the mounts, then headroom is taken
 * at each level from the mount's top down to that group. Nothing is kept between calls.
 */
#include "maker/memory_guard.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <vector>

namespace morva {

namespace {

namespace fs = std::filesystem;

// root + an absolute path inside it.
fs::path Under(const fs::path& root, std::string_view absolute) {
    // An absolute right-hand path would replace root in the / operator, so leading slashes go
    // first: root /tmp/t with /proc/meminfo gives /tmp/t/proc/meminfo.
    while (!absolute.empty() && absolute.front() == '/') {
        absolute.remove_prefix(1);
    }
    return root / fs::path(absolute);
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only leading digits are needed, so 12kB gives 12; text without any, or a number past 64
    // bits, gives nullopt.
    if (ec != std::errc() || ptr == text.data()) {
        return std::nullopt;
    }
    return value;
}

// The first word of a file as a number; "max" (no limit) and anything else give nullopt.
std::optional<std::uint64_t> NumberIn(const fs::path& path) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word)) {
        return std::nullopt;
    }
    return ParseNumber(word);
}

// The number after key in a file of "key value" lines (meminfo, memory.stat, status).
std::optional<std::uint64_t> FieldOf(const fs::path& path, std::string_view key) {
    std::ifstream in(path);
    std::string name;
    while (in >> name) {
        // The whole word must match, so a key carries its colon where the file writes one:
        // MemAvailable: in meminfo, but plain inactive_file in memory.stat.
        if (name == key) {
            std::string value;
            if (in >> value) {
                return ParseNumber(value);
            }
            return std::nullopt;
        }
        // Drops the rest of the line, so that the next word read is again a key and not a value or
        // a unit.
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return std::nullopt;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        words.push_back(std::move(word));
    }
    return words;
}

// Compares whole items between commas: memory is found in cpu,memory but not in cpu,memory2.
bool ListHas(std::string_view list, std::string_view item) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == item) {
            return true;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    return false;
}

// mountinfo writes blanks and backslashes in paths as octal escapes (\040).
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs three octal digits after the backslash: \040 gives 0 * 64 + 4 * 8 + 0 =
        // 32, a blank. Anything else is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string_view digits = text.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                         (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Selects the mount type, the line of /proc/self/cgroup and the names of the limit and usage
// files.
enum class Hierarchy { V2, V1Memory };

struct Mount {
    std::string root;  // the group at the top of the mount, as /proc/self/cgroup names groups
    std::string point; // where it is mounted
};

// The mounts of a hierarchy from mountinfo (one hierarchy can be mounted more than once, each
// showing a different group at its top); the usual place when mountinfo cannot be read.
std::vector<Mount> FindMounts(const fs::path& root, Hierarchy hierarchy) {
    std::ifstream in(Under(root, "/proc/self/mountinfo"));
    if (!in) {
        return {hierarchy == Hierarchy::V2 ? Mount{"/", "/sys/fs/cgroup"}
                                           : Mount{"/", "/sys/fs/cgroup/memory"}};
    }
    // Stays empty when mountinfo is readable but lists no such mount; the usual place is not tried
    // then.
    std::vector<Mount> mounts;
    // id parent major:minor root point options [optional...] - type source superoptions
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(line);
        const auto dash = std::find(w.begin(), w.end(), "-");
        // The optional fields vary in number, so the type is found from the lone dash. Five words
        // cover w[4], and four from the dash on cover dash[3].
        if (w.size() < 5 || dash == w.end() || w.end() - dash < 4) {
            continue;
        }
        const std::string& type = dash[1];
        const std::string& superOptions = dash[3];
        if ((hierarchy == Hierarchy::V2 && type == "cgroup2") ||
            (hierarchy == Hierarchy::V1Memory && type == "cgroup" &&
             ListHas(superOptions, "memory"))) {
            mounts.push_back(Mount{Unescape(w[3]), Unescape(w[4])});
        }
    }
    return mounts;
}

// The process's group in a hierarchy, from /proc/self/cgroup: "0::/path" for v2,
// "N:controllers:/path" with memory among the controllers for v1.
std::optional<std::string> FindGroup(const fs::path& root, Hierarchy hierarchy) {
    std::ifstream in(Under(root, "/proc/self/cgroup"));
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find(':');
        // Only the first two colons split the line, so the path may hold more: 5:cpu,memory:/a:b
        // gives the id 5, the controllers cpu,memory and the path /a:b.
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string_view id = std::string_view(line).substr(0, first);
        const std::string_view controllers =
            std::string_view(line).substr(first + 1, second - first - 1);
        const bool match = hierarchy == Hierarchy::V2 ? id == "0" && controllers.empty()
                                                      : ListHas(controllers, "memory");
        if (match) {
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

// The names from the mount's top down to the group, or nullopt when the group lies outside
// what the mount shows (another namespace's view).
std::optional<std::vector<std::string>> GroupBelowMount(const std::string& group,
                                                        const std::string& mountRoot) {
    std::string_view rest = group;
    // A root of / becomes empty text, which every group path starts with. Any other root must be
    // followed by a slash or the end, so /ab is not taken as lying below /a. Group /a/b/c under
    // root /a gives the names b and c.
    const std::string_view top = mountRoot == "/" ? std::string_view() : mountRoot;
    if (rest.substr(0, top.size()) != top ||
        (rest.size() > top.size() && rest[top.size()] != '/')) {
        return std::nullopt;
    }
    rest.remove_prefix(top.size());
    std::vector<std::string> names;
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == '/') {
            rest.remove_prefix(1);
        }
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        // Following this would climb above the mount's top, so the group counts as outside it.
        if (name == "..") {
            return std::nullopt;
        }
        if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    return names;
}

// An empty side means no known limit, so the other side wins; the result is empty only when both
// are.
std::optional<std::uint64_t> Smaller(std::optional<std::uint64_t> a,
                                     std::optional<std::uint64_t> b) {
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return std::min(*a, *b);
}

// Limit less usage in one group folder; inactive file pages count as free.
std::optional<std::uint64_t> HeadroomIn(const fs::path& folder, Hierarchy hierarchy) {
    const bool v2 = hierarchy == Hierarchy::V2;
    const std::optional<std::uint64_t> limit =
        NumberIn(folder / (v2 ? "memory.max" : "memory.limit_in_bytes"));
    if (!limit) {
        return std::nullopt;
    }
    // Unreadable usage counts as 0, which leaves the whole limit as headroom.
    std::uint64_t usage =
        NumberIn(folder / (v2 ? "memory.current" : "memory.usage_in_bytes")).value_or(0);
    // In v1 the total_ figure takes in the descendants as well; the plain one is the fallback.
    std::optional<std::uint64_t> inactive =
        FieldOf(folder / "memory.stat", v2 ? "inactive_file" : "total_inactive_file");
    if (!inactive && !v2) {
        inactive = FieldOf(folder / "memory.stat", "inactive_file");
    }
    // Both steps are clamped, since the files are read at different moments and an unsigned
    // subtraction below zero would wrap to a huge number. Limit 1000, usage 700 and inactive 200
    // give usage 500 and headroom 500; usage at or over the limit gives 0.
    usage -= std::min(usage, inactive.value_or(0));
    return *limit > usage ? *limit - usage : 0;
}

// The first mount that shows the group and has its folder decides the answer, even when no level
// there has a limit and the answer is empty.
std::optional<std::uint64_t> HierarchyHeadroom(const fs::path& root, Hierarchy hierarchy) {
    const std::optional<std::string> group = FindGroup(root, hierarchy);
    if (!group) {
        return std::nullopt;
    }
    for (const Mount& mount : FindMounts(root, hierarchy)) {
        const std::optional<std::vector<std::string>> names = GroupBelowMount(*group, mount.root);
        if (!names) {
            continue;
        }
        // Every level from the mount's top down to the process's group: an ancestor's limit
        // binds too, and its usage includes its other children.
        std::vector<fs::path> levels{Under(root, mount.point)};
        for (const std::string& name : *names) {
            levels.push_back(levels.back() / name);
        }
        std::error_code error;
        // The error_code overload does not throw; a folder that is absent or cannot be examined
        // moves the search on to the next mount.
        if (!fs::is_directory(levels.back(), error)) {
            continue;
        }
        std::optional<std::uint64_t> least;
        for (const fs::path& level : levels) {
            least = Smaller(least, HeadroomIn(level, hierarchy));
        }
        return least;
    }
    return std::nullopt;
}

// Asks the running system whatever root is, so a test tree without MemAvailable still gets real
// figures from here.
std::optional<std::uint64_t> SysinfoAvailable() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        return std::nullopt;
    }
    // The fields count units of mem_unit bytes; they are widened first so that neither sum nor
    // product is worked out in a narrower type.
    return (static_cast<std::uint64_t>(info.freeram) + static_cast<std::uint64_t>(info.bufferram)) *
           info.mem_unit;
}

} // namespace

std::optional<std::uint64_t> MemAvailableBytes(const fs::path& root) {
    const auto kib = FieldOf(Under(root, "/proc/meminfo"), "MemAvailable:");
    // Checked before multiplying, which could wrap: the largest value let through is 2^54 - 1 KiB.
    if (!kib || *kib > std::numeric_limits<std::uint64_t>::max() / 1024) {
        return std::nullopt;
    }
    return *kib * 1024;
}

std::optional<std::uint64_t> GroupHeadroomBytes(const fs::path& root) {
    return Smaller(HierarchyHeadroom(root, Hierarchy::V2),
                   HierarchyHeadroom(root, Hierarchy::V1Memory));
}

std::optional<std::uint64_t> AddressSpaceInUseBytes(const fs::path& root) {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // The first number in statm is the total program size in pages: 2500 pages of 4096 bytes give
    // 10240000.
    if (const auto pages = NumberIn(Under(root, "/proc/self/statm")); pages && pageSize > 0) {
        return *pages * static_cast<std::uint64_t>(pageSize);
    }
    if (const auto kib = FieldOf(Under(root, "/proc/self/status"), "VmSize:")) {
        return *kib * 1024;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> AddressSpaceLimitBytes() {
    rlimit limit{};
    // A failed call is treated like an unlimited one.
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t AvailableMemoryBytes(const fs::path& root,
                                   std::optional<std::uint64_t> addressSpaceLimit) {
    std::optional<std::uint64_t> memory = MemAvailableBytes(root);
    if (!memory) {
        memory = SysinfoAvailable();
    }
    std::optional<std::uint64_t> addressSpace;
    if (addressSpaceLimit) {
        // If the use cannot be read it counts as 0, so the whole limit is taken as free.
        const std::uint64_t inUse = AddressSpaceInUseBytes(root).value_or(0);
        addressSpace = *addressSpaceLimit > inUse ? *addressSpaceLimit - inUse : 0;
    }
    // With 8 GiB available, 2 GiB of group headroom and 3 GiB of address space, the result is 2
    // GiB. When nothing at all is known it is 0, so the caller sees no memory rather than no
    // limit.
    return Smaller(Smaller(memory, GroupHeadroomBytes(root)), addressSpace).value_or(0);
}

std::uint64_t AvailableMemoryBytes() {
    return AvailableMemoryBytes("/", AddressSpaceLimitBytes());
}

} // namespace morva
