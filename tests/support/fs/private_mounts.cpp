#include "support/fs/private_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

bool write_text(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// Without root, a user namespace maps the caller to root inside it, which may then mount.
bool enter_user_namespace() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  write_text("/proc/self/setgroups", "deny");
  return write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

bool enter_private_mounts() {
  if (unshare(CLONE_NEWNS) != 0 && !enter_user_namespace()) return false;
  // Mounts made from now on stay in this namespace.
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool private_mounts_available() {
  const pid_t pid = fork();
  if (pid == 0) {
    char folder[] = "/tmp/vexo-mount-XXXXXX";
    const bool ok = mkdtemp(folder) && enter_private_mounts() && mount_small_filesystem(folder, 1 << 20);
    if (ok) umount(folder);
    rmdir(folder);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool mount_small_filesystem(const std::filesystem::path& where, std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  return mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool set_read_only(const std::filesystem::path& folder, bool read_only) {
  if (!read_only) return umount(folder.c_str()) == 0;
  // A bind mount of the folder onto itself can be made read-only on its own.
  return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

std::filesystem::path fill_filesystem(const std::filesystem::path& folder) {
  const std::filesystem::path filler = folder / "enchimento";
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return filler;
  const std::vector<char> block(64 * 1024, 'x');
  std::size_t size = block.size();
  while (size > 0) {
    const ssize_t written = write(fd, block.data(), size);
    if (written < 0) {
      if (errno != ENOSPC) break;
      size /= 2;  // fill the last partial blocks too
      continue;
    }
  }
  fsync(fd);
  close(fd);
  return filler;
}

}  // namespace vexo::test
