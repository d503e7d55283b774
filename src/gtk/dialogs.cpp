/*
 * Shows a page's script dialogs in the client's own window and returns the operator's answer to
 * the engine. The signal handler returns at once, while the answer callback holds a reference to
 * the engine's dialog; the page waits until answer_page closes it or the last reference goes.
 */
#include "gtk/dialogs.h"

#include <memory>
#include <string>

#include "core/dialog_texts.h"
#include "gtk/dialog_window.h"
#include "gtk/engine.h"

namespace vexo {
namespace {

struct ScriptDialogUnref {
  void operator()(WebKitScriptDialog* dialog) const { webkit_script_dialog_unref(dialog); }
};
using ScriptDialogPtr = std::shared_ptr<WebKitScriptDialog>;

// A page's message, cut where it would no longer fit a dialog.
std::string shown_message(const char* message) {
  const std::string text = message ? message : "";
  // The GLib calls below need valid UTF-8, so a message that is not valid is shown as empty.
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return "";
  // Counted in characters, not bytes: "ação" is 4 characters in 6 bytes. Cutting by characters
  // also never splits one in half.
  if (static_cast<std::size_t>(g_utf8_strlen(text.c_str(), -1)) <= dialog_texts::kMaxMessageCharacters) return text;
  GCharPtr cut(g_utf8_substring(text.c_str(), 0, static_cast<glong>(dialog_texts::kMaxMessageCharacters)));
  return std::string(cut.get()) + "…";
}

DialogContent content_for(WebKitScriptDialog* dialog, std::string title) {
  // Begins as a confirm dialog; the other kinds change what differs.
  DialogContent content{.title = std::move(title),
                  .message = shown_message(webkit_script_dialog_get_message(dialog)),
                  .accept = std::string(dialog_texts::kOk),
                  .cancel = std::string(dialog_texts::kCancel)};
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      // Without a cancel text show_dialog makes no cancel button.
      content.cancel.clear();
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
      const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
      // The only field, so its text comes back as values[0] in answer_page.
      content.fields.push_back({.label = "", .text = text ? text : ""});
      break;
    }
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      // The client's own question takes the place of the page's message.
      content.message = dialog_texts::kLeaveQuestion;
      content.detail = dialog_texts::kLeaveDetail;
      content.accept = dialog_texts::kLeave;
      break;
  }
  return content;
}

// Tells the page what the operator answered; a cancelled prompt gives the page null.
void answer_page(WebKitScriptDialog* dialog, const DialogAnswer& answer) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, answer.accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Accepting an empty field sets "", which the page can tell from the null of a cancelled
      // prompt.
      if (answer.accepted && !answer.values.empty())
        webkit_script_dialog_prompt_set_text(dialog, answer.values[0].c_str());
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  webkit_script_dialog_close(dialog);
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer app) {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  // A view outside a window cannot ask anyone: the engine answers as cancelled when it is let go.
  if (!root || !GTK_IS_WINDOW(root)) return TRUE;
  try {
    const DialogContent content = content_for(dialog, Engine::of(GTK_APPLICATION(app)).config().identity.product_name);
    // Shared, because std::function copies its callable and each copy must keep the dialog alive.
    ScriptDialogPtr held(webkit_script_dialog_ref(dialog), ScriptDialogUnref());
    show_dialog(GTK_WINDOW(root), content, [held](const DialogAnswer& answer) { answer_page(held.get(), answer); });
  } catch (...) {
  }
  // TRUE after a failure too, so the engine's default dialog does not appear.
  return TRUE;
}

}  // namespace

void attach_script_dialogs(GtkApplication* app, WebKitWebView* view) {
  g_signal_connect_object(view, "script-dialog", G_CALLBACK(on_script_dialog), app, G_CONNECT_DEFAULT);
}

}  // namespace vexo
