#pragma once

#include <string>
#include <string_view>

namespace vexo::dialog_texts {

// Every text of the dialogs the client shows for pages (alert, confirm, prompt, leaving a page) and
// for servers that ask for a login, in one place. Their title is the product's name.
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kCancel = "Cancelar";

// Leaving a page that asked to be asked first. The page's own message is not shown: pages could
// use it to tell the operator anything, and browsers show their own words instead.
inline constexpr std::string_view kLeaveQuestion = "Sair desta página?";
inline constexpr std::string_view kLeaveDetail = "As alterações que você fez podem não ser salvas.";
inline constexpr std::string_view kLeave = "Sair da página";

// A server (or a proxy) asks for a login.
inline constexpr std::string_view kUser = "Usuário";
inline constexpr std::string_view kPassword = "Senha";
inline constexpr std::string_view kLogIn = "Entrar";
inline constexpr std::string_view kWrongLogin = "Usuário ou senha incorretos";
// "O servidor 127.0.0.1:8080 pede usuário e senha."
std::string login_request(std::string_view server, bool proxy);

// A page's message is shown up to this many characters, with "…" after it.
inline constexpr std::size_t kMaxMessageCharacters = 1000;

}  // namespace vexo::dialog_texts
