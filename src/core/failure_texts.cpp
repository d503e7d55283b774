/*
 * Holds the failure wording in a constant table indexed by FailureKind, and builds the lines that
 * need a server, product, scheme or number. The page and the window title take their headings from
 * the same constants.
 */
#include "core/failure_texts.h"

#include <array>
#include <cstddef>

namespace vexo {
namespace {

// Single braces, unlike the page template's double ones: describe_failure replaces this before the
// sentence reaches the page.
constexpr std::string_view kServerSlot = "{servidor}";
constexpr std::string_view kUnreachableHeading = "Servidor inacess\u00edvel";
constexpr std::string_view kInsecureHeading = "Conex\u00e3o n\u00e3o segura";
constexpr std::string_view kStoppedHeading = "A tela parou de funcionar";
// Ends in a colon because the countdown follows it on the page.
constexpr std::string_view kRetrying =
    "O aplicativo tenta de novo sozinho e volta \u00e0 tela assim que o servidor responder:";

// In the order of FailureKind.
constexpr std::array<FailureTexts, 10> kTexts{{
    {kUnreachableHeading,
     "O servidor {servidor} recusou a conex\u00e3o: o servi\u00e7o dele est\u00e1 parado ou reiniciando.", kRetrying},
    {kUnreachableHeading, "N\u00e3o h\u00e1 caminho de rede at\u00e9 o servidor {servidor}.", kRetrying},
    {kUnreachableHeading, "O nome {servidor} n\u00e3o foi encontrado na rede.", kRetrying},
    {kUnreachableHeading, "O servidor {servidor} demorou demais para responder.", kRetrying},
    {kUnreachableHeading, "A conex\u00e3o com o servidor {servidor} caiu antes de a tela chegar.", kRetrying},
    {kInsecureHeading,
     "A conex\u00e3o com o servidor {servidor} n\u00e3o \u00e9 segura: o certificado dele foi recusado.",
     "O aplicativo tenta de novo sozinho e abre a tela quando o servidor apresentar um certificado "
     "v\u00e1lido:"},
    {kInsecureHeading, "A conex\u00e3o segura com o servidor {servidor} n\u00e3o p\u00f4de ser estabelecida.",
     kRetrying},
    {kUnreachableHeading, "O servidor {servidor} mandou uma resposta que n\u00e3o p\u00f4de ser aberta.", kRetrying},
    {kUnreachableHeading, "N\u00e3o foi poss\u00edvel abrir a tela do servidor {servidor}.", kRetrying},
    {kStoppedHeading, "A tela do servidor {servidor} fechou de repente tr\u00eas vezes em menos de um minuto.",
     "O aplicativo parou de recarreg\u00e1-la sozinho. Tente de novo quando quiser."},
}};

}  // namespace

// The enumerator's value is the index, so a new kind needs its row at the same position and a
// larger array size. A value past the table makes at() throw std::out_of_range.
const FailureTexts& failure_texts(FailureKind kind) { return kTexts.at(static_cast<std::size_t>(kind)); }

std::string describe_failure(FailureKind kind, std::string_view server) {
  std::string line(failure_texts(kind).what_happened);
  // Replaces the first slot only, and each sentence in the table has exactly one. The inserted
  // name is not searched again.
  if (const std::size_t slot = line.find(kServerSlot); slot != std::string::npos) {
    line.replace(slot, kServerSlot.size(), server);
  }
  return line;
}

std::string failure_window_title(FailureKind kind, std::string_view product_name) {
  // Kinds other than ScreenStopped share one title, including the two whose page heading is
  // kInsecureHeading.
  const std::string_view heading = kind == FailureKind::ScreenStopped ? kStoppedHeading : kUnreachableHeading;
  return std::string(heading) + " \u2014 " + std::string(product_name);
}

// Also decides whether the page has a countdown, so it must agree with the what_we_do texts: those
// of the retrying kinds end in a colon that leads into it.
bool retries_by_itself(FailureKind kind) { return kind != FailureKind::ScreenStopped; }

std::string retry_countdown_text(long seconds) { return "nova tentativa em " + std::to_string(seconds) + " s"; }

// The scheme comes without its colon, which is added here: "mailto" is shown as "mailto:" in
// quotes.
std::string no_desktop_application_line(std::string_view scheme) {
  return "nenhum aplicativo deste computador abre endere\u00e7os \"" + std::string(scheme) + ":\"";
}

std::string refused_scheme_line(std::string_view scheme) {
  return "endere\u00e7o \"" + std::string(scheme) + ":\" recusado: p\u00e1ginas n\u00e3o entregam esse tipo de "
         "endere\u00e7o ao computador";
}

}  // namespace vexo
