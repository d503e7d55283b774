#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace vexo {

// A server base URL that is a plain network address: "http://", a host, an optional port and an
// optional path, nothing else. The client and the engine read such a text the same way, so the
// server that the probe checks is the server the window opens.
class ServerBase {
 public:
  const std::string& text() const { return text_; }  // exactly the base, as stored
  std::string role_query_url() const;                // the base followed by "/api/papel"

 private:
  friend struct ServerBaseParser;
  explicit ServerBase(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Why a base is not a plain network address: a Portuguese sentence for the operator, beginning with
// "Endereço inválido: ".
struct InvalidAddress {
  std::string message;
};

// Reads a base made by normalizar_endereco. Every such base it accepts gives itself back when it is
// normalised again (a text that never went through the normalisation may not).
std::variant<ServerBase, InvalidAddress> parse_server_base(std::string_view base);

}  // namespace vexo
