#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexo {

// The folders and files of downloads. Everything here but choose_download_folder may block on the
// disk: run it off the main loop.

// The folder downloads go to: the desktop's download folder, unless the desktop names none or names
// the home folder itself (its way of saying there is none); then "Downloads" in the home folder.
std::filesystem::path choose_download_folder(const char* desktop_folder, const std::filesystem::path& home);

// Creates `folder` and its parents when missing. Nothing on success, else a short Portuguese reason.
std::optional<std::string> ensure_folder(const std::filesystem::path& folder);

// A new, empty folder of the client's own inside `folder`, in which the engine writes one download:
// no one else creates files there, so whatever the engine replaces, truncates or deletes (it deletes
// its destination when a download fails) is only ever its own partial file.
struct PrivateFolder {
  std::filesystem::path path;  // empty on failure
  std::string failure;
};
PrivateFolder make_private_folder(const std::filesystem::path& folder);

// Removes a private folder with whatever the engine left in it.
void remove_private_folder(const std::filesystem::path& folder);

// Removes the private folders a client that ended in the middle of a download left in `folder`: only
// folders of ours (by name, not links), holding nothing but partial downloads. Call it only when no
// download runs.
void remove_left_private_folders(const std::filesystem::path& folder);

// Gives the finished `file` the first free name in `folder` among numbered_name(name, 0, 1, …).
// An existing entry of that name (file, folder, link) is never replaced, truncated or deleted, also
// when another download takes the same name at the same moment: the name is taken by an operation
// that fails when it exists, and the next name is tried.
inline constexpr int kMaxNumberedNames = 1000;
struct MoveOutcome {
  std::string name;     // the name the file took; empty on failure
  std::string failure;  // a short Portuguese reason on failure (the file stays where it was)
};
MoveOutcome move_to_free_name(const std::filesystem::path& file, const std::filesystem::path& folder,
                              std::string_view name);

namespace detail {
// The three ways to put `from` at `to` only when nothing is there, in the order they are tried: a
// rename that refuses to replace; a hard link and unlink where the file system has no such rename;
// an exclusive copy where it has no hard links either. 0 on success, else the system error number
// (EEXIST: the name is taken).
int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
int link_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
int copy_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
}  // namespace detail

}  // namespace vexo
