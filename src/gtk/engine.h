#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/app_config.h"
#include "core/data_folders.h"
#include "gtk/gobject.h"

namespace vexo {

// The web-engine objects that every window of the application shares: one web context serving the
// local scheme, one persistent network session (page storage, cookies, caches) and one set of
// settings. Owned by the application, so they outlive every window.
// The client's folders for this user (XDG data and cache folders).
ClientFolders user_client_folders(const AppIdentity& identity);

class Engine {
 public:
  // Creates the engine for `app` from the generated configuration; the application owns it.
  static void install(GtkApplication* app, const GeneratedConfig& config);
  static Engine& of(GtkApplication* app);

  WebKitWebContext* context() const { return context_.get(); }
  WebKitNetworkSession* session() const { return session_.get(); }
  WebKitSettings* settings() const { return settings_.get(); }
  const GeneratedConfig& config() const { return config_; }
  const ClientFolders& folders() const { return folders_; }

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

 private:
  explicit Engine(const GeneratedConfig& config);

  GeneratedConfig config_;
  ClientFolders folders_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitNetworkSession> session_;
  GObjectPtr<WebKitSettings> settings_;
};

}  // namespace vexo
