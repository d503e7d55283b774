#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexo::download_texts {

// Every text the operator reads about downloads, in one place. `name` is the file's name, `folder`
// the download folder's own name ("Downloads").

inline constexpr std::string_view kCancel = "Cancelar";
inline constexpr std::string_view kOpen = "Abrir";
inline constexpr std::string_view kShowInFolder = "Mostrar na pasta";

// "Baixando clipe.mxf: 42%", or "Baixando clipe.mxf: 3,4 MB" while the size is unknown.
std::string downloading(std::string_view name, std::optional<double> fraction, std::uint64_t received_bytes);
// "Salvo em Downloads: clipe.mxf"
std::string saved(std::string_view folder, std::string_view name);
// The server or the network ended the transfer early.
std::string failed(std::string_view name);
std::string cancelled(std::string_view name);
// The file could not be written or named; `reason` as the file functions give it.
std::string not_saved(std::string_view name, std::string_view folder, std::string_view reason);
std::string too_many(int limit);
// A page asked to save something that does not come from a server (a file the page made itself,
// data written into the address): the client saves only what a server sends.
inline constexpr std::string_view kRefused = "Download recusado: só são salvos arquivos enviados por um servidor.";
std::string not_opened(std::string_view name);
std::string folder_not_shown(std::string_view folder);

// "734 bytes", "12 kB", "3,4 MB", "1,2 GB" (powers of 1000, one decimal from MB on).
std::string size(std::uint64_t bytes);

}  // namespace vexo::download_texts
