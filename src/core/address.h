#pragma once

#include <string>
#include <string_view>

namespace vexo {

// Turns an address as the operator typed it into the server base URL: the text that saved servers
// are identified by. Bases stored in earlier runs are compared with bases made now, so the rules
// (and their odd results for odd input) must never change.
std::string normalizar_endereco(std::string_view endereco);

}  // namespace vexo
