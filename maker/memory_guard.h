#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace morva {

// What the system would still give this process, each read from the files under root
// ("/" in the program, a fake tree in tests). nullopt: no such limit, or nothing readable.

// MemAvailable of root/proc/meminfo.
std::optional<std::uint64_t> MemAvailableBytes(const std::filesystem::path& root);

// The least that the process's own memory control groups still allow: its group and every
// ancestor up to the top of the hierarchy, cgroup v2 and the v1 memory controller alike,
// each as its limit less its usage. Inactive file pages count as free, since the kernel
// takes them back before it kills anyone.
std::optional<std::uint64_t> GroupHeadroomBytes(const std::filesystem::path& root);

// The address space the process already uses, from root/proc/self/statm (or status).
std::optional<std::uint64_t> AddressSpaceInUseBytes(const std::filesystem::path& root);

// The soft RLIMIT_AS of the process; nullopt when unlimited.
std::optional<std::uint64_t> AddressSpaceLimitBytes();

// The smallest of the three: MemAvailable (sysinfo when it cannot be read), the groups'
// headroom and the address-space limit less what is in use.
std::uint64_t AvailableMemoryBytes(const std::filesystem::path& root,
                                   std::optional<std::uint64_t> addressSpaceLimit);
// The same for this process, on the real system.
std::uint64_t AvailableMemoryBytes();

} // namespace morva
