#pragma once

// The one modal dialog the client shows over a window for its pages and servers: a message, an
// optional warning, text fields, an accept button and a cancel button.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace vexo {

struct DialogField {
  std::string label;  // "" for a field without a label (a page's prompt)
  std::string text;   // what it holds at first
  bool secret = false;
};

struct DialogContent {
  std::string title;
  std::string message;
  std::string detail;   // a second, quieter line; "" for none
  std::string warning;  // shown above the fields ("Usuário ou senha incorretos"); "" for none
  std::vector<DialogField> fields;
  std::string accept;
  std::string cancel;  // "" for no cancel button (an alert): Escape and closing still cancel
};

struct DialogAnswer {
  bool accepted = false;
  std::vector<std::string> values;  // the fields' texts, in order
};

// Shows the dialog over `parent`, which it blocks until answered. `answered` runs exactly once:
// accepted by the accept button or Enter; cancelled by the cancel button, Escape, the dialog's close
// button or its parent closing. Returns the dialog.
GtkWindow* show_dialog(GtkWindow* parent, const DialogContent& content, std::function<void(const DialogAnswer&)> answered);

// Closes the dialog without running its answer: what it asked about was withdrawn.
void withdraw_dialog(GtkWindow* dialog);

}  // namespace vexo
