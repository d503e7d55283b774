// Saved servers are never lost: not to a damaged or missing storage database, a full disk, a folder
// that stops taking writes, nor to the whole client being killed right after an add. Each fault is
// made for real; the servers are added by the operator's own keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "start_page_support.h"
#include "support/fs/private_mounts.h"

namespace vexo::test::start_page {
namespace {

namespace fs = std::filesystem;

// The engine's own database of the start page's storage.
std::vector<fs::path> storage_databases() {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(desktop().client_data_dir(), error)) {
    if (entry.path().filename() == "localstorage.sqlite3") found.push_back(entry.path());
  }
  return found;
}

fs::path copy_file() { return desktop().client_data_dir() / "servidores-salvos.json"; }

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Two servers added by the operator; the second one was opened last.
struct TwoServers {
  RoleServer alfa{"ingest", "Tela Alfa"};
  RoleServer beta{"ingest", "Tela Beta"};

  std::string list() const { return list_of({record(alfa.base(), "ingest", "Alfa"), record(beta.base(), "ingest", "Beta")}); }

  void add_both() {
    Client client;
    ASSERT_TRUE(product_applied(client));
    Operator op(client);
    add_server(op, "Alfa", alfa.address());
    ASSERT_TRUE(shows_root_of(client, alfa));
    open_chooser(client);
    add_server(op, "Beta", beta.address());
    ASSERT_TRUE(shows_root_of(client, beta));
  }

  // The next start goes back to Beta by itself and lists both, exactly as they were stored.
  void expect_both_back() {
    Client client(false);
    EXPECT_TRUE(shows_root_of(client, beta)) << client.uri(kWindow);
    open_chooser(client);
    EXPECT_EQ(row_names(screen(client)), (std::vector<std::string>{"Alfa", "Beta"}));
    const Stored entries = stored(client);
    EXPECT_EQ(entries.servidores, list());
    EXPECT_EQ(entries.ultimo, beta.base());
  }
};

enum class Damage { garbage, half, empty, garbage_in_the_log, removed };

struct DamageCase {
  const char* name;
  Damage damage;
};

void damage(const fs::path& database, Damage kind) {
  const std::string bytes = read_all(database);
  switch (kind) {
    case Damage::garbage: write_all(database, std::string(bytes.size(), '\x5a')); break;
    case Damage::half: fs::resize_file(database, bytes.size() / 2); break;
    case Damage::empty: fs::resize_file(database, 0); break;
    case Damage::garbage_in_the_log: write_all(database.string() + "-wal", std::string(64 * 1024, '\x5a')); break;
    case Damage::removed: fs::remove_all(desktop().client_data_dir() / "storage"); break;
  }
}

class DamagedStorage : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStorage, TheListComesBackFromTheHostsCopy) {
  TwoServers servers;
  ASSERT_EQ(run_in_child([&] { servers.add_both(); }), 0);
  const auto databases = storage_databases();
  ASSERT_EQ(databases.size(), 1u);
  damage(databases.front(), GetParam().damage);

  ASSERT_EQ(run_in_child([&] { servers.expect_both_back(); }), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStorage,
                         testing::Values(DamageCase{"Garbage", Damage::garbage}, DamageCase{"Half", Damage::half},
                                         DamageCase{"Empty", Damage::empty},
                                         DamageCase{"GarbageInTheLog", Damage::garbage_in_the_log},
                                         DamageCase{"FolderRemoved", Damage::removed}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The engine defers its storage writes; the client killed at once (interface and engine processes)
// must not take the new server with it.
TEST(KilledClient, AServerAddedJustBeforeIsStillSaved) {
  TwoServers servers;
  run_in_child([&] {
    Client client;
    ASSERT_TRUE(product_applied(client));
    Operator op(client);
    add_server(op, "Alfa", servers.alfa.address());
    ASSERT_TRUE(shows_root_of(client, servers.alfa));
    open_chooser(client);
    add_server(op, "Beta", servers.beta.address());
    // The window leaves the start page as soon as the add is done: that is when the operator sees it.
    ASSERT_TRUE(client.wait_until([&] { return client.uri(kWindow).starts_with(servers.beta.base()); }));
    kill_this_process_and_its_descendants();
  });
  ASSERT_EQ(run_in_child([&] { servers.expect_both_back(); }), 0);
}

class FileSystemFault : public testing::Test {
 protected:
  void SetUp() override {
    if (!private_mounts_available()) GTEST_SKIP() << "this machine lets no test mount a file system of its own";
  }
};

// The data folder on a small file system that fills up: a start on the full disk shows and opens the
// saved servers, and once there is room again they are all still there.
TEST_F(FileSystemFault, AFullDiskNeverDeletesASavedServer) {
  TwoServers servers;
  ASSERT_EQ(run_in_child([&] {
              ASSERT_TRUE(enter_private_mounts());
              ASSERT_TRUE(mount_small_filesystem(desktop().data_home(), 16 << 20));
              ASSERT_EQ(run_in_child([&] { servers.add_both(); }), 0);
              const std::string copy = read_all(copy_file());

              const fs::path filler = fill_filesystem(desktop().data_home());
              ASSERT_EQ(run_in_child([&] {
                          Client client(false);
                          EXPECT_TRUE(shows_root_of(client, servers.beta)) << client.uri(kWindow);
                          open_chooser(client);
                          EXPECT_EQ(row_names(screen(client)), (std::vector<std::string>{"Alfa", "Beta"}));
                        }),
                        0);
              EXPECT_EQ(read_all(copy_file()), copy);

              fs::remove(filler);
              ASSERT_EQ(run_in_child([&] { servers.expect_both_back(); }), 0);
            }),
            0);
}

// A data folder that stops taking writes while the client runs: the add is refused with the reason,
// and the window stays on the start page instead of pretending it was saved.
TEST_F(FileSystemFault, AChangeThatCannotBeKeptIsToldToTheOperator) {
  RoleServer server("ingest");
  ASSERT_EQ(run_in_child([&] {
              ASSERT_TRUE(enter_private_mounts());
              Client client;
              ASSERT_TRUE(product_applied(client));
              ASSERT_TRUE(set_read_only(desktop().data_home(), true));
              Operator op(client);
              add_server(op, "Redação", server.address());
              ASSERT_TRUE(screen_becomes(client, [](const auto& s) { return !s["mensagens"].empty(); }));
              const auto shown = screen(client);
              EXPECT_EQ(message(shown),
                        "Não foi possível guardar a lista de servidores neste computador (disco somente leitura).");
              EXPECT_TRUE(shown["escolha"]);
              EXPECT_EQ(server.root_visits(), 0u);
            }),
            0);
}

// A data folder the client cannot use at all ends the start with one line saying which and why.
struct UnusableFolder {
  const char* name;
  std::function<void()> make;  // runs in the new process, before the client
  std::string line;
};

class UnusableDataFolder : public testing::TestWithParam<std::size_t> {};

std::vector<UnusableFolder> unusable_folders() {
  const std::string folder = desktop().client_data_dir().string();
  return {
      {"AFileInItsPlace",
       [folder] { std::ofstream(folder) << "não é uma pasta"; },
       "o aplicativo Vexo não abriu: a pasta de dados " + folder + " não é uma pasta (há um arquivo com esse nome)\n"},
      {"ReadOnly",
       [] {
         if (!enter_private_mounts() || !set_read_only(desktop().data_home(), true)) _exit(77);
       },
       "o aplicativo Vexo não abriu: a pasta de dados " + folder + " não pôde ser criada (disco somente leitura)\n"},
  };
}

TEST_P(UnusableDataFolder, EndsWithStatus101AndOneLine) {
  const UnusableFolder unusable = unusable_folders()[GetParam()];
  if (std::string(unusable.name) == "ReadOnly" && !private_mounts_available()) GTEST_SKIP() << "no private mounts";
  ClientProcess process(unusable.make);
  const ProcessResult result = process.wait(20s);
  EXPECT_EQ(result.exit_status, 101) << result.standard_error;
  EXPECT_EQ(result.standard_error, unusable.line);
}

INSTANTIATE_TEST_SUITE_P(Folders, UnusableDataFolder, testing::Values(0u, 1u), [](const auto& param_info) {
  return std::string(unusable_folders()[param_info.param].name);
});

}  // namespace
}  // namespace vexo::test::start_page
