/*
 * Builds the Portuguese question shown for a permission request, joining the server's label with
 * the wish for what was asked.
 */
#include "core/permission_texts.h"

namespace vexo::permission_texts {
namespace {

std::string_view wish(Asked asked) {
  switch (asked) {
    case Asked::kNotifications:
      return "mostrar notificações";
    case Asked::kMicrophone:
      return "usar o microfone";
    case Asked::kCamera:
      return "usar a câmera";
    case Asked::kMicrophoneAndCamera:
      return "usar o microfone e a câmera";
  }
  // Reached only by a value outside the enumeration, as each listed one returns above.
  return "";
}

}  // namespace

std::string question(Asked asked, std::string_view server) {
  return "O servidor " + std::string(server) + " quer " + std::string(wish(asked));
}

}  // namespace vexo::permission_texts
