#pragma once

// The operator's remembered answers to servers asking to show notifications, in a small file of the
// data folder, and what the engine needs of them: new web processes start knowing them, so a page
// that only looks at Notification.permission sees the answer too.

#include <webkit/webkit.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/notification_answers.h"

namespace vexo {

class NotificationStore : public std::enable_shared_from_this<NotificationStore> {
 public:
  // Reads the file: once, at start-up, before any page exists.
  explicit NotificationStore(std::filesystem::path file);

  std::optional<NotificationAnswer> find(const std::string& origin) const { return answers_.find(origin); }
  // Remembers the answer now and writes the file off the main loop.
  void remember(const std::string& origin, NotificationAnswer answer);
  // Hands the answers to the web processes the context starts from now on.
  void tell_engine(WebKitWebContext* context) const;

 private:
  void write();

  std::filesystem::path file_;
  NotificationAnswers answers_;
  bool writing_ = false;
  bool changed_while_writing_ = false;
};

}  // namespace vexo
