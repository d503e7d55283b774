/*
 * Searches GTK's widget tree from a given root and reads what its labels say. The public lookups
 * go through widgets_under, which walks the tree depth first, and differ in their test: type,
 * text, and whether the widget is mapped. Only the search for a top-level window goes through
 * GTK's own window list instead. The returned pointers are borrowed, so they hold only while the
 * widgets live.
 */
#include "support/desktop/widget_tree.h"

#include "gtk/gobject.h"

namespace vexo::test {
namespace {

// A widget is added before its children, and the children of a match are searched too, so nested
// matches all appear, outermost first.
void collect(GtkWidget* widget, const std::function<bool(GtkWidget*)>& matches, std::vector<GtkWidget*>& found) {
  if (matches(widget)) found.push_back(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collect(child, matches, found);
  }
}

// Compares the whole text exactly. gtk_label_get_text leaves out markup and mnemonic underscores,
// so pass "Open", not "_Open".
bool label_reads(GtkWidget* widget, std::string_view text) {
  return GTK_IS_LABEL(widget) && gtk_label_get_text(GTK_LABEL(widget)) == text;
}

// The clickable item around a label: a menu's item, a menu bar's menu or a button.
GtkWidget* item_around(GtkWidget* label) {
  for (GtkWidget* widget = label; widget; widget = gtk_widget_get_parent(widget)) {
    const char* type = G_OBJECT_TYPE_NAME(widget);
    // The last two types are private to GTK and have no public type macro, hence the comparison by
    // name. The nearest such ancestor wins; without one the label itself is returned.
    if (GTK_IS_BUTTON(widget) || g_strcmp0(type, "GtkModelButton") == 0 || g_strcmp0(type, "GtkPopoverMenuBarItem") == 0) {
      return widget;
    }
  }
  return label;
}

}  // namespace

std::vector<GtkWidget*> widgets_under(GtkWidget* root, const std::function<bool(GtkWidget*)>& matches) {
  std::vector<GtkWidget*> found;
  if (root) collect(root, matches, found);
  return found;
}

std::vector<std::string> texts_on_screen(GtkWidget* root) {
  std::vector<std::string> texts;
  for (GtkWidget* label : widgets_under(root, [](GtkWidget* w) { return GTK_IS_LABEL(w) && gtk_widget_get_mapped(w); })) {
    texts.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
  }
  return texts;
}

GtkWidget* shown_widget_of_type(GtkWidget* root, GType type) {
  const auto found =
      widgets_under(root, [&](GtkWidget* w) { return G_TYPE_CHECK_INSTANCE_TYPE(w, type) && gtk_widget_get_mapped(w); });
  return found.empty() ? nullptr : found.front();
}

GtkWindow* shown_toplevel_of_type(GType type) {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    // g_list_model_get_item hands over a new reference; adopting it releases it again on each pass
    // and on return.
    auto window = GObjectPtr<GObject>::adopt(G_OBJECT(g_list_model_get_item(toplevels, i)));
    if (G_TYPE_CHECK_INSTANCE_TYPE(window.get(), type) && gtk_widget_get_mapped(GTK_WIDGET(window.get()))) {
      return GTK_WINDOW(window.get());  // the list keeps its own reference
    }
  }
  return nullptr;
}

GtkWidget* menu_item_on_screen(GtkWidget* root, std::string_view text) {
  const auto labels = widgets_under(root, [&](GtkWidget* w) { return label_reads(w, text) && gtk_widget_get_mapped(w); });
  return labels.empty() ? nullptr : item_around(labels.front());
}

// Leaves out the mapped test of menu_item_on_screen, so a result may have no size or position yet.
GtkWidget* menu_item_anywhere(GtkWidget* root, std::string_view text) {
  const auto labels = widgets_under(root, [&](GtkWidget* w) { return label_reads(w, text); });
  return labels.empty() ? nullptr : item_around(labels.front());
}

}  // namespace vexo::test
