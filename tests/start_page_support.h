#pragma once

// What the start-page tests share: servers of the maker's that answer the role query, a gate that
// holds their answers while the test looks at the page, what the operator sees on the page and in
// its storage, and the operator's own pointer and keyboard on the test's X server.

#include <curl/curl.h>
#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gtk/gobject.h"
#include "gtk/windows.h"
#include "support/desktop/client.h"
#include "support/net/http_server.h"

namespace vexo::test::start_page {

inline constexpr char kStartPage[] = "vexo://localhost/index.html";
inline constexpr char kChooserPage[] = "vexo://localhost/index.html?escolher=1";
inline constexpr char kWindow[] = "principal";

// Holds the answers of a server while the test looks at the page, letting them go one by one or
// all at once. Open until held.
class Gate {
 public:
  void hold() {
    std::lock_guard lock(mutex_);
    permits_ = 0;
  }
  void let_one_through() {
    {
      std::lock_guard lock(mutex_);
      if (permits_) ++*permits_;
    }
    changed_.notify_all();
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      permits_.reset();
    }
    changed_.notify_all();
  }
  // Called on the server's thread: waits for a permit, or until the server stops.
  void pass(const HttpServer& server) {
    std::unique_lock lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (permits_ && *permits_ == 0 && !server.stopping() && std::chrono::steady_clock::now() < until) {
      changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (permits_ && *permits_ > 0) --*permits_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> permits_;  // none: open
};

// The path at which a RoleServer lets one held role answer go, for a client in a child process,
// which cannot reach the gate in the test's own memory.
inline constexpr char kReleasePath[] = "/teste/soltar";

// A server on 127.0.0.1 that answers the role query with {"papel": <role>} and serves a root page
// whose title names it, so the test can tell which server the window shows.
class RoleServer {
 public:
  explicit RoleServer(nlohmann::json papel, std::string root_title = "Tela do servidor")
      : root_title_(std::move(root_title)) {
    answer_with(HttpResponse{.content_type = "application/json", .body = nlohmann::json{{"papel", papel}}.dump()});
    http_.route("/api/papel", [this](const HttpRequest&) {
      gate_.pass(http_);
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

  // From now on the role query gets `response`.
  void answer_with(HttpResponse response) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(response);
  }

  std::string base() const { return http_.base(); }
  std::string address() const { return "127.0.0.1:" + std::to_string(http_.port()); }
  const std::string& root_title() const { return root_title_; }
  std::size_t probes() const { return http_.count("/api/papel"); }
  std::size_t root_visits() const { return http_.count("/"); }
  std::vector<HttpRequest> requests() const { return http_.requests(); }
  Gate& gate() { return gate_; }

 private:
  std::string root_title_;
  std::mutex mutex_;
  HttpResponse answer_;
  Gate gate_;        // outlives http_, whose handlers wait on it
  HttpServer http_;  // destroyed first: its threads end before the gate and the answer go
};

// Lets one held role answer of `server` go from any process.
inline void release_one_probe(const RoleServer& server) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  ASSERT_TRUE(curl);
  const std::string url = server.base() + kReleasePath;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION,
                   +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
  EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
}

// Runs a page script that may meet a page being left: nullopt when it did not complete.
inline std::optional<nlohmann::json> try_js(Client& client, std::string_view body,
                                            std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
  struct Outcome {
    bool done = false;
    std::optional<nlohmann::json> value;
  };
  WebKitWebView* view = client.view(kWindow);
  if (!view) return std::nullopt;
  auto outcome = std::make_shared<Outcome>();
  const std::string source(body);
  webkit_web_view_call_async_javascript_function(
      view, source.c_str(), static_cast<gssize>(source.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> owner(static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome& out = **owner;
        out.done = true;
        GError* raw_error = nullptr;
        auto value = GObjectPtr<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &raw_error));
        GErrorPtr error(raw_error);
        if (error || !value) return;
        if (jsc_value_is_undefined(value.get())) {
          out.value = nullptr;
          return;
        }
        GCharPtr json(jsc_value_to_json(value.get(), 0));
        out.value = json ? nlohmann::json::parse(json.get(), nullptr, false) : nlohmann::json();
      },
      new std::shared_ptr<Outcome>(outcome));
  client.wait_until([&] { return outcome->done; }, deadline);
  return outcome->value;
}

// What the operator sees on the start page, as the page lays it out (innerText shows the capitals
// that the style sheet makes).
inline constexpr char kScreenScript[] = R"JS(
  const q = id => document.getElementById(id);
  const shown = el => !!el && el.getClientRects().length > 0;
  return {
    titulo: document.title,
    escolha: shown(q("escolha")),
    conectando: shown(q("conectando")),
    abrindo: q("conectando-nome").innerText,
    botao: q("abrir").innerText,
    botao_ativo: !q("abrir").disabled,
    mensagens: [...q("msg").children].map(e => ({texto: e.innerText, classes: e.className})),
    salvos: shown(q("salvos")),
    linhas: [...q("lista").children].map(r => ({
      nome: r.querySelector("b").innerText, dica: r.title, texto: r.innerText.replace(/\s+/g, " ").trim()})),
  };
)JS";

inline nlohmann::json screen(Client& client) { return client.js(kWindow, kScreenScript); }

// The one message on screen, or "" when there is none.
inline std::string message(const nlohmann::json& shown) {
  const auto& blocks = shown["mensagens"];
  EXPECT_LE(blocks.size(), 1u) << blocks;
  if (blocks.empty()) return "";
  EXPECT_EQ(blocks[0]["classes"], "msg erro");
  return blocks[0]["texto"];
}

inline std::vector<std::string> row_names(const nlohmann::json& shown) {
  std::vector<std::string> names;
  for (const auto& row : shown["linhas"]) names.push_back(row["nome"]);
  return names;
}

// The start page's two storage entries; the window must show the start page.
struct Stored {
  std::optional<std::string> servidores;
  std::optional<std::string> ultimo;
};

inline Stored stored(Client& client) {
  const auto entries =
      client.js(kWindow, "return [localStorage.getItem('vexo-servidores'), localStorage.getItem('vexo-ultimo')]");
  Stored result;
  if (entries.is_array() && entries.size() == 2) {
    if (entries[0].is_string()) result.servidores = entries[0];
    if (entries[1].is_string()) result.ultimo = entries[1];
  }
  return result;
}

// Writes both entries as given (nullopt removes one); the window must show the start page.
inline void seed(Client& client, const std::optional<std::string>& servidores, const std::optional<std::string>& ultimo) {
  const auto set = [](const char* key, const std::optional<std::string>& value) {
    const std::string name = nlohmann::json(key).dump();
    return value ? "localStorage.setItem(" + name + ", " + nlohmann::json(*value).dump() + ");"
                 : "localStorage.removeItem(" + name + ");";
  };
  client.js(kWindow, set("vexo-servidores", servidores) + set("vexo-ultimo", ultimo));
}

// A saved-server record as the page writes it: compact, members in order.
inline std::string record(std::string_view base, std::string_view papel, std::string_view apelido) {
  nlohmann::ordered_json object;
  object["base"] = base;
  object["papel"] = papel;
  object["apelido"] = apelido;
  return object.dump();
}

inline std::string list_of(const std::vector<std::string>& records) {
  std::string text = "[";
  for (std::size_t i = 0; i < records.size(); ++i) text += (i ? "," : "") + records[i];
  return text + "]";
}

// Starts loading `uri` in the main window, for a page that may leave itself at once.
inline void start_loading(Client& client, const std::string& uri) {
  webkit_web_view_load_uri(client.view(kWindow), uri.c_str());
}

// Loads `uri` in the main window and waits for that load to finish.
inline bool navigate(Client& client, const std::string& uri) {
  WebKitWebView* view = client.view(kWindow);
  int finished = 0;
  const gulong handler = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                            if (event == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(data);
                                          }),
                                          &finished);
  webkit_web_view_load_uri(view, uri.c_str());
  const bool loaded = client.wait_until([&] { return finished > 0; });
  g_signal_handler_disconnect(view, handler);
  return loaded && client.uri(kWindow) == uri;
}

// Waits until the start page knows the build's product (its first step after load).
inline bool product_applied(Client& client) {
  return client.wait_until([&] {
    const auto body_class = try_js(client, "return document.body.className");
    return body_class && *body_class == "ingest";
  });
}

// Loads a start page that reopens nothing and waits until it is ready for the operator.
inline void open_chooser(Client& client, const std::string& uri = kChooserPage) {
  ASSERT_TRUE(navigate(client, uri)) << client.uri(kWindow);
  ASSERT_TRUE(product_applied(client));
}

// Waits until the window shows the root page of `server`.
inline bool shows_root_of(Client& client, const RoleServer& server) {
  return client.wait_for_page(kWindow, server.base() + "/") && client.uri(kWindow) == server.base() + "/" &&
         client.wait_until([&] { return client.title(kWindow) == server.root_title(); });
}

// Waits until the page's screen satisfies `condition`, tolerating a page that is being left.
inline bool screen_becomes(Client& client, const std::function<bool(const nlohmann::json&)>& condition,
                           std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
  return client.wait_until(
      [&] {
        const auto shown = try_js(client, kScreenScript);
        return shown && shown->is_object() && condition(*shown);
      },
      deadline);
}

// The operator: the real pointer and keyboard of the test's X server, driven with xdotool and aimed
// at elements where the page lays them out.
class Operator {
  static constexpr char kCountButtonsUp[] =
      "if (window.vexoTesteBotoes === undefined) {"
      "  window.vexoTesteBotoes = 0;"
      "  document.addEventListener('mouseup', () => window.vexoTesteBotoes++, true);"
      "}"
      "return window.vexoTesteBotoes;";

 public:
  // There is no window manager to give the main window the keyboard, so the operator does.
  explicit Operator(Client& client) : client_(client) {
    run({"windowfocus", "--sync", std::to_string(window_id())});
    EXPECT_TRUE(client_.wait_until([&] { return gtk_window_is_active(client_.window(kWindow)); }))
        << "the main window did not become the active window";
  }

  // Moves the pointer onto the middle of the `index`-th element matching `selector`, clicks, and
  // waits until the page has seen the button come up (the engine may deliver keys typed next before
  // a click it is still holding).
  void click(std::string_view selector, int index = 0) {
    const auto point = centre_in_surface(selector, index);
    ASSERT_TRUE(point) << "no element " << selector << " [" << index << "] on screen";
    run({"mousemove", "--window", std::to_string(window_id()), std::to_string(point->first),
         std::to_string(point->second)});
    // The page must have seen the pointer arrive before the button goes down.
    const std::string hovered = "return document.querySelectorAll(" + nlohmann::json(std::string(selector)).dump() +
                                ")[" + std::to_string(index) + "].matches(':hover')";
    EXPECT_TRUE(client_.wait_until([&] { return client_.js(kWindow, hovered) == true; }))
        << "the pointer did not reach " << selector;
    const auto before = client_.js(kWindow, kCountButtonsUp);
    run({"click", "1"});
    // A page that is being left has nothing more to see.
    EXPECT_TRUE(client_.wait_until([&] {
      const auto now = try_js(client_, "return window.vexoTesteBotoes");
      return !now || *now != before;
    })) << "the click on " << selector << " did not reach the page";
  }

  // Types ASCII text into whatever has the keyboard.
  void type(std::string_view text) { run({"type", "--delay", "15", "--", std::string(text)}); }

  // Presses keys by their X names ("Return", "ctrl+a").
  void press(std::string_view keys) { run({"key", "--", std::string(keys)}); }

  // Clicks into the field and replaces its content with `text`, waiting until the page holds it.
  // ASCII is typed key by key; other characters arrive as an input method commits them, since the
  // test's X server has a US keyboard map.
  void fill(std::string_view field_id, std::string_view text) {
    const std::string id = nlohmann::json(std::string(field_id)).dump();
    click("#" + std::string(field_id));
    const std::string focused = "return document.activeElement && document.activeElement.id === " + id;
    ASSERT_TRUE(client_.wait_until([&] { return client_.js(kWindow, focused) == true; })) << field_id << " has no focus";
    press("ctrl+a");
    press("BackSpace");
    const std::string read = "return document.getElementById(" + id + ").value";
    std::string expected;
    for (std::size_t at = 0; at <= text.size();) {
      EXPECT_TRUE(client_.wait_until([&] { return client_.js(kWindow, read) == expected; }))
          << "field " << field_id << " holds " << client_.js(kWindow, read) << " instead of " << expected;
      if (at == text.size()) break;
      const bool ascii = static_cast<unsigned char>(text[at]) < 0x80;
      std::size_t end = at;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) < 0x80) == ascii) ++end;
      const std::string piece(text.substr(at, end - at));
      if (ascii) {
        type(piece);
      } else {
        webkit_web_view_execute_editing_command_with_argument(client_.view(kWindow), "InsertText", piece.c_str());
      }
      expected += piece;
      at = end;
    }
  }

 private:
  unsigned long window_id() {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(client_.window(kWindow)));
    return static_cast<unsigned long>(gdk_x11_surface_get_xid(surface));
  }

  std::optional<std::pair<int, int>> centre_in_surface(std::string_view selector, int index) {
    const std::string script = "const el = document.querySelectorAll(" + nlohmann::json(std::string(selector)).dump() +
                               ")[" + std::to_string(index) + "]; if (!el) return null;"
                               "el.scrollIntoView({block: 'center'}); const r = el.getBoundingClientRect();"
                               "return [r.left + r.width / 2, r.top + r.height / 2];";
    const auto centre = client_.js(kWindow, script);
    if (!centre.is_array()) return std::nullopt;
    GtkWindow* window = client_.window(kWindow);
    graphene_point_t in_view = GRAPHENE_POINT_INIT(centre[0].get<float>(), centre[1].get<float>());
    graphene_point_t in_window;
    if (!gtk_widget_compute_point(GTK_WIDGET(client_.view(kWindow)), GTK_WIDGET(window), &in_view, &in_window)) {
      return std::nullopt;
    }
    double surface_x = 0, surface_y = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window), &surface_x, &surface_y);
    return std::pair{static_cast<int>(in_window.x + surface_x), static_cast<int>(in_window.y + surface_y)};
  }

  void run(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    GError* raw_error = nullptr;
    gint status = 0;
    const gboolean spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                                          nullptr, &status, &raw_error);
    GErrorPtr error(raw_error);
    ASSERT_TRUE(spawned) << (error ? error->message : "xdotool did not start");
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "xdotool failed: " << args[1];
  }

  Client& client_;
};

// The operator adds a server: types the nickname and the address and presses Enter.
inline void add_server(Operator& op, std::string_view nickname, std::string_view address) {
  op.fill("apelido", nickname);
  op.fill("endereco", address);
  op.press("Return");
}

}  // namespace vexo::test::start_page
