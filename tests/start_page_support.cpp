/*
 * Controls when test servers answer the role query and turns the page's state into values the
 * tests can assert on. A role request blocks in Gate::pass on the server's thread until the test,
 * or a request to the release path, grants a permit; only then is the current answer read. The
 * page helpers run scripts through Client, whose waits drive the main loop, and return plain
 * values.
 */
#include "start_page_support.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>

namespace vexo::test::start_page {

void Gate::hold() {
  std::lock_guard lock(mutex_);
  // Permits granted earlier but not used are dropped. A count of zero frees no waiter, so nobody
  // is notified.
  permits_ = 0;
}

void Gate::let_one_through() {
  {
    std::lock_guard lock(mutex_);
    // An open gate has no count to raise, so a release then is not saved up for a later hold().
    if (permits_) ++*permits_;
  }
  changed_.notify_all();
}

void Gate::open() {
  {
    std::lock_guard lock(mutex_);
    permits_.reset();
  }
  changed_.notify_all();
}

void Gate::pass(const HttpServer& server) {
  std::unique_lock lock(mutex_);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Nothing here signals changed_ when the server stops, so the wait wakes every 20 ms to look.
  // The 20 s limit lets the answer go even if the test never opens the gate.
  while (permits_ && *permits_ == 0 && !server.stopping() && std::chrono::steady_clock::now() < until) {
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
  // The loop also ends on a stop or the time limit, with no permit to take: the count must not go
  // below zero.
  if (permits_ && *permits_ > 0) --*permits_;
}

RoleServer::RoleServer(nlohmann::json papel, std::string root_title) : root_title_(std::move(root_title)) {
  answer_with(HttpResponse{.content_type = "application/json", .body = nlohmann::json{{"papel", papel}}.dump()});
  http_.route("/api/papel", [this](const HttpRequest&) {
    gate_.pass(http_);
    // Locked after the gate, not before: answer_with() can then replace the answer while a request
    // is held, and that request gets the new one.
    std::lock_guard lock(mutex_);
    return answer_;
  });
  http_.route("/", [this](const HttpRequest&) {
    return HttpResponse{.body = "<!DOCTYPE html><title>" + root_title_ + "</title><h1>" + root_title_ + "</h1>"};
  });
  http_.route(kReleasePath, [this](const HttpRequest&) {
    gate_.let_one_through();
    return HttpResponse{.content_type = "text/plain", .body = "ok"};
  });
}

void RoleServer::answer_with(HttpResponse response) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(response);
}

void release_one_probe(const RoleServer& server) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  ASSERT_TRUE(curl);
  const std::string url = server.base() + kReleasePath;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
  // Drops the body; returning its full size tells curl that it was consumed. The + makes the
  // lambda the plain function pointer this variadic call needs.
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION,
                   +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
  EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
}

std::string message(const nlohmann::json& shown) {
  const auto& blocks = shown["mensagens"];
  EXPECT_LE(blocks.size(), 1u) << blocks;
  if (blocks.empty()) return "";
  EXPECT_EQ(blocks[0]["classes"], "msg erro");
  return blocks[0]["texto"];
}

std::vector<std::string> row_names(const nlohmann::json& shown) {
  std::vector<std::string> names;
  for (const auto& row : shown["linhas"]) names.push_back(row["nome"]);
  return names;
}

Stored stored(Client& client) {
  const auto entries =
      client.js(kWindow, "return [localStorage.getItem('vexo-servidores'), localStorage.getItem('vexo-ultimo')]");
  Stored result;
  // A failed script gives null instead of an array, and a missing key gives a null entry: both
  // leave nullopt, while a stored empty string remains a value.
  if (entries.is_array() && entries.size() == 2) {
    if (entries[0].is_string()) result.servidores = entries[0];
    if (entries[1].is_string()) result.ultimo = entries[1];
  }
  return result;
}

void seed(Client& client, const std::optional<std::string>& servidores, const std::optional<std::string>& ultimo) {
  const auto set = [](const char* key, const std::optional<std::string>& value) {
    const std::string name = nlohmann::json(key).dump();
    // dump() quotes and escapes, so the value [] for vexo-servidores gives
    // localStorage.setItem("vexo-servidores", "[]");
    return value ? "localStorage.setItem(" + name + ", " + nlohmann::json(*value).dump() + ");"
                 : "localStorage.removeItem(" + name + ");";
  };
  // The host keeps a copy of what the page stores and puts it back at the next load: the copy is
  // written too, as the page's own flows do.
  client.js(kWindow, set("vexo-servidores", servidores) + set("vexo-ultimo", ultimo) +
                         "await window.vexoDesktop.invoke('guardar_servidores', {servidores: "
                         "localStorage.getItem('vexo-servidores'), ultimo: localStorage.getItem('vexo-ultimo')});");
}

std::string record(std::string_view base, std::string_view papel, std::string_view apelido) {
  // ordered_json keeps the order of insertion; plain json would sort the members to apelido, base,
  // papel.
  nlohmann::ordered_json object;
  object["base"] = base;
  object["papel"] = papel;
  object["apelido"] = apelido;
  return object.dump();
}

std::string list_of(const std::vector<std::string>& records) {
  std::string text = "[";
  for (std::size_t i = 0; i < records.size(); ++i) text += (i ? "," : "") + records[i];
  return text + "]";
}

bool product_applied(Client& client) {
  return client.wait_until([&] {
    const auto body_class = client.try_js(kWindow, "return document.body.className");
    return body_class && *body_class == "ingest";
  });
}

void open_chooser(Client& client, const std::string& uri) {
  ASSERT_TRUE(client.load(kWindow, uri)) << client.uri(kWindow);
  ASSERT_TRUE(product_applied(client));
}

bool shows_root_of(Client& client, const RoleServer& server) {
  // The prefix wait also accepts deeper paths of the same server, hence the exact comparison. The
  // title gets its own wait, as it may change after the load ends.
  return client.wait_for_page(kWindow, server.base() + "/") && client.uri(kWindow) == server.base() + "/" &&
         client.wait_until([&] { return client.title(kWindow) == server.root_title(); });
}

bool screen_becomes(Client& client, const std::function<bool(const nlohmann::json&)>& condition,
                    std::chrono::milliseconds deadline) {
  return client.wait_until(
      [&] {
        const auto shown = client.try_js(kWindow, kScreenScript);
        return shown && shown->is_object() && condition(*shown);
      },
      deadline);
}

void add_server(Operator& op, std::string_view nickname, std::string_view address) {
  op.fill("apelido", nickname);
  op.fill("endereco", address);
  op.press("Return");
}

}  // namespace vexo::test::start_page
