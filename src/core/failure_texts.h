#pragma once

#include <string>
#include <string_view>

namespace vexo {

// Why a window could not show its page. The host tells the network reasons apart from the
// engine's errors; the texts below say each in the operator's words.
enum class FailureKind {
  ConnectionRefused,
  Unreachable,
  UnknownName,
  TimedOut,
  ConnectionLost,
  CertificateRefused,
  SecureConnectionFailed,
  BadAnswer,
  Other,
  ScreenStopped,  // the page's web process died again and again
};

// Every text of the failure screens and of handing addresses to the desktop, in one place.
struct FailureTexts {
  std::string_view heading;
  std::string_view what_happened;  // "{servidor}" stands for the server's name
  std::string_view what_we_do;
};
const FailureTexts& failure_texts(FailureKind kind);

// The one line that says what happened, naming the server ("127.0.0.1:8080").
std::string describe_failure(FailureKind kind, std::string_view server);
// The window title while the screen is shown: "Servidor inacessível — Vexo Ingest".
std::string failure_window_title(FailureKind kind, std::string_view product_name);
// The client retries by itself after network failures, not after repeated renderer deaths.
bool retries_by_itself(FailureKind kind);

inline constexpr std::string_view kRetryNowLabel = "Tentar agora";
inline constexpr std::string_view kChooseServerLabel = "Escolher outro servidor";
inline constexpr std::string_view kAddressLabel = "Endereço: ";
inline constexpr std::string_view kRetryingText = "tentando agora\u2026";
// "nova tentativa em 4 s"
std::string retry_countdown_text(long seconds);

// Lines on standard error when a page's address is not handed to the desktop.
std::string no_desktop_application_line(std::string_view scheme);
std::string refused_scheme_line(std::string_view scheme);

}  // namespace vexo
