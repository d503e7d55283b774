#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "gtk/gobject.h"

namespace vexo {

// Short notices over the top of a window's page ("Limite de janelas abertas…", "Salvo em
// Downloads: …"): one line of text, optional buttons, a close button. They never take the
// keyboard from the page and go away by themselves unless told to stay.
struct NoticeAction {
  std::string label;
  std::function<void()> run;  // the notice closes after it runs
};

struct Notice {
  std::string text;
  std::vector<NoticeAction> actions;
  std::chrono::seconds lifetime{8};  // zero: stays until closed
  // Runs when the notice goes without one of its actions having run: its close button, its lifetime,
  // a newer notice pushing it out, dismiss_notice. Not when its window closes with it.
  std::function<void()> closed;
};

// Where a window keeps its notices: an overlay over its web view (windows.cpp makes it).
void attach_notice_area(GtkWindow* window, GtkOverlay* overlay);

// Shows `notice` in `window` and returns a reference to it, with which the caller may change its
// text or remove it early (for a notice that tracks work in progress); either is harmless once the
// notice has gone by itself. Nothing is shown in a window without a notice area. Only the newest few
// notices are kept.
GObjectPtr<GtkWidget> show_notice(GtkWindow* window, Notice notice);
void set_notice_text(GtkWidget* notice, const std::string& text);
void dismiss_notice(GtkWidget* notice);

// The texts of the notices a window shows now, newest last.
std::vector<std::string> notice_texts(GtkWindow* window);

}  // namespace vexo
