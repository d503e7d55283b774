/*
 * Rebuilds the engine's context menu from the actions the client keeps. Each engine item is
 * translated through one table into the core model's terms, the model decides what remains, and
 * the same table leads back to stock actions for the new items.
 */
#include "gtk/context_menus.h"

#include <string>
#include <vector>

#include "core/context_menu_model.h"

namespace vexo {
namespace {

struct KeptAction {
  WebKitContextMenuAction engine;
  ContextAction action;
};

// Read in both directions, so an engine action and a client action may each appear only once. An
// action without a row is lost on the way in and becomes NO_ACTION on the way out.
constexpr KeptAction kKept[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, ContextAction::GoBack},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, ContextAction::GoForward},
    {WEBKIT_CONTEXT_MENU_ACTION_STOP, ContextAction::Stop},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, ContextAction::Reload},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, ContextAction::Cut},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, ContextAction::Copy},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, ContextAction::Paste},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, ContextAction::SelectAll},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, ContextAction::OpenLinkInNewWindow},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, ContextAction::CopyLinkAddress},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, ContextAction::DownloadLink},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, ContextAction::CopyImage},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, ContextAction::SaveImage},
};

// An item that matches no row comes back as a default ProposedItem, and the model decides what
// becomes of it.
ProposedItem proposed(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return {.kind = ProposedItem::Kind::Separator};
  const WebKitContextMenuAction engine = webkit_context_menu_item_get_stock_action(item);
  for (const KeptAction& kept : kKept) {
    if (kept.engine == engine) return {.kind = ProposedItem::Kind::Action, .action = kept.action};
  }
  return {};
}

WebKitContextMenuAction engine_action(ContextAction action) {
  for (const KeptAction& kept : kKept) {
    if (kept.action == action) return kept.engine;
  }
  return WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
}

// The engine's items are replaced by new ones of the same stock actions, which the engine carries
// out the same way, so that their texts are the client's.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) try {
  // The list belongs to the menu, so it is copied into values before remove_all empties it.
  std::vector<ProposedItem> items;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    items.push_back(proposed(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
  }
  const auto shown = trimmed_context_menu(items);
  webkit_context_menu_remove_all(menu);
  for (const auto& entry : shown) {
    // An empty entry stands for a separator.
    if (!entry) {
      webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
      continue;
    }
    const std::string label(context_action_label(*entry));
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                         engine_action(*entry), label.c_str()));
  }
  return shown.empty();  // TRUE: nothing to show, so no menu
} catch (...) {
  // No exception may pass through the engine's C code; TRUE suppresses the menu, which may be half
  // rebuilt by now.
  return TRUE;
}

}  // namespace

void trim_context_menus(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace vexo
