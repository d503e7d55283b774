/*
 * Prepares the folders of downloads and brings a finished file to a name nobody else holds. A
 * private folder is made inside the download folder, the finished file leaves it through
 * move_to_free_name, and remove_private_folder deletes what remains. The placing functions hand
 * back system error numbers, which become Portuguese text only at the outer functions.
 */
#include "core/download_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/atomic_file.h"
#include "core/download_names.h"
#include "core/unique_fd.h"

namespace vexo {
namespace {

// mkdtemp needs the six X at the very end. remove_left_private_folders derives its prefix and
// length from this same pattern, so folders made under an earlier pattern would no longer be
// recognised after a change.
constexpr char kPrivateFolderPattern[] = ".vexo-download-XXXXXX";

std::string describe_folder_error(int error_number) {
  if (error_number == ENOENT || error_number == ENOTDIR) return "a pasta não existe";
  return describe_write_error(error_number);
}

// Copies until end of file. A write may take fewer bytes than asked, so the inner loop continues
// from `done`; calls interrupted by a signal are repeated. On false, errno still holds the cause
// for the caller.
bool copy_contents(int from, int to) {
  char buffer[64 * 1024];
  while (true) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t written = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return false;
      done += written;
    }
  }
}

// The file system cannot do what was asked in this way: try the next one.
bool unsupported(int error_number) {
  // EEXIST must stay out of this list: a taken name has to end the attempt, so that
  // move_to_free_name goes on to the next number.
  return error_number == EINVAL || error_number == ENOSYS || error_number == ENOTSUP || error_number == EOPNOTSUPP ||
         error_number == EPERM || error_number == EMLINK;
}

// Puts `from` at `to`, in the first of the three ways the file system supports.
int place_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  int status = detail::rename_without_replacing(from, to);
  if (!unsupported(status)) return status;
  status = detail::link_without_replacing(from, to);
  if (!unsupported(status)) return status;
  return detail::copy_without_replacing(from, to);
}

// "/home/operador/" and "/home/operador" name one folder.
std::filesystem::path normal(const std::filesystem::path& path) {
  std::filesystem::path out = path.lexically_normal();
  // A trailing slash leaves an empty last component after normalising, and parent_path drops just
  // that: "/home/operador/" becomes "/home/operador".
  if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
  return out;
}

}  // namespace

std::filesystem::path choose_download_folder(const char* desktop_folder, const std::filesystem::path& home) {
  // Compared as written, without asking the disk: the desktop writes the home folder as "$HOME/".
  if (desktop_folder && *desktop_folder && normal(desktop_folder) != normal(home)) return desktop_folder;
  return home / "Downloads";
}

std::optional<std::string> ensure_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return describe_folder_error(error.value());
  if (!std::filesystem::is_directory(folder, error)) return describe_folder_error(ENOTDIR);
  return std::nullopt;
}

PrivateFolder make_private_folder(const std::filesystem::path& folder) {
  std::string pattern = (folder / kPrivateFolderPattern).string();
  // mkdtemp writes the chosen name into `pattern` itself, which is why the string is mutable and
  // is returned as the path. The new folder is open to its owner only.
  if (!::mkdtemp(pattern.data())) return {{}, describe_folder_error(errno)};
  return {pattern, {}};
}

void remove_private_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void remove_left_private_folders(const std::filesystem::path& folder) {
  // sizeof counts the terminating null: 22 - 1 - 6 leaves the 15 characters before the X's.
  constexpr std::string_view kPrefix(kPrivateFolderPattern, sizeof kPrivateFolderPattern - 1 - 6);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != sizeof kPrivateFolderPattern - 1 || !name.starts_with(kPrefix)) continue;
    std::error_code status_error;
    // symlink_status does not follow links, so a link with a matching name is passed over. A
    // failed query gives another type and is skipped too.
    if (entry.symlink_status(status_error).type() != std::filesystem::file_type::directory) continue;
    remove_private_folder(entry.path());
  }
}

// The name is never checked beforehand, since another process could take it between check and
// move; the placing call itself reports EEXIST. Numbers run from 0, the plain name, to 999, and
// any other error ends the search at once.
MoveOutcome move_to_free_name(const std::filesystem::path& file, const std::filesystem::path& folder,
                              std::string_view name) {
  for (int n = 0; n < kMaxNumberedNames; ++n) {
    std::string candidate = numbered_name(name, n);
    const int status = place_without_replacing(file, folder / candidate);
    if (status == 0) return {std::move(candidate), {}};
    if (status != EEXIST) return {{}, describe_folder_error(status)};
  }
  return {{}, "há arquivos demais com esse nome na pasta"};
}

namespace detail {

// The kernel tests and renames in one step, so nothing can appear at `to` in between.
int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// link fails with EEXIST when `to` exists. For a moment the file has both names; only then is the
// old one removed.
int link_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int copy_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) return errno;
  // O_EXCL: the name is ours only if this call created it, so undoing a failed copy removes nothing else.
  UniqueFd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (target.get() < 0) return errno;
  // The steps stop at the first failure. The source is unlinked only after the copy has been
  // written, flushed and closed, so a failure leaves it in place.
  if (!copy_contents(source.get(), target.get()) || ::fsync(target.get()) != 0 || target.close() != 0) {
    // Saved before the unlink below, which may overwrite errno.
    const int error_number = errno;
    ::unlink(to.c_str());
    return error_number;
  }
  ::unlink(from.c_str());
  return 0;
}

}  // namespace detail

}  // namespace vexo
