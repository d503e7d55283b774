/*
 * Replaces a file in one step and reads files up to a size limit. A write goes to a temporary
 * file, which is flushed, closed and then renamed over the target, so readers find either the old
 * content or the new, never a part.
 */
#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/unique_fd.h"

namespace vexo {
namespace {

// A write may take only some of the bytes; the loop goes on with the rest and retries after a
// signal.
bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The rename is only durable once the folder itself is on the disk.
void sync_folder(const std::filesystem::path& folder) {
  // Failure is not reported, as the new file is already in place by then.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

std::string describe_write_error(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT: return "disco cheio";
    case EROFS: return "disco somente leitura";
    case EACCES:
    case EPERM: return "pasta sem permissão de escrita";
    case ENOENT:
    case ENOTDIR: return "a pasta de dados não existe";
    case EIO: return "erro de leitura ou gravação no disco";
    default: return "erro " + std::to_string(error_number) + " do sistema";
  }
}

std::optional<std::string> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path folder = path.parent_path();
  // Kept in the target's folder because rename() cannot cross file systems. mkostemp() overwrites
  // the X's in this string with the real name.
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return describe_write_error(errno);
  // Takes the error number by value, since unlink() may change errno.
  const auto fail = [&](int error_number) {
    ::unlink(temporary.c_str());
    return describe_write_error(error_number);
  };
  if (::fchmod(fd.get(), 0600) != 0) return fail(errno);
  if (!write_all(fd.get(), content)) return fail(errno);
  // Must precede the rename, or a crash could leave the final name on incomplete content.
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.close() != 0) return fail(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
  sync_folder(folder);
  return std::nullopt;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > max_bytes) {
    return std::nullopt;
  }
  std::string content;
  char buffer[16384];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    // Checked again because the file can grow after fstat().
    if (content.size() > max_bytes) return std::nullopt;
  }
  return content;
}

}  // namespace vexo
