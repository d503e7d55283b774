#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo {

// The start page keeps its saved servers in its own storage, under two keys. The engine may lose that
// storage (a full disk, a damaged database, a crash before it wrote), so the host keeps a copy of both
// values, exactly as the page stored them, in a small file of its own.
inline constexpr std::string_view kServersKey = "vexo-servidores";
inline constexpr std::string_view kLastServerKey = "vexo-ultimo";

struct SavedServers {
  std::optional<std::string> servidores;  // nothing: the key is absent
  std::optional<std::string> ultimo;
  bool operator==(const SavedServers&) const = default;
};

// What the page hands over replaces the copy key by key; an absent value keeps the copy's, because
// the page never removes a key and an absent one only means the engine lost it.
SavedServers merge_saved_servers(const std::optional<SavedServers>& copy, const SavedServers& page);

// The copy's file content, and back; a file that is not a copy of ours reads as nothing.
std::string serialise_saved_servers(const SavedServers& saved);
std::optional<SavedServers> parse_saved_servers(std::string_view text);

// Largest value the page may hand over for one key: far more than any list of servers.
inline constexpr std::size_t kMaxSavedValueBytes = 256 * 1024;

// The script that, at the start of each start-page document and before the page's own script reads
// its storage, puts the copy's values back where they differ and leaves the copy on the document
// ("data-vexo-copia") for the page to fall back on. Runs in the bridge's isolated world, only in the
// top document of the local origin. Without a copy it does nothing.
std::string restore_script(const std::optional<SavedServers>& copy);

}  // namespace vexo
