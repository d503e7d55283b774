/*
 * Turns libcurl result codes, limits and HTTP statuses into Portuguese text. The describe_
 * functions return fragments without a final period, which no_answer_text can wrap into a
 * sentence; the _text functions declared in the header return whole sentences.
 */
#include "core/http_failure_text.h"

#include <cerrno>

namespace vexo {
namespace {

constexpr std::size_t kKibibyte = 1024;
constexpr std::size_t kMebibyte = 1024 * kKibibyte;

// Uses seconds only when nothing is lost: 5000 gives "5 s", while 1500 stays "1500 ms".
std::string duration_text(long ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

// The larger unit is tested first, because a multiple of a mebibyte is also one of a kibibyte.
// 262144 is no whole number of MiB and gives "256 KiB"; 1536 fits neither and is shown in bytes.
std::string size_text(std::size_t bytes) {
  if (bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  if (bytes % kKibibyte == 0) return std::to_string(bytes / kKibibyte) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string describe_connect_failure(long os_errno) {
  switch (os_errno) {
    case ECONNREFUSED: return "conexão recusada";
    case ENETUNREACH:
    case EHOSTUNREACH: return "servidor inalcançável pela rede";
    default: return "não foi possível conectar";
  }
}

}  // namespace

std::string describe_curl_failure(CURLcode code, const CurlFailureContext& context) {
  switch (code) {
    case CURLE_COULDNT_CONNECT: return describe_connect_failure(context.os_errno);
    case CURLE_COULDNT_RESOLVE_HOST: return "nome de servidor desconhecido";
    case CURLE_OPERATION_TIMEDOUT: return describe_time_limit(context.timeout_ms);
    case CURLE_TOO_MANY_REDIRECTS:
      return "mais de " + std::to_string(context.max_redirects) + " redirecionamentos seguidos";
    case CURLE_URL_MALFORMAT: return describe_invalid_url();
    // libcurl gives this code both for a scheme it will not use and for an answer that it cannot read
    // as HTTP/1.x (no status line, an unknown version, a status code out of range).
    case CURLE_UNSUPPORTED_PROTOCOL:
      // After a redirect to another scheme, one request was sent and one head completed, so
      // nothing is pending and the scheme is blamed. With a request sent and no head completed,
      // the answer is.
      return context.answer_pending ? describe_malformed_answer() : "protocolo não suportado, apenas http";
    case CURLE_WEIRD_SERVER_REPLY: return describe_malformed_answer();
    case CURLE_GOT_NOTHING: return "o servidor fechou a conexão sem responder";
    case CURLE_PARTIAL_FILE: return "a resposta chegou incompleta";
    case CURLE_SEND_ERROR: return "a conexão foi interrompida";
    // A broken chunked encoding fails here too, with no system error behind it.
    case CURLE_RECV_ERROR: return context.os_errno != 0 ? "a conexão foi interrompida" : describe_malformed_answer();
    // libcurl gives this code for a header line longer than it keeps (CURL_MAX_HTTP_HEADER) too.
    case CURLE_OUT_OF_MEMORY: return "linha de cabeçalho longa demais ou memória insuficiente";
    // Reached when the progress callback returns nonzero, as it does after end_all_http_exchanges.
    case CURLE_ABORTED_BY_CALLBACK: return "a consulta foi cancelada";
    // Also covers a handle that could not be created: http_get_text passes CURLE_FAILED_INIT,
    // shown as code 2.
    default: return "falha de comunicação, código " + std::to_string(static_cast<int>(code)) + " da libcurl";
  }
}

std::string describe_time_limit(long timeout_ms) { return "tempo limite de " + duration_text(timeout_ms) + " esgotado"; }

// A body of exactly the limit is accepted, so this is said only of a longer one.
std::string describe_body_too_large(std::size_t max_body_bytes) {
  return "a resposta passa de " + size_text(max_body_bytes);
}

std::string describe_head_too_large(std::size_t max_head_bytes) {
  return "o cabeçalho da resposta passa de " + size_text(max_head_bytes);
}

std::string describe_invalid_utf8() { return "a resposta não é texto UTF-8 válido"; }

std::string describe_invalid_url() { return "endereço inválido"; }

// http_get_text also uses this when libcurl reports success but no final head was completed.
std::string describe_malformed_answer() { return "resposta HTTP malformada"; }

// The description goes inside parentheses before the period, so it should be a fragment, not a
// sentence.
std::string no_answer_text(const std::string& description) { return "O servidor não respondeu (" + description + ")."; }

std::string error_status_text(long status) {
  return "O servidor respondeu com erro (status HTTP " + std::to_string(status) + ").";
}

std::string not_a_server_text() { return "Isso não é um servidor Vexo."; }

std::string too_many_probes_text() { return "Muitas consultas ao mesmo tempo. Tente de novo em instantes."; }

std::string probe_failed_text() { return "O servidor não pôde ser consultado."; }

}  // namespace vexo
