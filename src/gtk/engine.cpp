#include "gtk/engine.h"

#include "gtk/local_scheme.h"

namespace vexo {
namespace {

constexpr char kEngineKey[] = "vexo-engine";

}  // namespace

ClientFolders user_client_folders(const AppIdentity& identity) {
  return client_folders(identity.identifier, g_get_user_data_dir(), g_get_user_cache_dir());
}

Engine::Engine(const GeneratedConfig& config)
    : config_(config), folders_(user_client_folders(config.identity)) {
  context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  register_local_scheme(context_.get(), config_.assets);

  session_ = GObjectPtr<WebKitNetworkSession>::adopt(
      webkit_network_session_new(folders_.data.c_str(), folders_.cache.c_str()));

  settings_ = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  // Server pages open their secondary windows from scripts, not only from clicks.
  webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(), TRUE);
}

Engine::~Engine() = default;

void Engine::install(GtkApplication* app, const GeneratedConfig& config) {
  g_object_set_data_full(G_OBJECT(app), kEngineKey, new Engine(config), delete_user_data<Engine>);
}

Engine& Engine::of(GtkApplication* app) {
  return *static_cast<Engine*>(g_object_get_data(G_OBJECT(app), kEngineKey));
}

}  // namespace vexo
