/*
 * Builds the sentence that names the server or proxy asking for a login.
 */
#include "core/dialog_texts.h"

namespace vexo::dialog_texts {

std::string login_request(std::string_view server, bool proxy) {
  return std::string(proxy ? "O proxy " : "O servidor ") + std::string(server) + " pede usuário e senha.";
}

}  // namespace vexo::dialog_texts
