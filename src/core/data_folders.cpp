/*
 * Names the client's data and cache folders and checks that a folder can be used.
 * prepare_client_folder creates the folder, confirms what stands at that path, then creates and
 * deletes a small probe file; the first step that fails supplies the reason in the returned line.
 */
#include "core/data_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/atomic_file.h"

namespace vexo {
namespace {

constexpr char kSavedServersFile[] = "servidores-salvos.json";
constexpr char kProbeFile[] = ".teste-de-gravacao";

std::string problem(std::string_view what, const std::filesystem::path& folder, std::string_view reason) {
  return "a pasta " + std::string(what) + " " + folder.string() + " " + std::string(reason);
}

bool is_space_problem(int error_number) { return error_number == ENOSPC || error_number == EDQUOT; }

}  // namespace

ClientFolders client_folders(std::string_view identifier, const std::filesystem::path& user_data_dir,
                             const std::filesystem::path& user_cache_dir) {
  return {user_data_dir / identifier, user_cache_dir / identifier};
}

std::filesystem::path saved_servers_file(const ClientFolders& folders) { return folders.data / kSavedServersFile; }

std::optional<std::string> prepare_client_folder(const std::filesystem::path& folder, std::string_view what) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  struct stat info {};
  // This check decides, not the result of create_directories. The creation error is preferred for
  // the text because it tells why the folder is missing; errno from stat serves when creation
  // reported none.
  if (::stat(folder.c_str(), &info) != 0) {
    return problem(what, folder, "não pôde ser criada (" + describe_write_error(error ? error.value() : errno) + ")");
  }
  if (!S_ISDIR(info.st_mode)) return problem(what, folder, "não é uma pasta (há um arquivo com esse nome)");

  // Permissions say little for root or on a read-only mount: only a real write tells.
  const std::filesystem::path probe = folder / kProbeFile;
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    // No space or no quota left counts as usable, so a full disk does not stop the start.
    if (is_space_problem(errno)) return std::nullopt;
    return problem(what, folder, "não aceita gravação (" + describe_write_error(errno) + ")");
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return std::nullopt;
}

}  // namespace vexo
