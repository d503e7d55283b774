/*
 * Builds a modal window from a DialogContent and turns each way of ending it into a single call of
 * the caller's function. The state is attached to the window and freed with it. Buttons, Escape,
 * the close button and the window's destruction all lead to finish, where a flag lets only the
 * first one through; withdraw_dialog sets the same flag to end the dialog silently.
 */
#include "gtk/dialog_window.h"

#include <utility>

#include "gtk/gobject.h"

namespace vexo {
namespace {

constexpr char kStateKey[] = "vexo-dialog";
constexpr int kMessageWidthChars = 56;

struct DialogState {
  std::function<void(const DialogAnswer&)> answered;
  std::vector<GtkEditable*> fields;  // owned by the dialog
  // Set before the window is destroyed, because destroying it emits "destroy", which calls finish
  // again.
  bool done = false;
};

DialogState* state_of(GtkWindow* dialog) {
  return static_cast<DialogState*>(g_object_get_data(G_OBJECT(dialog), kStateKey));
}

// Every way a dialog ends comes here, from a GTK callback: nothing may escape it.
void finish(GtkWindow* dialog, bool accepted) noexcept {
  DialogState* state = state_of(dialog);
  if (!state || state->done) return;
  state->done = true;
  // Moved to a local because the state may be freed together with the window: nothing below
  // gtk_window_destroy may touch it.
  auto answered = std::move(state->answered);
  DialogAnswer answer{accepted, {}};
  try {
    // The texts are read before gtk_window_destroy lets the entries go.
    for (GtkEditable* field : state->fields) answer.values.emplace_back(gtk_editable_get_text(field));
  } catch (...) {
    // A failure halfway through the fields turns into a cancelled answer, so the caller never gets
    // an acceptance with some values missing.
    answer = DialogAnswer{};
  }
  gtk_window_destroy(dialog);
  try {
    if (answered) answered(answer);
  } catch (...) {
  }
}

void on_accept(GtkButton*, gpointer dialog) { finish(GTK_WINDOW(dialog), true); }
void on_cancel(GtkButton*, gpointer dialog) { finish(GTK_WINDOW(dialog), false); }
gboolean on_close_request(GtkWindow* dialog, gpointer) {
  finish(dialog, false);
  return TRUE;  // finish destroyed it already
}
// The parent closed, taking the dialog with it.
void on_destroy(GtkWidget* dialog, gpointer) { finish(GTK_WINDOW(dialog), false); }

gboolean on_escape(GtkWidget* dialog, GVariant*, gpointer) {
  finish(GTK_WINDOW(dialog), false);
  return TRUE;
}

// Wrapping may also break inside a word, so a long address without spaces cannot stretch the
// dialog beyond its width.
GtkWidget* make_label(const std::string& text, const char* css_class) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kMessageWidthChars);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  if (css_class) gtk_widget_add_css_class(label, css_class);
  return label;
}

// Fields are recorded in row order, which is what makes values[i] in the answer belong to
// fields[i] of the content. An entry without a label still goes in column 1, in line with the
// labelled ones.
GtkWidget* make_fields(const std::vector<DialogField>& fields, DialogState& state) {
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  int row = 0;
  for (const DialogField& field : fields) {
    GtkWidget* entry = gtk_entry_new();
    gtk_editable_set_text(GTK_EDITABLE(entry), field.text.c_str());
    gtk_entry_set_visibility(GTK_ENTRY(entry), !field.secret);
    // Enter in a field presses the window's default widget, which show_dialog sets to the accept
    // button.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_widget_set_hexpand(entry, TRUE);
    if (!field.label.empty()) {
      GtkWidget* label = gtk_label_new(field.label.c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0);
      gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
      gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
    }
    gtk_grid_attach(GTK_GRID(grid), entry, 1, row, 1, 1);
    state.fields.push_back(GTK_EDITABLE(entry));
    ++row;
  }
  return grid;
}

// The dialog is both the handler's data and the object that limits the connection: the handler is
// dropped when the dialog goes.
GtkWidget* make_button(const std::string& label, GCallback on_clicked, GtkWindow* dialog) {
  GtkWidget* button = gtk_button_new_with_label(label.c_str());
  g_signal_connect_object(button, "clicked", on_clicked, dialog, G_CONNECT_DEFAULT);
  return button;
}

void add_escape(GtkWindow* dialog) {
  GtkEventController* shortcuts = gtk_shortcut_controller_new();
  // The global scope lets Escape work whichever widget of the dialog has the focus, text entries
  // included.
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(shortcuts), GTK_SHORTCUT_SCOPE_GLOBAL);
  gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts),
                                       gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                                                        gtk_callback_action_new(on_escape, nullptr, nullptr)));
  gtk_widget_add_controller(GTK_WIDGET(dialog), shortcuts);
}

}  // namespace

// The returned pointer is borrowed. The window is destroyed when the dialog ends, so a caller that
// keeps the pointer for withdraw_dialog must forget it once `answered` has run.
GtkWindow* show_dialog(GtkWindow* parent, const DialogContent& content, std::function<void(const DialogAnswer&)> answered) {
  GtkWindow* dialog = GTK_WINDOW(gtk_window_new());
  auto* state = new DialogState{std::move(answered), {}, false};
  // From here on the window owns the state; `state` stays usable below only because the window is
  // still alive.
  g_object_set_data_full(G_OBJECT(dialog), kStateKey, state, delete_user_data<DialogState>);
  gtk_window_set_title(dialog, content.title.c_str());
  gtk_window_set_transient_for(dialog, parent);
  gtk_window_set_modal(dialog, TRUE);
  // Closing the parent destroys the dialog too, and the "destroy" handler reports that as a
  // cancellation.
  gtk_window_set_destroy_with_parent(dialog, TRUE);
  gtk_window_set_resizable(dialog, FALSE);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  for (auto margin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom, gtk_widget_set_margin_start,
                      gtk_widget_set_margin_end}) {
    margin(box, 20);
  }
  gtk_box_append(GTK_BOX(box), make_label(content.message, nullptr));
  if (!content.detail.empty()) gtk_box_append(GTK_BOX(box), make_label(content.detail, "dim-label"));
  if (!content.warning.empty()) gtk_box_append(GTK_BOX(box), make_label(content.warning, "error"));
  if (!content.fields.empty()) gtk_box_append(GTK_BOX(box), make_fields(content.fields, *state));

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_widget_set_margin_top(buttons, 8);
  if (!content.cancel.empty()) gtk_box_append(GTK_BOX(buttons), make_button(content.cancel, G_CALLBACK(on_cancel), dialog));
  GtkWidget* accept = make_button(content.accept, G_CALLBACK(on_accept), dialog);
  gtk_widget_add_css_class(accept, "suggested-action");
  gtk_box_append(GTK_BOX(buttons), accept);
  gtk_box_append(GTK_BOX(box), buttons);
  gtk_window_set_child(dialog, box);

  gtk_window_set_default_widget(dialog, accept);
  add_escape(dialog);
  g_signal_connect(dialog, "close-request", G_CALLBACK(on_close_request), nullptr);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), nullptr);
  gtk_window_present(dialog);
  // With fields the operator can type at once; without them the accept button has the focus.
  gtk_widget_grab_focus(state->fields.empty() ? accept : GTK_WIDGET(state->fields.front()));
  return dialog;
}

void withdraw_dialog(GtkWindow* dialog) {
  DialogState* state = state_of(dialog);
  if (!state || state->done) return;
  // Set first, so that the "destroy" handler finds the dialog already ended and runs nothing.
  state->done = true;
  state->answered = nullptr;
  gtk_window_destroy(dialog);
}

}  // namespace vexo
