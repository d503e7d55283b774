#pragma once

#include <string>
#include <string_view>

namespace vexo::permission_texts {

// Every text the operator reads when a server's page asks for a permission, in one place.
inline constexpr std::string_view kAllow = "Permitir";
inline constexpr std::string_view kBlock = "Bloquear";

enum class Asked { kNotifications, kMicrophone, kCamera, kMicrophoneAndCamera };

// "O servidor 127.0.0.1:8080 quer mostrar notificações"; `server` as WebOrigin::label gives it.
std::string question(Asked asked, std::string_view server);

}  // namespace vexo::permission_texts
