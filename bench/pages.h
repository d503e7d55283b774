#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/screen_watch.h"
#include "support/net/http_server.h"

namespace vexo::bench {

// What a page shows once painted, as the benchmark recognises it from outside.
struct PageLook {
  std::string title;
  Rgb colour;  // a colour that covers a good part of the page and nothing before it
};

// The start page's card: the client paints it from its embedded copy; the peers get the same file.
inline constexpr Rgb kStartPageCard{0x17, 0x1a, 0x1f};
// A server's first screen, a plain colour of its own.
inline constexpr Rgb kServerPageColour{0x2a, 0x6e, 0x3f};

// The sites the benchmark serves on 127.0.0.1, each answering the role query as an Ingest server
// of the build's role would.
class Site {
 public:
  enum class Kind {
    start_page,  // /inicio/index.html: the client's start page, with a stand-in for its bridge
    server,      // /: a server's first screen
    cycles,      // /: a server page that opens and closes secondary windows and tells how far it got
  };
  explicit Site(Kind kind, int cycles = 50);

  std::string base() const { return server_.base(); }
  std::string start_page_url() const { return base() + "/inicio/index.html"; }
  std::string root_url() const { return base() + "/"; }

  // When "/" was first asked for after `since` (the server's first screen).
  std::optional<std::chrono::steady_clock::time_point> root_requested_after(
      std::chrono::steady_clock::time_point since) const;

 private:
  void record_root_request();

  mutable std::mutex mutex_;
  std::vector<std::chrono::steady_clock::time_point> root_requests_;
  test::HttpServer server_;  // last: its threads stop before what they use goes
};

PageLook start_page_look();
PageLook server_page_look();

// The cycles page's titles: "pausa <n>" after n cycles, while it waits for the memory to be read;
// then "cinco abertas" with five secondary windows open, "cinco fechadas" once they are closed,
// "repouso" while it stays idle a while longer, and "fim".
inline constexpr char kCyclesPausePrefix[] = "pausa ";
inline constexpr char kFiveOpen[] = "cinco abertas";
inline constexpr char kFiveClosed[] = "cinco fechadas";
inline constexpr char kRest[] = "repouso";
inline constexpr char kCyclesDone[] = "fim";
// How long the page holds each pause; the benchmark reads the memory 2 s into it (15 s into the rest).
inline constexpr int kPauseMs = 4000;
inline constexpr int kRestMs = 17000;

}  // namespace vexo::bench
