#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/saved_servers.h"

namespace vexo {

// The host's copy of the start page's saved servers, in the data folder. The page hands every change
// over (`guardar_servidores`) and goes on only once the copy is on the disk; every start-page
// document gets the copy back into its storage before its own script reads it, so a storage the
// engine lost or damaged comes back whole.
class SavedServersCopy {
 public:
  // Reads the copy (if any) from `file`; the application owns the result.
  static void install(GtkApplication* app, std::filesystem::path file);
  static SavedServersCopy& of(GtkApplication* app);

  // Adds the restoring script to a new web view's content.
  void prepare(WebKitUserContentManager* content) const;

  // Writes `values` unless they are what the disk already holds, off the main loop and in order;
  // `done` runs on the main loop with nothing, or with the Portuguese text for the operator.
  using Done = std::function<void(const std::optional<std::string>& failure)>;
  void save(GtkApplication* app, SavedServers page_values, Done done);

  ~SavedServersCopy();
  SavedServersCopy(const SavedServersCopy&) = delete;
  SavedServersCopy& operator=(const SavedServersCopy&) = delete;

  struct State;

 private:
  explicit SavedServersCopy(std::filesystem::path file);

  std::shared_ptr<State> state_;
};

}  // namespace vexo
