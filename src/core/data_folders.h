#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexo {

// The client's folders under the user's data and cache folders, named after its identifier: the first
// holds the saved servers and the servers' logins and storage, the second only what can be fetched
// again.
struct ClientFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};
ClientFolders client_folders(std::string_view identifier, const std::filesystem::path& user_data_dir,
                             const std::filesystem::path& user_cache_dir);

// The copy of the saved servers that the host keeps in the data folder.
std::filesystem::path saved_servers_file(const ClientFolders& folders);

// Makes sure `folder` is a folder the client can write in, creating it when missing. Nothing when it
// is; otherwise one Portuguese line naming the folder and the problem. A full disk is no reason not
// to start: what is saved stays readable, and the operator is told when a change cannot be kept.
std::optional<std::string> prepare_client_folder(const std::filesystem::path& folder, std::string_view what);

}  // namespace vexo
