#include "gtk/notification_store.h"

#include <cstdio>

#include "core/atomic_file.h"
#include "gtk/background.h"

namespace vexo {
namespace {

// A file larger than this is not one the client wrote.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

GList* security_origins(const std::vector<std::string>& origins) {
  GList* list = nullptr;
  for (const std::string& origin : origins) {
    list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  return list;
}

void free_origins(GList* list) {
  g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace

// The read blocks the main loop once, at start-up, for a file of at most a few kilobytes on the
// local disk; the engine needs the answers before its first web process starts.
NotificationStore::NotificationStore(std::filesystem::path file)
    : file_(std::move(file)),
      answers_(NotificationAnswers::parse(read_small_file(file_, kMaxFileBytes).value_or(""))) {}

void NotificationStore::remember(const std::string& origin, NotificationAnswer answer) {
  answers_.remember(origin, answer);
  if (writing_) {
    changed_while_writing_ = true;  // written once the write under way is done: one writer at a time
    return;
  }
  write();
}

void NotificationStore::write() {
  writing_ = true;
  changed_while_writing_ = false;
  run_off_main_loop([weak = weak_from_this(), file = file_, content = answers_.serialise()]() -> MainLoopContinuation {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    const auto failure = write_file_atomically(file, content);
    if (failure) std::fprintf(stderr, "as respostas sobre notificações não foram gravadas: %s\n", failure->c_str());
    return [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->writing_ = false;
      if (self->changed_while_writing_) self->write();
    };
  });
}

void NotificationStore::tell_engine(WebKitWebContext* context) const {
  GList* allowed = security_origins(answers_.origins_with(NotificationAnswer::kAllow));
  GList* blocked = security_origins(answers_.origins_with(NotificationAnswer::kBlock));
  webkit_web_context_initialize_notification_permissions(context, allowed, blocked);
  free_origins(allowed);
  free_origins(blocked);
}

}  // namespace vexo
