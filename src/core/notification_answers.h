#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// The operator's answers to servers asking to show notifications, one per server origin
// ("http://127.0.0.1:8080"), kept in a small JSON file of the data folder across restarts.
enum class NotificationAnswer { kAllow, kBlock };

class NotificationAnswers {
 public:
  // At most this many servers are remembered; answering one more forgets the oldest answer.
  static constexpr std::size_t kMaxOrigins = 200;

  // The file's content; anything unreadable (or an entry that is not a web origin) reads as no answer.
  static NotificationAnswers parse(std::string_view json);
  std::string serialise() const;

  std::optional<NotificationAnswer> find(std::string_view origin) const;
  // A new answer for `origin` replaces its old one and becomes the newest.
  void remember(std::string_view origin, NotificationAnswer answer);

  std::vector<std::string> origins_with(NotificationAnswer answer) const;

 private:
  struct Entry {
    std::string origin;
    NotificationAnswer answer;
  };
  std::vector<Entry> entries_;  // oldest first
};

}  // namespace vexo
