/*
 * Checks, as root, which account ServiceAccount::Of picks for a service folder. It picks the owner
 * of the folder's conf.ini when that file exists, else the folder's owner, and nothing when the
 * chosen owner is root.
 */
#include "platform/ServiceAccount.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/platform/TempDir.h"

namespace scr {
namespace {

TEST(ServiceAccount, TheOwnerOfTheParameterFileElseOfTheFolder) {
  // Giving a file to another owner needs root, so the test is skipped for anyone else.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root (anyone else acts as itself)";
  constexpr uid_t kOther = 65534;
  struct Case {
    const char* what;
    int confOwner;  // -1: no conf.ini
    uid_t folderOwner;
    std::optional<uid_t> account;
  } cases[] = {
      {"conf.ini of the account", kOther, 0, kOther},
      {"no conf.ini, folder of the account", -1, kOther, kOther},
      {"conf.ini of root", 0, kOther, std::nullopt},
      {"all root's", -1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const auto bin = dir / "bin";
    std::filesystem::create_directory(bin);
    // Each case uses one id as both uid and gid, so the expected account has a gid equal to its
    // uid.
    ASSERT_EQ(::chown(bin.c_str(), c.folderOwner, c.folderOwner), 0);
    if (c.confOwner >= 0) {
      test::WriteBytes(bin / "conf.ini", "[Params]\r\n");
      ASSERT_EQ(::chown((bin / "conf.ini").c_str(), uid_t(c.confOwner), gid_t(c.confOwner)), 0);
    }
    const auto account = ServiceAccount::Of(bin);
    ASSERT_EQ(account.has_value(), c.account.has_value());
    if (account) {
      EXPECT_EQ(account->uid, *c.account);
      EXPECT_EQ(account->gid, *c.account);
    }
  }
}

}  // namespace
}  // namespace scr
