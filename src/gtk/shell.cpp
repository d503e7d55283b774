/*
 * Builds the GTK application and connects the program's hooks to its life cycle.
 * ShellBuilder::build creates the application, connects its signals and registers it; in the
 * primary instance registration runs the startup handler, which installs the engine, the saved
 * servers and the menu. Shell::run then enters the loop, where activation opens the main window or
 * brings it back. Signal handlers cannot return an error, so they leave failures in Shell::State,
 * which build and run read afterwards.
 */
#include "gtk/shell.h"

#include <cstdio>

#include "gtk/browser_duties.h"
#include "gtk/engine.h"
#include "gtk/gobject.h"
#include "gtk/saved_servers_copy.h"
#include "gtk/windows.h"

namespace vexo {
namespace {

constexpr char kHooksKey[] = "vexo-hooks";
constexpr int kStartupFailureStatus = 101;

}  // namespace

// Lives on the heap because its address is the data of the startup and activate handlers: moving
// the unique_ptr into Shell leaves that address valid.
struct Shell::State {
  GeneratedConfig config;
  ShellHooks hooks;
  std::string startup_error;  // set when the menu could not be built
  bool set_up = false;
  // Zero means no failure of its own, so run returns the loop's status.
  int exit_status = 0;
};

namespace {

void on_menu_event(GSimpleAction*, GVariant* parameter, gpointer app) {
  const ShellHooks& hooks = shell_hooks(GTK_APPLICATION(app));
  if (hooks.menu_event_handler && parameter) {
    hooks.menu_event_handler(GTK_APPLICATION(app), g_variant_get_string(parameter, nullptr));
  }
}

void install_menu_event_action(GtkApplication* app) {
  auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kMenuEventAction, G_VARIANT_TYPE_STRING));
  // Tied to the application's lifetime without holding a reference, so the action it owns does not
  // keep it alive.
  g_signal_connect_object(action.get(), "activate", G_CALLBACK(on_menu_event), app, G_CONNECT_DEFAULT);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
}

// Runs in the primary instance only, while the application registers.
void on_startup(GApplication* application, gpointer data) {
  auto* state = static_cast<Shell::State*>(data);
  GtkApplication* app = GTK_APPLICATION(application);
  Engine::install(app, state->config);
  // Needs the engine installed above, whose folders say where the copy lies.
  SavedServersCopy::install(app, saved_servers_file(Engine::of(app).folders()));
  install_browser_duties(app);
  gtk_window_set_default_icon_name(state->config.identity.identifier.c_str());
  install_menu_event_action(app);
  if (!state->hooks.menu_builder) return;
  GError* raw_error = nullptr;
  auto menu = GObjectPtr<GMenuModel>::adopt(state->hooks.menu_builder(app, &raw_error));
  GErrorPtr error(raw_error);
  if (!menu) {
    // Startup has no way to fail, so the text waits here until build reads it after registration.
    state->startup_error = error ? error->message : "o menu não pôde ser montado";
    return;
  }
  gtk_application_set_menubar(app, menu.get());
}

void fail_setup(GtkApplication* app, Shell::State* state, GError* error) {
  std::fprintf(stderr, "a preparação da janela principal falhou: %s\n", error ? error->message : "erro desconhecido");
  // Quitting alone would let the loop end with status 0; run prefers this one, so the process
  // reports 101.
  state->exit_status = kStartupFailureStatus;
  g_application_quit(G_APPLICATION(app));
}

// The first activation opens the main window. Later ones come from a second start of the client:
// they bring the main window back, opening it again on the start page when it was closed.
void on_activate(GApplication* application, gpointer data) {
  auto* state = static_cast<Shell::State*>(data);
  GtkApplication* app = GTK_APPLICATION(application);
  if (state->set_up) {
    if (GtkWindow* main_window = find_window(app, kMainWindowLabel)) {
      gtk_window_present(main_window);
      return;
    }
  }
  // Read before set_up changes: only a failed first activation ends the program, while a failed
  // reopening leaves it running.
  const bool first = !state->set_up;
  state->set_up = true;
  GError* raw_error = nullptr;
  const bool ok = state->hooks.window_setup(app, &raw_error);
  GErrorPtr error(raw_error);
  if (!ok && first) fail_setup(app, state, error.get());
}

}  // namespace

Shell::Shell(GtkApplication* app, std::unique_ptr<State> state) : app_(app), state_(std::move(state)) {}

Shell::~Shell() {
  // Both handlers carry the raw state pointer and someone else may still hold the application, so
  // they go before the state is freed.
  g_signal_handlers_disconnect_by_data(app_, state_.get());
  g_object_unref(app_);
}

int Shell::run() {
  // The client takes no command-line arguments, so GApplication is given none to parse.
  const int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
  return state_->exit_status != 0 ? state_->exit_status : status;
}

void Shell::activate() { g_application_activate(G_APPLICATION(app_)); }

ShellBuilder& ShellBuilder::command_table(CommandTable table) {
  hooks_.command_table = table;
  return *this;
}
ShellBuilder& ShellBuilder::menu_builder(MenuBuilder builder) {
  hooks_.menu_builder = builder;
  return *this;
}
ShellBuilder& ShellBuilder::on_menu_event(MenuEventHandler handler) {
  hooks_.menu_event_handler = handler;
  return *this;
}
// The one hook activation calls without checking that it is set, so it must be given before the
// shell runs.
ShellBuilder& ShellBuilder::setup(WindowSetup window_setup) {
  hooks_.window_setup = window_setup;
  return *this;
}

std::unique_ptr<Shell> ShellBuilder::build(GeneratedConfig config, std::string& error) const {
  if (!gtk_init_check()) {
    error = "não foi possível abrir a tela gráfica (nenhum display disponível)";
    return nullptr;
  }
  // Copied because config is moved into the state before the application is created.
  const std::string app_id = config.identity.identifier;
  g_set_prgname(app_id.c_str());  // the window class, which desktop entries match
  g_set_application_name(config.identity.product_name.c_str());

  auto state = std::make_unique<Shell::State>();
  state->config = std::move(config);
  state->hooks = hooks_;
  GtkApplication* app = gtk_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  // A second copy of the hooks, owned by the application, lets code that has only the
  // GtkApplication reach them through shell_hooks.
  g_object_set_data_full(G_OBJECT(app), kHooksKey, new ShellHooks(hooks_), delete_user_data<ShellHooks>);
  g_signal_connect(app, "startup", G_CALLBACK(on_startup), state.get());
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), state.get());
  // From here the shell owns the application's reference, so each early return below also
  // disconnects and releases it.
  auto shell = std::unique_ptr<Shell>(new Shell(app, std::move(state)));

  // Without a session bus GApplication runs as an independent instance instead of failing.
  GError* raw_error = nullptr;
  // Startup is emitted inside this call, so both signals must be connected by now. In a second
  // instance registration succeeds without startup, and run only passes the activation on to the
  // first.
  const bool registered = g_application_register(G_APPLICATION(app), nullptr, &raw_error);
  GErrorPtr register_error(raw_error);
  if (!registered) {
    error = register_error ? register_error->message : "o aplicativo não pôde ser registrado";
    return nullptr;
  }
  if (!shell->state_->startup_error.empty()) {
    error = shell->state_->startup_error;
    return nullptr;
  }
  return shell;
}

// Valid only for an application made by ShellBuilder::build; the reference lasts as long as that
// application.
const ShellHooks& shell_hooks(GtkApplication* app) {
  return *static_cast<const ShellHooks*>(g_object_get_data(G_OBJECT(app), kHooksKey));
}

}  // namespace vexo
