/*
 * Composes the Portuguese sentences shown about downloads from names, folders, reasons and
 * numbers. Nearly all of them go through joined, and downloading falls back on size when the total
 * is unknown. The names are inserted as given, so any cleaning has to happen before.
 */
#include "core/download_texts.h"

#include <algorithm>
#include <cmath>

namespace vexo::download_texts {
namespace {

// Takes views, so temporaries such as std::to_string(percent) may be passed: they live until the
// whole call expression ends.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

// One decimal with a comma, as Portuguese writes it.
std::string one_decimal(double value) {
  // Rounds to whole tenths before splitting, so a carry reaches the integer part: 3.96 becomes 40
  // tenths and "4,0".
  const auto tenths = static_cast<std::uint64_t>(std::llround(value * 10));
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

}  // namespace

std::string size(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  // Integer division drops the rest: 12999 bytes read "12 kB", and 999999 stay "999 kB" instead of
  // rounding up to 1000.
  if (bytes < 1000 * 1000) return std::to_string(bytes / 1000) + " kB";
  const auto value = static_cast<double>(bytes);
  if (bytes < 1000ull * 1000 * 1000) return one_decimal(value / 1e6) + " MB";
  return one_decimal(value / 1e9) + " GB";
}

std::string downloading(std::string_view name, std::optional<double> fraction, std::uint64_t received_bytes) {
  if (fraction) {
    // The clamp keeps the text between 0% and 100% even when the reported fraction strays outside;
    // 0.424 gives 42.
    const long percent = std::lround(std::clamp(*fraction, 0.0, 1.0) * 100);
    return joined({"Baixando ", name, ": ", std::to_string(percent), "%"});
  }
  return joined({"Baixando ", name, ": ", size(received_bytes)});
}

std::string saved(std::string_view folder, std::string_view name) { return joined({"Salvo em ", folder, ": ", name}); }

std::string failed(std::string_view name) {
  return joined({"O download de ", name, " falhou: a conexão com o servidor foi interrompida."});
}

std::string cancelled(std::string_view name) { return joined({"Download cancelado: ", name}); }

std::string not_saved(std::string_view name, std::string_view folder, std::string_view reason) {
  return joined({"Não foi possível salvar ", name, " em ", folder, ": ", reason, "."});
}

std::string too_many(int limit) {
  return joined({"Limite de ", std::to_string(limit), " downloads ao mesmo tempo atingido: aguarde um terminar."});
}

std::string not_opened(std::string_view name) { return joined({"Nenhum aplicativo abriu ", name, "."}); }

std::string folder_not_shown(std::string_view folder) {
  return joined({"A pasta ", folder, " não pôde ser mostrada."});
}

}  // namespace vexo::download_texts
