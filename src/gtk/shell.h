#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/app_config.h"
#include "core/commands.h"

namespace vexo {

// The hooks the program hands to the desktop shell. Each is a plain function that keeps no state.
using MenuBuilder = GMenuModel* (*)(GtkApplication* app, GError** error);  // transfer full
using MenuEventHandler = void (*)(GtkApplication* app, std::string_view item_id);
using WindowSetup = bool (*)(GtkApplication* app, GError** error);

// Menu items activate the application action "menu-event" with their id as its string target
// ("app.menu-event::recarregar"); the shell passes every such event to the menu event handler.
inline constexpr char kMenuEventAction[] = "menu-event";

struct ShellHooks {
  CommandTable command_table = nullptr;
  MenuBuilder menu_builder = nullptr;
  MenuEventHandler menu_event_handler = nullptr;
  WindowSetup window_setup = nullptr;
};

// The built application: a GtkApplication with its engine, menu and hooks, registered on the
// session bus so that a second start of the client reaches this one instead of running beside it.
class Shell {
 public:
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Runs the event loop until the last window closes; returns the process exit status.
  int run();
  // Without running a loop of its own: what `run` does on its first activation (tests drive the
  // main context themselves).
  void activate();
  GtkApplication* application() const { return app_; }

  struct State;

 private:
  friend class ShellBuilder;
  Shell(GtkApplication* app, std::unique_ptr<State> state);

  GtkApplication* app_;
  std::unique_ptr<State> state_;
};

class ShellBuilder {
 public:
  ShellBuilder& command_table(CommandTable table);
  ShellBuilder& menu_builder(MenuBuilder builder);
  ShellBuilder& on_menu_event(MenuEventHandler handler);
  ShellBuilder& setup(WindowSetup setup);

  // Builds the application from the generated configuration. On failure returns nothing and sets
  // `error` to a one-line diagnostic.
  std::unique_ptr<Shell> build(GeneratedConfig config, std::string& error) const;

 private:
  ShellHooks hooks_;
};

// The hooks the shell was built with, for the windows it makes.
const ShellHooks& shell_hooks(GtkApplication* app);

}  // namespace vexo
