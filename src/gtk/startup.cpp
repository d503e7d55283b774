#include "gtk/startup.h"

#include <curl/curl.h>
#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "core/commands.h"
#include "gtk/engine.h"
#include "gtk/locale.h"
#include "gtk/menu.h"
#include "gtk/probe_runner.h"
#include "gtk/render_policy.h"
#include "gtk/windows.h"

namespace vexo {
namespace {

constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

struct ConfigJob {
  GeneratedConfig config;
  bool ok = false;
};

void* create_config(void* data) {
  pthread_setname_np(pthread_self(), "vexo-config");
  auto* job = static_cast<ConfigJob*>(data);
  try {
    job->config = make_generated_config();
    job->ok = !job->config.assets.empty();
  } catch (...) {
    job->ok = false;
  }
  return nullptr;
}

// The engine keeps everything the operator saved in these folders and fails hard on one it cannot use:
// check them first, and say which one and why.
bool client_folders_usable(const AppIdentity& identity) {
  const ClientFolders folders = user_client_folders(identity);
  for (const auto& [folder, what] : {std::pair{folders.data, "de dados"}, std::pair{folders.cache, "de cache"}}) {
    if (const auto problem = prepare_client_folder(folder, what)) {
      std::fprintf(stderr, "o aplicativo Vexo não abriu: %s\n", problem->c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

bool make_config_on_thread(GeneratedConfig& config) {
  ConfigJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConfigThreadStack);
  pthread_t thread;
  const int status = pthread_create(&thread, &attributes, create_config, &job);
  pthread_attr_destroy(&attributes);
  if (status != 0) {
    std::fprintf(stderr, "não foi possível criar a thread de configuração com pilha de 8 MiB: %s\n",
                 std::strerror(status));
    return false;
  }
  pthread_join(thread, nullptr);
  if (!job.ok) {
    std::fprintf(stderr, "a criação da configuração gerada do aplicativo falhou\n");
    return false;
  }
  config = std::move(job.config);
  return true;
}

std::unique_ptr<Shell> build_client() {
  // Already done by run_client; repeated here for clients started in-process (tests), where it
  // changes nothing unless the environment was changed since.
  use_portuguese_texts();
  ShellBuilder builder;
  builder.command_table(decide_command);
  builder.menu_builder(build_menu);
  builder.on_menu_event(handle_menu_event);
  builder.setup(setup_main_window);

  GeneratedConfig config;
  if (!make_config_on_thread(config)) return nullptr;
  if (!client_folders_usable(config.identity)) return nullptr;

  prepare_render_policy();  // before GTK starts: it reads its renderer and GL settings then
  std::string error;
  auto shell = builder.build(std::move(config), error);
  if (!shell) std::fprintf(stderr, "o aplicativo Vexo não abriu: %s\n", error.c_str());
  return shell;
}

int run_client() {
  use_portuguese_texts();  // first: it changes the environment, before any thread or GTK exists
  curl_global_init(CURL_GLOBAL_DEFAULT);  // before any probe thread exists
  auto shell = build_client();
  if (!shell) return kExitStartupFailed;
  const int status = shell->run();
  // The program does not wait for probes: those still running end as soon as they notice, and use
  // nothing that ending the process destroys.
  stop_probes();
  return status;
}

}  // namespace vexo
