#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vexo {

// What a page's context menu offers the operator: moving through the page's history, the editing
// commands in fields and selections, and what can be done with a link or an image. Everything else
// the engine would offer (input methods, spelling, media controls, the inspector, ...) is left out.
enum class ContextAction {
  GoBack,
  GoForward,
  Stop,
  Reload,
  Cut,
  Copy,
  Paste,
  SelectAll,
  OpenLinkInNewWindow,
  CopyLinkAddress,
  DownloadLink,
  CopyImage,
  SaveImage,
};

// The item's text, the same whatever the system's language.
std::string_view context_action_label(ContextAction action);

// One item of the menu as the engine proposes it: one of the actions above, a separator, or
// anything else (left out).
struct ProposedItem {
  enum class Kind { Action, Separator, Other };
  Kind kind = Kind::Other;
  ContextAction action = ContextAction::Copy;  // for Kind::Action
};

// The menu shown: the proposed actions in the engine's order, each once, with a separator
// (nothing) only where the engine had one between two of them. Empty: show no menu.
std::vector<std::optional<ContextAction>> trimmed_context_menu(std::span<const ProposedItem> proposed);

}  // namespace vexo
