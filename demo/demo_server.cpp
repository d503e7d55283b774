// The demo Ingest server: serves the demo pages on 127.0.0.1 until SIGINT or SIGTERM.
// Usage: vexo-demo-server [porta]   (default 8080; 0 picks a free port)
// Prints one line with its address once it accepts connections.

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "demo/demo_site.h"

namespace {

constexpr std::uint16_t kDefaultPort = 8080;

std::optional<std::uint16_t> parse_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> port_from_arguments(int argc, char** argv) {
  if (argc == 1) return kDefaultPort;
  if (argc == 2) return parse_port(argv[1]);
  return std::nullopt;
}

// Blocks the stop signals in every thread (the server's threads inherit the mask) and returns them,
// so that the main thread can wait for one with sigwait().
sigset_t block_stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::uint16_t> port = port_from_arguments(argc, argv);
  if (!port) {
    std::fprintf(stderr, "uso: %s [porta]\n", argv[0]);
    return 2;
  }
  const sigset_t stop_signals = block_stop_signals();
  try {
    vexo::test::HttpServer server(*port);
    vexo::demo::install_demo_site(server);
    std::printf("Servidor de demonstração (%s) em %s\n", vexo::demo::kDemoRole, server.base().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop_signals, &received);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "o servidor de demonstração não abriu: %s\n", failure.what());
    return 1;
  }
  return 0;
}
