#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/display_session.h"

namespace vexo::bench {

// A program under test and how it is started.
struct Program {
  enum class Kind { client, bare, chromium };
  std::string name;  // as printed and as the JSON key
  Kind kind = Kind::client;
  std::string executable;
  std::vector<std::string> arguments;                         // before the URL, for the peers
  std::vector<std::pair<std::string, std::string>> environment;  // added to the common one
};

// One user's data: home, XDG folders and (for Chromium) its profile. A fresh one is a first start;
// keeping it between starts makes them warm.
class Profile {
 public:
  Profile();
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// Starts the program in a session of its own on the benchmark's display, with `profile` as its
// user's data; `url` is what a peer opens (the client opens its start page, and from there the
// server its profile remembers). Standard output and error go to `log`.
pid_t launch(const Program& program, const Profile& profile, const DisplaySession& session, const std::string& url,
             const std::filesystem::path& log);

// Saves `base` in the client's data in `profile` as the server to reopen (runs the primer and waits
// for it); false when that failed.
bool save_server(const Profile& profile, const DisplaySession& session, const std::string& base,
                 const std::filesystem::path& log);

// Chromium from Debian's package, when it is installed; empty otherwise.
std::string find_chromium();

}  // namespace vexo::bench
