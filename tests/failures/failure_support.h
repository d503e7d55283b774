#pragma once

// What the failure tests share: a server that the test stops and starts again on the same port,
// what the failure screen shows, the web processes of this test, a TLS server of its own and the
// lines the client writes on standard error.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/desktop/client.h"
#include "support/net/http_server.h"

namespace vexo::test::failures {

inline constexpr char kMainWindow[] = "principal";
inline constexpr char kUnreachableTitle[] = "Servidor inacessível — Vexo Ingest";
inline constexpr char kStoppedTitle[] = "A tela parou de funcionar — Vexo Ingest";

// A server on a fixed port of 127.0.0.1 that can go away and come back. Every start serves the
// same routes; "/tela" and "/outra" answer pages titled "Tela do servidor" and "Outra tela".
class ComingAndGoingServer {
 public:
  using Routes = std::function<void(HttpServer&)>;
  explicit ComingAndGoingServer(Routes extra_routes = {});

  void stop();
  void start();  // on the same port as before
  bool running() const { return server_ != nullptr; }
  HttpServer& http() { return *server_; }

  std::string base() const { return base_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string page() const { return base_ + "/tela"; }
  // Requests the running server received for `path` with `method`.
  std::size_t count(std::string_view method, std::string_view path) const;

 private:
  Routes extra_routes_;
  std::unique_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
  std::string base_;
};

// What the operator reads on the failure screen (or on any page): its title, its whole text and
// the countdown, "" when there is none.
inline constexpr char kScreenScript[] = R"JS(
  const espera = document.getElementById("vexo-espera");
  return {
    titulo: document.title,
    texto: document.body ? document.body.innerText : "",
    espera: espera ? espera.innerText : "",
    botoes: [...document.querySelectorAll("a.botao")].map(a => a.innerText),
  };
)JS";

// Waits until `label` shows a page whose screen satisfies `condition`, tolerating a page that is
// being replaced.
bool screen_becomes(Client& client, std::string_view label, const std::function<bool(const nlohmann::json&)>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(15));
nlohmann::json screen(Client& client, std::string_view label);

// The length of the window's back list.
int back_list_length(Client& client, std::string_view label);

// Kills every web process of this test's client with SIGKILL, once none of them is still
// starting; returns how many there were.
int kill_web_processes(Client& client);

// An HTTPS server on 127.0.0.1 with a certificate it made itself, which nobody trusts
// (openssl s_server, answering with its status page).
class SelfSignedServer {
 public:
  SelfSignedServer();
  ~SelfSignedServer();
  SelfSignedServer(const SelfSignedServer&) = delete;
  SelfSignedServer& operator=(const SelfSignedServer&) = delete;
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// Sends this process's standard error to a file while it lives, and reads it back.
class StandardErrorCapture {
 public:
  StandardErrorCapture();
  ~StandardErrorCapture();
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
  std::string text() const;

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

}  // namespace vexo::test::failures
