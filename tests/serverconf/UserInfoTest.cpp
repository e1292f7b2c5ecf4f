/*
 * Tests account records: TUserInfo's two-line text and its split of the instance list, password
 * hashing and checking, and TUserInfoCollection and TUserInfoHandler working on a users folder.
 * Loading reads users.ini, then one file per listed entry, skipping entries whose file is absent.
 * CheckLogon matches a user and an instance without case and a trimmed password with case. Saving
 * hashes a plain password, writes mode 0600 and keeps users.ini in step with additions and
 * deletions. The tests that change files copy the "users" fixtures into a temporary folder first.
 */
#include "serverconf/UserInfo.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "serverconf/PasswordHash.h"
#include "serverconf/UserInfoCollection.h"
#include "serverconf/UserInfoHandler.h"

namespace scr {
namespace {

// Attributes come in a fixed order with a space before '>', CRLF ends both lines, and the closing
// tag has its own line; an empty list gives instances="".
TEST(UserInfoTest, TwoLineLayout) {
  TUserInfo user;
  user.userName = "张三";
  user.password = "$argon2id$v=19$x";
  user.description = "销售";
  user.instances = {"sales", "stock"};
  EXPECT_EQ(user.ToText(),
            "<user username=\"张三\" password=\"$argon2id$v=19$x\" description=\"销售\" "
            "instances=\"sales;stock\" >\r\n</user>\r\n");
  user.instances.clear();
  EXPECT_NE(user.ToText().find("instances=\"\" >"), std::string::npos);
}

// Empty middle entries are kept, while one trailing ';' adds no empty entry and an empty string
// gives no entries.
TEST(UserInfoTest, SplitsTheInstanceList) {
  using V = std::vector<std::string>;
  EXPECT_EQ(TUserInfo::SplitInstances(""), V{});
  EXPECT_EQ(TUserInfo::SplitInstances("a"), V{"a"});
  EXPECT_EQ(TUserInfo::SplitInstances("a;b"), (V{"a", "b"}));
  EXPECT_EQ(TUserInfo::SplitInstances("a;;b"), (V{"a", "", "b"}));
  EXPECT_EQ(TUserInfo::SplitInstances("a;b;"), (V{"a", "b"}));
}

TEST(UserInfoTest, PasswordHashes) {
  const std::string hash = HashPassword("secret");
  ASSERT_TRUE(IsPasswordHash(hash)) << hash;
  // Two hashes of the same password differ, so verification cannot be a plain comparison with a
  // fresh hash.
  EXPECT_NE(hash, HashPassword("secret"));  // salted
  EXPECT_TRUE(VerifyPassword(hash, "secret"));
  EXPECT_FALSE(VerifyPassword(hash, "Secret"));
  EXPECT_FALSE(VerifyPassword(hash, ""));
  // A stored value that is not a hash is compared as plain text, and case still matters.
  EXPECT_TRUE(VerifyPassword("plain", "plain"));
  EXPECT_FALSE(VerifyPassword("plain", "Plain"));
  EXPECT_FALSE(IsPasswordHash("plain"));
}

TEST(UserInfoTest, LogonCheck) {
  test::TempDir dir;
  TUserInfoHandler handler;
  ASSERT_TRUE(handler.Load(dir.CopyFixture("users")));
  // The list names four files, and the entry without a file is skipped.
  ASSERT_EQ(handler.Users().Count(), 3);  // ghost.xml is missing

  // Alice keeps her legacy plain password; bob's is saved, so it becomes a hash.
  TUserInfo* bob = handler.Users().Find("BOB");
  ASSERT_NE(bob, nullptr);
  ASSERT_TRUE(bob->Save());
  EXPECT_TRUE(IsPasswordHash(bob->password));

  struct Case {
    const char* user;
    const char* password;
    const char* instance;
    bool allowed;
  };
  const Case cases[] = {
      {"Alice", "secret", "sales", true},
      {"alice", "  secret\t", "SALES", true},  // blanks trimmed, names without case
      {"ALICE", "secret", "stock", true},
      {"alice", "Secret", "sales", false},  // the password's case matters
      {"alice", "secret", "", true},        // the empty entry of "sales;;Stock;"
      {"alice", "secret", "other", false},
      {"nobody", "secret", "sales", false},
      // bob's stored password has blanks around it: it can never match
      {"bob", " padded ", "sales", false},
      {"bob", "padded", "sales", false},
      // an empty instance list opens nothing
      {"张三", "口令", "sales", false},
      {"张三", "口令", "", false},
  };
  // User and instance names match without case, and the password is trimmed but compared with
  // case. The empty entry in a list like "sales;;Stock;" lets an empty instance in, while an empty
  // list lets nothing in. A stored password with blanks around it meets only trimmed input, so it
  // never matches.
  for (const auto& c : cases) {
    EXPECT_EQ(handler.CheckLogon(c.user, c.password, c.instance), c.allowed)
        << c.user << " / '" << c.password << "' / " << c.instance;
  }
}

TEST(UserInfoTest, SaveHashesALegacyPasswordAndLoadsBack) {
  test::TempDir dir;
  const auto folder = dir.CopyFixture("users");
  TUserInfoCollection users;
  ASSERT_TRUE(users.Load(folder));
  TUserInfo* alice = users.Find("alice");
  ASSERT_NE(alice, nullptr);
  // Loading keeps a plain password as stored; the description is decoded from the file's GB18030
  // bytes.
  EXPECT_EQ(alice->password, "secret");
  EXPECT_EQ(alice->description, "销售");
  EXPECT_EQ(alice->instances, (std::vector<std::string>{"sales", "", "Stock"}));
  ASSERT_TRUE(alice->Save());
  // The saved file is readable only by its owner and holds the hash instead of the plain password.
  EXPECT_EQ(test::FileMode(folder / "alice.xml"), 0600u);
  const std::string text = test::ReadGbText(folder / "alice.xml");
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_NE(text.find("password=\"$argon2id$"), std::string::npos);

  TUserInfoHandler handler;
  ASSERT_TRUE(handler.Load(folder));
  // The reloaded handler checks against the hash, trims the blanks, and matches "stock" to the
  // entry "Stock".
  EXPECT_TRUE(handler.CheckLogon("Alice", " secret ", "stock"));
  EXPECT_FALSE(handler.CheckLogon("Alice", "secrets", "stock"));
}

TEST(UserInfoTest, AddAndDeleteKeepTheListInStep) {
  test::TempDir dir;
  const auto folder = dir.CopyFixture("users");
  TUserInfoCollection users;
  ASSERT_TRUE(users.Load(folder));

  auto carol = std::make_unique<TUserInfo>();
  carol->userName = "carol";
  carol->password = "pw";
  // Save with a folder names the file after the user and records it in file.
  ASSERT_TRUE(carol->Save(folder));
  EXPECT_EQ(carol->file, folder / "carol.xml");
  ASSERT_TRUE(users.Add(std::move(carol)));
  TUserInfo escape;
  escape.userName = "../escape";
  // A name containing "../" is refused, so no file is written outside the folder.
  EXPECT_FALSE(escape.Save(folder));  // a user name never leaves the users folder
  // users.ini already lists the added entry before any SaveList, so Add rewrites the list and
  // appends in order.
  EXPECT_EQ(test::ReadGbText(folder / "users.ini"),
            "alice.xml\r\nbob.xml\r\nzhang.xml\r\ncarol.xml\r\n");

  // Delete removes the account's file as well as its list entry.
  ASSERT_TRUE(users.Delete(users.Find("bob")));
  ASSERT_TRUE(users.SaveList());
  EXPECT_FALSE(std::filesystem::exists(folder / "bob.xml"));
  EXPECT_EQ(test::ReadGbText(folder / "users.ini"), "alice.xml\r\nzhang.xml\r\ncarol.xml\r\n");
  EXPECT_EQ(users.Count(), 3);
}

// The manager run as root on a folder of the service's user: accounts and the list
// stay readable by the service.
TEST(UserInfoTest, SavedByRootTheFilesBelongToTheUsersFolderOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kService = 65534;
  test::TempDir dir;
  const auto folder = dir.CopyFixture("users");
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    ASSERT_EQ(::chown(entry.path().c_str(), kService, kService), 0);
  ASSERT_EQ(::chown(folder.c_str(), kService, kService), 0);
  TUserInfoCollection users;
  ASSERT_TRUE(users.Load(folder));
  auto dave = std::make_unique<TUserInfo>();
  dave->userName = "dave";
  dave->password = "pw";
  ASSERT_TRUE(dave->Save(folder));
  ASSERT_TRUE(users.Add(std::move(dave)));
  ASSERT_TRUE(users.Find("alice")->Save());
  ASSERT_TRUE(users.SaveList());
  for (const char* name : {"dave.xml", "alice.xml", "users.ini"}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(::stat((folder / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kService);
  }
  EXPECT_EQ(test::FileMode(folder / "dave.xml"), 0600u);
  EXPECT_EQ(test::FileMode(folder / "alice.xml"), 0600u);
}

// An empty folder has no users.ini, so Load fails, the collection stays empty and every logon is
// refused.
TEST(UserInfoTest, MissingListGivesAnEmptyCollection) {
  test::TempDir dir;
  TUserInfoHandler handler;
  EXPECT_FALSE(handler.Load(dir.Path()));
  EXPECT_EQ(handler.Users().Count(), 0);
  EXPECT_FALSE(handler.CheckLogon("alice", "secret", "sales"));
}

}  // namespace
}  // namespace scr
