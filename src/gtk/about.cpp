#include "gtk/about.h"

#include <string>

#include "build_info.h"
#include "gtk/engine.h"

namespace vexo {
namespace {

std::string copyright_line() {
  return std::string("Copyright \u00A9 ") + build::kCopyrightYear + " " + build::kMaker;
}

// The dialog's labels can be selected, and the first of them takes the keyboard when the window
// opens, which selects its text: the name would show highlighted. The labels keep their text, but
// neither take the keyboard nor show a selection.
void unselect_labels(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) gtk_label_set_selectable(GTK_LABEL(widget), FALSE);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    unselect_labels(child);
  }
}

}  // namespace

void show_about(GtkApplication* app, std::string_view title) {
  GtkWidget* about = gtk_about_dialog_new();
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(about);
  const AppIdentity& identity = Engine::of(app).config().identity;
  gtk_window_set_title(GTK_WINDOW(about), std::string(title).c_str());
  gtk_about_dialog_set_logo_icon_name(dialog, identity.identifier.c_str());
  gtk_about_dialog_set_program_name(dialog, identity.product_name.c_str());
  gtk_about_dialog_set_version(dialog, identity.version.c_str());
  gtk_about_dialog_set_comments(dialog, build::kSummary);
  gtk_about_dialog_set_copyright(dialog, copyright_line().c_str());
  unselect_labels(about);
  if (GtkWindow* parent = gtk_application_get_active_window(app)) {
    gtk_window_set_transient_for(GTK_WINDOW(about), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(about), TRUE);
  }
  gtk_window_present(GTK_WINDOW(about));
}

}  // namespace vexo
