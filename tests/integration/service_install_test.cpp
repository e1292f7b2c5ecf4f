// "cmake --install" lays out a service that runs: the folders under the prefix,
// the unit, and servicepath in the registry file, which the installed program
// follows without any option.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Registry.h"
#include "service_Support.h"

namespace scr::test {
namespace {

// Runs the command through the platform shell and returns std::system's raw status, so 0 means the
// shell ran it and the command exited with 0.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

TEST(ServiceInstall, LaysOutTheFoldersAndStoresServicepath) {
  // The process id in the folder name keeps concurrent runs of the suite from sharing one prefix.
  fs::path prefix = fs::temp_directory_path() / ("scr_install_" + std::to_string(::getpid()));
  fs::path registry = prefix.string() + ".registry.ini";
  fs::remove_all(prefix);
  {
    // Seeds an unrelated value under another key, so the later check can show that the install
    // adds servicepath without wiping what the file already held.
    std::ofstream other(registry);
    other << "[Software\\orvantic]\nlangmode=1\n";
  }
  // Every command below starts with this variable assignment, so the install step and the
  // installed program both use this one registry file.
  std::string env = "ORVANTIC_REGISTRY='" + registry.string() + "' ";
  ASSERT_EQ(Shell(env + "cmake --install '" SCR_BINARY_DIR "' --prefix '" + prefix.string() +
                  "' >/dev/null"),
            0);

  for (const char* folder : {"bin", "conf", "instances", "users", "logs", "cache", "temp",
                             "scripts", "bookmarks", "lang"})
    EXPECT_TRUE(fs::is_directory(prefix / folder)) << folder;
  EXPECT_TRUE(fs::exists(prefix / "bin" / "scrivanesrv"));
  std::ifstream unit(prefix / "lib/systemd/system/ScrivaneService.service");
  std::stringstream unitText;
  unitText << unit.rdbuf();
  EXPECT_NE(unitText.str().find("ExecStart=" + (prefix / "bin" / "scrivanesrv").string() + " run"),
            std::string::npos);

  Registry stored(registry);
  EXPECT_EQ(stored.ReadString(kServerKeyPath, kServicePathValue), (prefix / "bin").string());
  EXPECT_EQ(stored.ReadString("Software\\orvantic", "langmode"), "1");

  // The installed program finds its folder through the registry file.
  uint16_t port = FreePort();
  {
    std::ofstream conf(prefix / "bin" / "conf.ini");
    conf << "[Params]\r\nTransPort=" << port << "\r\n";
  }
  std::string program = env + "'" + (prefix / "bin" / "scrivanesrv").string() + "' ";
  // Starting from / gives the program no hint of its folder through the working directory; it has
  // to find bin through servicepath in the registry file.
  ASSERT_EQ(Shell("cd / && " + program + "start >/dev/null"), 0);
  ServiceClient client;
  EXPECT_TRUE(client.Connect(port));
  EXPECT_TRUE(client.ShakeHand());
  client.Close();
  EXPECT_EQ(Shell("cd / && " + program + "stop >/dev/null"), 0);
  // A non-empty logs folder after stop shows that the service wrote into the installed tree.
  EXPECT_FALSE(fs::is_empty(prefix / "logs"));

  fs::remove_all(prefix);
  fs::remove(registry);
}

}  // namespace
}  // namespace scr::test
