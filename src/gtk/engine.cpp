#include "gtk/engine.h"

#include "gtk/local_scheme.h"
#include "gtk/render_policy.h"

namespace vexo {
namespace {

constexpr char kEngineKey[] = "vexo-engine";

std::string per_user_folder(const char* base, const std::string& identifier) {
  GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

}  // namespace

Engine::Engine(const GeneratedConfig& config) : config_(config) {
  context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  register_local_scheme(context_.get(), config_.assets);

  const std::string data = per_user_folder(g_get_user_data_dir(), config_.identity.identifier);
  const std::string cache = per_user_folder(g_get_user_cache_dir(), config_.identity.identifier);
  session_ = GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new(data.c_str(), cache.c_str()));

  settings_ = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  // Server pages open their secondary windows from scripts, not only from clicks.
  webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(), TRUE);
  apply_render_policy(settings_.get());
}

Engine::~Engine() = default;

void Engine::install(GtkApplication* app, const GeneratedConfig& config) {
  g_object_set_data_full(G_OBJECT(app), kEngineKey, new Engine(config), delete_user_data<Engine>);
}

Engine& Engine::of(GtkApplication* app) {
  return *static_cast<Engine*>(g_object_get_data(G_OBJECT(app), kEngineKey));
}

}  // namespace vexo
