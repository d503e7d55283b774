#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexo {

// Small files the client keeps of its own (saved servers, remembered answers). A write either
// replaces the whole file or leaves the old one untouched: the new content goes to a temporary file
// in the same folder, is flushed to the disk, and only then takes the file's name.

// Nothing on success; otherwise a short Portuguese reason ("disco cheio", "pasta sem permissão de
// escrita", ...). Blocks on the disk: call it off the main loop.
std::optional<std::string> write_file_atomically(const std::filesystem::path& path, std::string_view content);

// The whole file; nothing when it does not exist or cannot be read. Reads at most `max_bytes`:
// a larger file is not ours and is not read.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes = 1 << 20);

// The Portuguese reason for a system error number, as write_file_atomically gives it.
std::string describe_write_error(int error_number);

}  // namespace vexo
