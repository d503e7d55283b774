#include "gtk/probe_runner.h"

#include <utility>

#include "gtk/background.h"

namespace vexo {
namespace {

ProbeOutcome probe_without_throwing(const std::string& endereco) {
  try {
    return probe_server(endereco);
  } catch (...) {
    return ProbeFailure{"O servidor não pôde ser consultado."};
  }
}

}  // namespace

// The probe waits on the network, so it runs off the main loop and answers when it ends. The answer
// moves into the continuation: page objects are only ever touched on the main loop.
void run_probe(std::string endereco, std::function<void(const ProbeOutcome&)> answer) {
  run_off_main_loop([answer = std::move(answer), endereco = std::move(endereco)]() mutable -> MainLoopContinuation {
    ProbeOutcome outcome = probe_without_throwing(endereco);
    return [answer = std::move(answer), outcome = std::move(outcome)] { answer(outcome); };
  });
}

}  // namespace vexo
