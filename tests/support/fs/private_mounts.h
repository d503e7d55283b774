#pragma once

// Real file-system faults for data-safety tests: a small tmpfs that can be filled, a folder made
// read-only by the kernel (which stops root too). They live in a mount namespace of the calling
// process's own, so nothing leaks to the machine; enter it right after fork, while the process has a
// single thread.

#include <cstddef>
#include <filesystem>

namespace vexo::test {

// Whether this machine lets a test make mounts of its own (root, or an unprivileged user namespace).
bool private_mounts_available();

// Moves the calling process into a mount namespace of its own; false when the machine refuses.
bool enter_private_mounts();

bool mount_small_filesystem(const std::filesystem::path& where, std::size_t bytes);
// Makes `folder` read-only, or writable again.
bool set_read_only(const std::filesystem::path& folder, bool read_only);

// Fills the file system of `folder` until it refuses another byte; the filler is the returned file.
std::filesystem::path fill_filesystem(const std::filesystem::path& folder);

}  // namespace vexo::test
