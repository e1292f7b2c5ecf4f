/*
 * Tests the registry store kept in an INI file. The service path is written and then read back,
 * with section and value names matched without regard to case. A missing or blank service path
 * falls back to the running program's folder. Values of several keys share one file. An
 * environment variable chooses where the file lives.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/platform/TempDir.h"

namespace scr {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Neither the etc nor the orvantic folder exists at first: the first write must create them, and
  // reads must not.
  std::filesystem::path file = dir / "etc" / "orvantic" / "registry.ini";
  Registry registry{file};
};

TEST_F(RegistryTest, ServicePathRoundTripsAndIgnoresCase) {
  ASSERT_TRUE(WriteServicePath("/opt/scrivane/bin", registry));
  EXPECT_TRUE(std::filesystem::exists(file));  // folders created by the write
  EXPECT_EQ(ReadServicePath(registry), "/opt/scrivane/bin");
  // Leading and trailing backslashes and a different letter case still find the same value.
  EXPECT_EQ(registry.ReadString("\\SOFTWARE\\Orvantic\\scrivaneserver\\", "ServicePath"),
            "/opt/scrivane/bin");
  const std::string text = test::ReadBytes(file);
  // The file holds the section and value names as WriteServicePath spells them, with LF line ends,
  // whatever case a reader uses.
  EXPECT_NE(text.find("[Software\\orvantic\\ScrivaneServer]\nservicepath=/opt/scrivane/bin"),
            std::string::npos)
      << text;
}

TEST_F(RegistryTest, MissingOrBlankServicePathFallsBackToTheProgramFolder) {
  const std::string programFolder = ExecutableFolder().string();
  ASSERT_FALSE(programFolder.empty());
  char exe[4096] = {};
  // readlink does not add a terminating zero; the zeroed buffer and the size minus one leave one
  // in place.
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  EXPECT_EQ(programFolder, std::filesystem::path(exe).parent_path().string());

  EXPECT_EQ(ReadServicePath(registry), programFolder);
  EXPECT_FALSE(std::filesystem::exists(file));  // reading creates nothing
  // A path of only blanks counts as blank, so the read falls back to the program folder again.
  ASSERT_TRUE(WriteServicePath("  ", registry));
  EXPECT_EQ(ReadServicePath(registry), programFolder);
}

TEST_F(RegistryTest, ValuesOfOtherKeysLiveSideBySide) {
  ASSERT_TRUE(WriteServicePath("/srv/a", registry));
  ASSERT_TRUE(registry.WriteInteger("SOFTWARE\\orvantic", "langmode", 1));
  ASSERT_TRUE(registry.WriteString("SOFTWARE\\orvantic", "note", "服务"));
  Registry again(file);
  EXPECT_EQ(again.ReadInteger("Software\\Orvantic", "LANGMODE"), 1);
  EXPECT_EQ(again.ReadString("Software\\Orvantic", "note"), "服务");
  // A value that is not a number reads as nullopt, not as 0.
  EXPECT_EQ(again.ReadInteger("Software\\Orvantic", "note"), std::nullopt);
  EXPECT_EQ(again.ReadString("Software\\Orvantic", "missing"), std::nullopt);
  EXPECT_EQ(ReadServicePath(again), "/srv/a");
  // Deleting another value of the same file must leave the service path alone.
  ASSERT_TRUE(again.DeleteValue("software\\orvantic", "langmode"));
  EXPECT_EQ(again.ReadInteger("Software\\Orvantic", "langmode"), std::nullopt);
  EXPECT_EQ(ReadServicePath(again), "/srv/a");
}

TEST(RegistryFile, EnvironmentNamesTheFile) {
  const char* old = std::getenv("ORVANTIC_REGISTRY");
  // The old value is saved so the test can restore it. An empty value is treated like an unset
  // one, as the check after the empty setenv shows.
  const std::string saved = old ? old : "";
  ::setenv("ORVANTIC_REGISTRY", "/tmp/x/registry.ini", 1);
  EXPECT_EQ(Registry::DefaultFile(), "/tmp/x/registry.ini");
  ::setenv("ORVANTIC_REGISTRY", "", 1);
  EXPECT_EQ(Registry::DefaultFile(), "/etc/orvantic/registry.ini");
  ::unsetenv("ORVANTIC_REGISTRY");
  EXPECT_EQ(Registry::DefaultFile(), "/etc/orvantic/registry.ini");
  // The variable is restored only if it was set before; otherwise it stays unset, as the unsetenv
  // call left it.
  if (old) ::setenv("ORVANTIC_REGISTRY", saved.c_str(), 1);
}

}  // namespace
}  // namespace scr
