#include "gtk/engine.h"

#include <memory>

#include "gtk/local_scheme.h"
#include "gtk/render_policy.h"

namespace vexo {
namespace {

constexpr char kEngineKey[] = "vexo-engine";

// The engine's processes shed what they can rebuild (caches first) once they hold a third of their
// limit, and more at half of it; none is ever ended for its size. The engine's own limit is the
// machine's memory up to 3 GiB, far above what an operator's pages need, so over a session that
// lasts days those shares would hardly ever be reached.
constexpr guint kPageProcessLimitMiB = 1024;
constexpr guint kNetworkProcessLimitMiB = 512;

using MemoryPressurePtr =
    std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)>;

MemoryPressurePtr memory_limit(guint mib) {
  MemoryPressurePtr settings(webkit_memory_pressure_settings_new(), webkit_memory_pressure_settings_free);
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), mib);
  return settings;
}

}  // namespace

ClientFolders user_client_folders(const AppIdentity& identity) {
  return client_folders(identity.identifier, g_get_user_data_dir(), g_get_user_cache_dir());
}

Engine::Engine(const GeneratedConfig& config)
    : config_(config), folders_(user_client_folders(config.identity)) {
  const auto page_limit = memory_limit(kPageProcessLimitMiB);
  context_ = GObjectPtr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", page_limit.get(), nullptr)));
  register_local_scheme(context_.get(), config_.assets);

  // For the network processes started from now on, so before the session starts its own.
  webkit_network_session_set_memory_pressure_settings(memory_limit(kNetworkProcessLimitMiB).get());
  session_ = GObjectPtr<WebKitNetworkSession>::adopt(
      webkit_network_session_new(folders_.data.c_str(), folders_.cache.c_str()));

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
