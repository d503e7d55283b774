#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vexo::fuzz {

// A broken property is a finding like a crash: say which one, with the input that broke it printed
// escaped, and abort so that libFuzzer keeps the input as an artifact.
[[noreturn]] inline void fail(const char* property, std::string_view input) {
  std::fprintf(stderr, "property broken: %s\ninput (%zu bytes): \"", property, input.size());
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fputs("\"\n", stderr);
  std::abort();
}

inline void check(bool holds, const char* property, std::string_view input) {
  if (!holds) fail(property, input);
}

inline std::string_view as_text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vexo::fuzz
