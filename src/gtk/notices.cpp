/*
 * Shows short messages with optional buttons, stacked at the top of a window. Each row is a widget
 * that carries its own state as object data: its text and, where given, its timer and a callback
 * for when it closes. attach_notice_area must run first, as show_notice finds the area through the
 * window and returns nothing without it. The close button, an action, the timeout and eviction all
 * end in dismiss_notice.
 */
#include "gtk/notices.h"

#include <memory>
#include <utility>

namespace vexo {
namespace {

constexpr char kAreaKey[] = "vexo-notice-area";
constexpr char kTimerKey[] = "vexo-notice-timer";
constexpr char kActionKey[] = "vexo-notice-action";
constexpr char kTextKey[] = "vexo-notice-text";
constexpr char kClosedKey[] = "vexo-notice-closed";
constexpr int kMaxNotices = 4;
constexpr char kCloseLabel[] = "\u00d7";
constexpr char kCloseTooltip[] = "Fechar aviso";

// The start page's palette, so a notice looks like part of the client.
constexpr char kStyle[] =
    ".vexo-aviso { background: #171a1f; color: #e6e9ee; border: 1px solid #2b313a; border-radius: 10px;"
    " padding: 8px 10px 8px 16px; box-shadow: 0 8px 24px rgba(0,0,0,0.45); }"
    ".vexo-aviso button { background: #1e2229; color: #e6e9ee; border: 1px solid #2b313a; border-radius: 8px;"
    " padding: 2px 12px; min-height: 28px; }"
    ".vexo-aviso button.fechar { background: none; border: none; color: #8a93a0; padding: 2px 6px; }";

void install_style() {
  // The provider applies to the whole display, so it is added once for all windows. The flag is
  // set only at the end: a call made before a display exists leaves a later one free to try again.
  static bool installed = false;
  if (installed) return;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kStyle, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  installed = true;
}

GtkWidget* area_of(GtkWindow* window) {
  return window ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kAreaKey)) : nullptr;
}

// Destroy callback for the timer data: a notice finalized early takes its pending timeout with it,
// so the source cannot fire on a freed widget.
void remove_timer(gpointer id) { g_source_remove(GPOINTER_TO_UINT(id)); }

gboolean on_lifetime_over(gpointer notice) {
  // The source ends here: take it off the notice so that removing the notice does not remove it again.
  g_object_steal_data(G_OBJECT(notice), kTimerKey);
  dismiss_notice(GTK_WIDGET(notice));
  return G_SOURCE_REMOVE;
}

void on_action(GtkButton* button, gpointer notice) {
  // The notice goes first: the action may close the window it lives in.
  auto* action = static_cast<std::function<void()>*>(g_object_get_data(G_OBJECT(button), kActionKey));
  // Copied out because the original belongs to the button, which may be freed together with the
  // row when the notice is dismissed.
  std::function<void()> run = action ? *action : std::function<void()>();
  g_object_set_data(G_OBJECT(notice), kClosedKey, nullptr);  // an action ran: the notice did not just close
  dismiss_notice(GTK_WIDGET(notice));
  try {
    if (run) run();
  } catch (...) {
  }
}

void on_close(GtkButton*, gpointer notice) { dismiss_notice(GTK_WIDGET(notice)); }

GtkWidget* make_button(const char* label) {
  GtkWidget* button = gtk_button_new_with_label(label);
  // A click leaves keyboard focus where it was, for example in the page.
  gtk_widget_set_focus_on_click(button, FALSE);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  return button;
}

GtkWidget* make_notice(Notice& notice) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_add_css_class(row, "vexo-aviso");
  g_object_set_data_full(G_OBJECT(row), kTextKey, g_strdup(notice.text.c_str()), g_free);

  GtkWidget* text = gtk_label_new(notice.text.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 90);
  gtk_box_append(GTK_BOX(row), text);

  for (NoticeAction& action : notice.actions) {
    GtkWidget* button = make_button(action.label.c_str());
    g_object_set_data_full(G_OBJECT(button), kActionKey, new std::function<void()>(std::move(action.run)),
                           delete_user_data<std::function<void()>>);
    g_signal_connect_object(button, "clicked", G_CALLBACK(on_action), row, G_CONNECT_DEFAULT);
    gtk_box_append(GTK_BOX(row), button);
  }
  GtkWidget* close = make_button(kCloseLabel);
  gtk_widget_add_css_class(close, "fechar");
  gtk_widget_set_tooltip_text(close, kCloseTooltip);
  g_signal_connect_object(close, "clicked", G_CALLBACK(on_close), row, G_CONNECT_DEFAULT);
  gtk_box_append(GTK_BOX(row), close);

  if (notice.closed) {
    g_object_set_data_full(G_OBJECT(row), kClosedKey, new std::function<void()>(std::move(notice.closed)),
                           delete_user_data<std::function<void()>>);
  }
  // A lifetime of zero or less starts no timer, and the notice stays until something dismisses it.
  // Otherwise the timer id is kept on the row so that remove_timer can cancel it.
  if (notice.lifetime.count() > 0) {
    const guint timer = g_timeout_add_seconds(static_cast<guint>(notice.lifetime.count()), on_lifetime_over, row);
    g_object_set_data_full(G_OBJECT(row), kTimerKey, GUINT_TO_POINTER(timer), remove_timer);
  }
  return row;
}

int count_children(GtkWidget* parent) {
  int n = 0;
  for (GtkWidget* child = gtk_widget_get_first_child(parent); child; child = gtk_widget_get_next_sibling(child)) ++n;
  return n;
}

}  // namespace

void attach_notice_area(GtkWindow* window, GtkOverlay* overlay) {
  install_style();
  GtkWidget* area = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_set_halign(area, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(area, GTK_ALIGN_START);
  gtk_widget_set_margin_top(area, 12);
  gtk_widget_set_can_target(area, TRUE);
  gtk_overlay_add_overlay(overlay, area);
  // The area belongs to the overlay; the window only points at it for as long as both live.
  g_object_set_data(G_OBJECT(window), kAreaKey, area);
}

// Rows are appended at the end, so the first child is the oldest and is dropped when the area is
// full: with four showing, one is dismissed, leaving three, and the new row makes four. A dropped
// notice still runs its closed callback.
GObjectPtr<GtkWidget> show_notice(GtkWindow* window, Notice notice) {
  GtkWidget* area = area_of(window);
  if (!area) return {};
  while (count_children(area) >= kMaxNotices) dismiss_notice(gtk_widget_get_first_child(area));
  GtkWidget* row = make_notice(notice);
  gtk_box_append(GTK_BOX(area), row);
  return GObjectPtr<GtkWidget>::share(row);
}

void set_notice_text(GtkWidget* notice, const std::string& text) {
  if (!notice) return;
  g_object_set_data_full(G_OBJECT(notice), kTextKey, g_strdup(text.c_str()), g_free);
  // The label is the first child because make_notice appends it before the buttons. The stored
  // copy is replaced as well, since notice_texts reads that one.
  if (GtkWidget* label = gtk_widget_get_first_child(notice)) gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

// Harmless to repeat: a notice already removed has no parent and returns early, so its closed
// callback runs at most once. This matters when a caller still holds a reference after the timeout
// or a click removed the row.
void dismiss_notice(GtkWidget* notice) {
  if (!notice) return;
  GtkWidget* area = gtk_widget_get_parent(notice);
  if (!area) return;
  // The notice may be finalized by its removal; what it must still run is taken off it first.
  std::unique_ptr<std::function<void()>> closed(
      static_cast<std::function<void()>*>(g_object_steal_data(G_OBJECT(notice), kClosedKey)));
  gtk_box_remove(GTK_BOX(area), notice);
  try {
    // Runs after the row has left the area, so a callback that shows another notice finds the slot
    // already free.
    if (closed && *closed) (*closed)();
  } catch (...) {
  }
}

std::vector<std::string> notice_texts(GtkWindow* window) {
  std::vector<std::string> texts;
  GtkWidget* area = area_of(window);
  if (!area) return texts;
  for (GtkWidget* row = gtk_widget_get_first_child(area); row; row = gtk_widget_get_next_sibling(row)) {
    const auto* text = static_cast<const char*>(g_object_get_data(G_OBJECT(row), kTextKey));
    if (text) texts.emplace_back(text);
  }
  return texts;
}

}  // namespace vexo
