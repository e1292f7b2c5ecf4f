// Every stored file of the service and the manager, hand-written in GB18030 with
// characters whose second byte is syntax of the file ("]" of 廬, "\" of 誠, ...),
// characters outside GB2312 and a four-byte character: read whole, and written
// back with the same bytes.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/StringUtil.h"
#include "platform/Registry.h"
#include "serverconf/InstanceCollection.h"
#include "serverconf/RegRecord.h"
#include "serverconf/UserInfoCollection.h"
#include "tests/support/TrapText.h"

namespace scr {
namespace {

using test::Stored;

// %T% marks where Stored puts the GB18030 bytes of the trap name. Double spaces, the space before
// '>' and the CRLF endings are part of the expected bytes, so a save must keep the file's layout
// as well as its values.
constexpr std::string_view kInstance =
    "<instance instancename=\"%T%\"  note=\"%T%\" securitylevel=\"2\" wantverify=\"true\" "
    "realsync=\"false\" datasetfile=\"%T%_sln.xml\">\r\n"
    "  <database dbtype=\"9\"  dbserver=\"%T%\" dbname=\"%T%\" dbuser=\"%T%\" "
    "dbpassword=\"%T%\" trantimeout=\"30\">\r\n"
    "  </database>\r\n"
    "  <filestore storepath=\"/srv/%T%\"  autcreatefolder=\"true\" createfoldbyuser=\"false\" "
    "defaultpath=\"/srv/%T%\" storemode=\"1\">\r\n"
    "  </filestore>\r\n"
    "</instance>\r\n";

// The blank line before the closing tag is part of the bytes that must come back after saving.
constexpr std::string_view kSchemes =
    "<slncollection>\r\n"
    "<sln slnid=\"%T%\" caption=\"%T%\" maintabid=\"%T%\" >\r\n"
    "<tab  caption=\"%T%\" parenttabid=\"%T%\" TabId=\"%T%\" TableName=\"%T%\" "
    "linkfields=\"%T%\" commandtext=\"select %T% from %T%\" sftabid=\"%T%\" ></tab>\r\n"
    "</sln>\r\n"
    "\r\n"
    "</slncollection>\r\n";

// The password starts like an argon2id hash, and the test expects Save to write it back unchanged,
// where a plain password would be replaced by a new hash.
constexpr std::string_view kUser =
    "<user username=\"%T%\" password=\"$argon2id$v=19$%T%\" description=\"%T%\" "
    "instances=\"%T%;%T%\" >\r\n</user>\r\n";

// For each trap character the list files hold the name as GB18030 bytes while the files on disk
// are named in UTF-8, so loading must convert list entries to find the files and SaveList must
// convert them back. Every field must read as the UTF-8 name, and every saved file must equal the
// stored bytes.
TEST(StoredTextTest, InstancesSchemesAndAccounts) {
  for (const auto& c : test::TrapChars()) {
    SCOPED_TRACE(c.why);
    const std::string name = test::TrapName(c);
    const std::string gb = test::TrapNameGb(c);
    test::TempDir dir;
    const auto instances = dir / "instances";
    const auto users = dir / "users";
    std::filesystem::create_directories(instances);
    std::filesystem::create_directories(users);
    const std::string list = gb + ".xml\r\n";
    test::WriteBytes(instances / "instance.ini", list);
    test::WriteBytes(instances / (name + ".xml"), Stored(kInstance, gb));
    test::WriteBytes(instances / (name + "_sln.xml"), Stored(kSchemes, gb));
    test::WriteBytes(users / "users.ini", list);
    test::WriteBytes(users / (name + ".xml"), Stored(kUser, gb));

    TInstanceCollection collection;
    ASSERT_TRUE(collection.Load(instances));
    TInstance* instance = collection.Find(name);
    ASSERT_NE(instance, nullptr);
    for (const std::string* field : {&instance->note, &instance->server, &instance->database,
                                     &instance->user, &instance->password})
      EXPECT_EQ(*field, name);
    EXPECT_EQ(instance->storePath, "/srv/" + name);
    ASSERT_EQ(instance->schemes.Count(), 1);
    const TSln& sln = *instance->schemes.Sln(0);
    EXPECT_EQ(sln.slnId, name);
    EXPECT_EQ(sln.caption, name);
    ASSERT_NE(sln.Tab(0), nullptr);
    EXPECT_EQ(sln.Tab(0)->tableName, name);
    EXPECT_EQ(sln.Tab(0)->commandText, "select " + name + " from " + name);
    ASSERT_TRUE(instance->Save());
    ASSERT_TRUE(collection.SaveList());
    EXPECT_EQ(test::ReadBytes(instances / (name + ".xml")), Stored(kInstance, gb));
    EXPECT_EQ(test::ReadBytes(instances / (name + "_sln.xml")), Stored(kSchemes, gb));
    EXPECT_EQ(test::ReadBytes(instances / "instance.ini"), list);

    TUserInfoCollection accounts;
    ASSERT_TRUE(accounts.Load(users));
    TUserInfo* user = accounts.Find(name);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->description, name);
    // "%T%;%T%" splits into the name twice.
    EXPECT_EQ(user->instances, (std::vector<std::string>{name, name}));
    ASSERT_TRUE(user->Save(users));
    ASSERT_TRUE(accounts.SaveList());
    EXPECT_EQ(test::ReadBytes(users / (name + ".xml")), Stored(kUser, gb));
    EXPECT_EQ(test::ReadBytes(users / "users.ini"), list);
  }
}

// conf.ini and the registry file: a section of another program named with a trap
// character keeps its bytes when the service's own keys are written.
TEST(StoredTextTest, ConfIniAndRegistryFile) {
  for (const auto& c : test::TrapChars()) {
    SCOPED_TRACE(c.why);
    const std::string name = test::TrapName(c);
    const std::string gb = test::TrapNameGb(c);
    test::TempDir dir;
    // A foreign section, named and keyed by the trap name, that the service's code must keep byte
    // for byte.
    const std::string other = Stored("[%T%]\r\n%T%=%T%\r\n", gb);
    test::WriteBytes(dir / "conf.ini", Stored("[Params]\r\nGSName=%T%\r\n\r\n", gb) + other);
    TRegRecord record;
    ASSERT_TRUE(record.Load(dir / "conf.ini"));
    EXPECT_EQ(record.GSName, name);
    ASSERT_TRUE(record.Save(dir / "conf.ini"));
    std::string text = test::ReadBytes(dir / "conf.ini");
    EXPECT_NE(text.find(Stored("\r\nGSName=%T%\r\n", gb)), std::string::npos);
    // The foreign section must still follow the service's section after a blank line, its bytes
    // untouched.
    EXPECT_NE(text.find("\r\n\r\n" + other), std::string::npos);

    test::WriteBytes(dir / "registry.ini", other);
    const Registry registry(dir / "registry.ini");
    // Reading the foreign section's key by its UTF-8 name shows the registry file is decoded from
    // GB18030.
    EXPECT_EQ(registry.ReadString(name, name), name);
    ASSERT_TRUE(
        registry.WriteString("Software\\orvantic\\ScrivaneServer", "servicepath", "/opt/" + name));
    text = test::ReadBytes(dir / "registry.ini");
    // The new key goes after the existing bytes in a new section preceded by CRLF, and
    // ReadServicePath reads the same value back.
    EXPECT_EQ(
        text,
        other + Stored("\r\n[Software\\orvantic\\ScrivaneServer]\r\nservicepath=/opt/%T%\r\n", gb));
    EXPECT_EQ(ReadServicePath(registry), "/opt/" + name);
  }
}

}  // namespace
}  // namespace scr
