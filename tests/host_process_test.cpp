// The client as a process: how it ends, how it fails to start, and what a second start does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support/desktop/client.h"
#include "support/desktop/x11_windows.h"

namespace vexo::test {
namespace {

// The client's main window, once it shows the start page (its title is the product's name then).
std::vector<X11Window> wait_for_start_page_window(ClientProcess& process) {
  std::vector<X11Window> windows;
  poll_until(
      [&] {
        windows = x11_windows_of(process.pid());
        return !process.running() || (!windows.empty() && windows.front().title == "Vexo Ingest");
      },
      20s);
  return windows;
}

TEST(ClientProcessLifetime, EndsWithStatusZeroWhenTheLastWindowCloses) {
  ClientProcess process;
  const auto windows = wait_for_start_page_window(process);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows.front().title, "Vexo Ingest");
  request_close(windows.front());
  const ProcessResult result = process.wait(20s);
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
}

TEST(ClientProcessLifetime, RunsOnItsOwnWithoutASessionBusAddress) {
  ClientProcess process([] { unsetenv("DBUS_SESSION_BUS_ADDRESS"); });
  const auto windows = wait_for_start_page_window(process);
  ASSERT_EQ(windows.size(), 1u) << process.wait(1s).standard_error;
  request_close(windows.front());
  EXPECT_EQ(process.wait(20s).exit_status, 0);
}

TEST(ClientProcessLifetime, WithoutADisplayEndsWithStatus101AndOneDiagnosticLine) {
  ClientProcess process([] { unsetenv("DISPLAY"); });
  const ProcessResult result = process.wait(20s);
  EXPECT_EQ(result.exit_status, 101);
  EXPECT_TRUE(result.standard_error.starts_with("o aplicativo Vexo não abriu: ")) << result.standard_error;
  EXPECT_TRUE(result.standard_error.ends_with("\n"));
  EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1)
      << result.standard_error;
}

// Two clients sharing one data folder would overwrite each other's saved servers: a second start
// hands over to the running client and ends.
TEST(SecondStart, BringsTheRunningClientsMainWindowBackAndEnds) {
  Client client;
  ClientProcess second;
  EXPECT_TRUE(client.wait_until([&] { return !second.running(); }, 20s));
  EXPECT_EQ(second.wait(1s).exit_status, 0);
  EXPECT_EQ(client.labels(), std::vector<std::string>{"principal"});
}

TEST(SecondStart, ReopensTheMainWindowOnTheStartPageWhenItWasClosed) {
  Client client;
  webkit_web_view_load_uri(client.view("principal"), "vexo://localhost/index.html?outra=1");
  ASSERT_TRUE(client.wait_for_page("principal", "vexo://localhost/index.html?outra=1"));
  client.close("principal");
  ASSERT_EQ(client.window("principal"), nullptr);

  ClientProcess second;
  EXPECT_TRUE(client.wait_until([&] { return !second.running(); }, 20s));
  EXPECT_EQ(second.wait(1s).exit_status, 0);
  EXPECT_TRUE(client.wait_for_page("principal", "vexo://localhost/index.html"));
  EXPECT_EQ(client.uri("principal"), "vexo://localhost/index.html");
  EXPECT_EQ(client.labels(), std::vector<std::string>{"principal"});
}

}  // namespace
}  // namespace vexo::test
