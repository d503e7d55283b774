#include "gtk/startup.h"

#include <curl/curl.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/commands.h"
#include "gtk/background.h"
#include "gtk/menu.h"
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
  ShellBuilder builder;
  builder.command_table(decide_command);
  builder.menu_builder(build_menu);
  builder.on_menu_event(handle_menu_event);
  builder.setup(setup_main_window);

  GeneratedConfig config;
  if (!make_config_on_thread(config)) return nullptr;

  prepare_render_policy();  // before GTK starts: it reads its renderer and GL settings then
  std::string error;
  auto shell = builder.build(std::move(config), error);
  if (!shell) std::fprintf(stderr, "o aplicativo Vexo não abriu: %s\n", error.c_str());
  return shell;
}

int run_client() {
  curl_global_init(CURL_GLOBAL_DEFAULT);  // before any probe thread exists
  auto shell = build_client();
  if (!shell) return kExitStartupFailed;
  const int status = shell->run();
  // A probe still waiting on the network ends within its time limit; let it, rather than tear the
  // process down under it.
  wait_for_background_work(std::chrono::seconds(4));
  return status;
}

}  // namespace vexo
