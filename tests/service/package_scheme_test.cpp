// Query scheme trees and SELECT_PRD: the tree a scheme gives, the trees of an
// instance built when it is opened, and the nested dataset file whose detail rows
// follow their master row through the link fields.
#include <gtest/gtest.h>

#include <functional>

#include "serverconf/Sln.h"
#include "service/PrdCollection.h"
#include "service/SeaPrd.h"
#include "tests/service/package_test_support.h"

namespace scr::test {
namespace {

// "code<parent" per table entry.
std::unique_ptr<TSln> MakeScheme(const std::string& id, const std::vector<std::string>& entries) {
  // Builds a scheme from "code<parent" entries, one table per entry in the given order, and names
  // each table "t" followed by its code.
  auto scheme = std::make_unique<TSln>();
  scheme->slnId = id;
  for (const std::string& entry : entries) {
    TTab& tab = scheme->AddTab();
    const size_t at = entry.find('<');
    tab.tabId = entry.substr(0, at);
    tab.parentTabId = entry.substr(at + 1);
    tab.tableName = "t" + tab.tabId;
  }
  return scheme;
}

// The tree as text: "a(b(c),d)".
std::string Shape(const TSeaPrd& node) {
  // Writes the node's table code and then its children in stored order, comma-separated and
  // bracketed, recursing depth-first; a leaf is just its code.
  std::string text = node.Tab().tabId;
  if (node.Children().empty()) return text;
  text += "(";
  for (size_t i = 0; i < node.Children().size(); ++i) {
    if (i > 0) text += ",";
    text += Shape(*node.Children()[i]);
  }
  return text + ")";
}

struct TreeCase {
  const char* name;
  std::vector<std::string> entries;
  const char* shape;  // "" when the scheme gets no tree
};

// Parent "root" marks a root. The expected shapes say the following: the first root in scheme
// order wins, and later roots and their subtrees are dropped; entries not reachable from the
// winning root are left out; children follow scheme order, whatever order their parents appear in.
// In the loop case each entry joins the tree once, where the depth-first walk first reaches it, so
// a<a takes b<a under itself and the walk ends.
const TreeCase kTreeCases[] = {
    {"RootFirst", {"a<root", "b<a", "c<b", "d<a"}, "a(b(c),d)"},
    {"RootNotFirst", {"c<b", "b<a", "a<root", "d<a"}, "a(b(c),d)"},
    {"NoRoot", {"b<a", "c<b"}, ""},
    {"FirstRootWins", {"x<y", "a<root", "b<root", "c<b"}, "a"},
    {"OrphansLeftOut", {"a<root", "b<a", "z<nowhere"}, "a(b)"},
    {"LoopStaysFinite", {"a<root", "a<a", "b<a", "a<b"}, "a(a(b(a)))"},
};

class SchemeTreeTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(SchemeTreeTest, BuildsTheTreeDepthFirstInSchemeOrder) {
  const auto scheme = MakeScheme("S", GetParam().entries);
  // The second argument appears in each node's dataset name: here "ods5_" followed by the table
  // name, which MakeScheme derives from the code.
  const std::unique_ptr<TSeaPrd> tree = TSeaPrd::BuildTree(*scheme, "5");
  // An empty expected shape means BuildTree must give no tree.
  if (*GetParam().shape == '\0') {
    EXPECT_EQ(tree, nullptr);
    return;
  }
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Shape(*tree), GetParam().shape);
  EXPECT_EQ(tree->DatasetName(), "ods5_t" + tree->Tab().tabId);
}

// Names each test instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, SchemeTreeTest, ::testing::ValuesIn(kTreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Four schemes give three trees because the rootless one gives none. A lookup needs the exact id,
// so a different case or a leading space misses, and when two trees share an id the first one
// added is found.
TEST(PrdCollectionTest, FindsTheFirstTreeOfExactlyThatScheme) {
  TSlnCollection schemes;
  schemes.Add(MakeScheme("S1", {"b<a"}));  // no root: no tree
  schemes.Add(MakeScheme("S1", {"a<root"}));
  schemes.Add(MakeScheme("S2", {"x<root", "y<x"}));
  schemes.Add(MakeScheme("S2", {"z<root"}));
  const TPrdCollection trees(schemes, "7");
  ASSERT_EQ(trees.Count(), 3);
  ASSERT_NE(trees.FindByScheme("S1"), nullptr);
  EXPECT_EQ(trees.FindByScheme("S1")->Tab().tabId, "a");
  EXPECT_EQ(trees.FindByScheme("S2")->Tab().tabId, "x");
  EXPECT_EQ(trees.FindByScheme("s1"), nullptr);
  EXPECT_EQ(trees.FindByScheme(" S1"), nullptr);
  EXPECT_EQ(trees.FindByScheme(""), nullptr);
}

// Both separators split the text, spaces around a name are trimmed and empty pieces are dropped: "
// a;b , c;;" gives a, b and c.
TEST(SeaPrdTest, LinkFieldsAreSplitAtSemicolonsAndCommas) {
  TTab tab;
  tab.tableName = "t";
  tab.linkFields = " a;b , c;;";
  const TSeaPrd node(tab, "1");
  EXPECT_EQ(node.LinkFields(), (std::vector<std::string>{"a", "b", "c"}));
}

// customer -> orders (bound by name) -> items (no parameters: matched on order_no)
//          -> notes (bound by position)
class SelectPrdTest : public PackageBackendTest {
 protected:
  // Customer 1 has orders 10 and 11 (items 100 and 101 under A10, item 110 with a null qty under
  // A11) and note 1. Customer 2 has order 20 with no items and no note. Customer 3 has order 30,
  // item 300 and note 2.
  void SetUp() override {
    PackageBackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fx_.CreateTable("customer", "id integer primary key, name varchar(20), born date");
    fx_.CreateTable("orders", "id integer primary key, cust_id integer, order_no varchar(10)");
    fx_.CreateTable("items", "id integer primary key, order_no varchar(10), qty numeric(10,2)");
    fx_.CreateTable("notes", "id integer primary key, who integer, text varchar(20)");
    for (const char* insert :
         {"insert into {T}customer values (1, 'ann', '1980-01-02'), (2, 'bob', null), "
          "(3, 'cy', '2000-03-04')",
          "insert into {T}orders values (10, 1, 'A10'), (11, 1, 'A11'), (20, 2, 'B20'), "
          "(30, 3, 'C30')",
          "insert into {T}items values (100, 'A10', 1.5), (101, 'A10', 2), (110, 'A11', null), "
          "(300, 'C30', 9)",
          "insert into {T}notes values (1, 1, 'first'), (2, 3, 'third')"}) {
      ASSERT_TRUE(fx_.Direct().Execute(fx_.Sql(insert))) << fx_.Direct().LastError();
    }
    // Entries are added child first, so the tree must come from the parent links, which give
    // C(O(I),N); the notes parameter :who does not match its link field id by name.
    auto scheme = std::make_unique<TSln>();
    scheme->slnId = "S1";
    AddTab(*scheme, "I", "O", "items", "order_no", "select * from {T}items order by id");
    AddTab(*scheme, "O", "C", "orders", "id",
           "select * from {T}orders where cust_id = :id order by id");
    AddTab(*scheme, "C", "root", "customer", "", "select * from {T}customer");
    AddTab(*scheme, "N", "C", "notes", "id", "select * from {T}notes where who = :who order by id");
    Instance().schemes.Add(std::move(scheme));
    // BROKEN has a valid root but a detail over a missing table, so only the detail step can fail.
    auto broken = std::make_unique<TSln>();
    broken->slnId = "BROKEN";
    AddTab(*broken, "C", "root", "customer", "", "select * from {T}customer");
    AddTab(*broken, "X", "C", "missing", "id", "select * from {T}missing where id = :id");
    Instance().schemes.Add(std::move(broken));
    // Open builds the instance's trees, so both schemes must be added before it.
    ASSERT_EQ(fx_.Open().resultCode, "SUCCESS") << fx_.Executor().LastError();
  }

  TInstance& Instance() { return *fx_.Instances().Find(ExecFixture::kInstance); }

  void AddTab(TSln& scheme, const std::string& id, const std::string& parent,
              const std::string& table, const std::string& links, const std::string& command) {
    TTab& tab = scheme.AddTab();
    tab.tabId = id;
    tab.parentTabId = parent;
    tab.tableName = table;
    tab.linkFields = links;
    tab.commandText = fx_.Sql(command);
  }

  // SELECT_PRD and the dataset file its follow-ups carry.
  DatasetContent SelectPrd(const std::string& sqlstr, Response& first) {
    // The joined payload must be exactly as long as the recorddatasize announced in the first
    // answer before it is parsed.
    first = fx_.Send("SELECT_PRD", sqlstr);
    const std::vector<FollowUp> followUps = CollectFollowUps(fx_.Executor());
    const std::string bytes = JoinPayloads(followUps);
    EXPECT_EQ(std::to_string(bytes.size()),
              AttributeOf(first.text, "recordinfo", "recorddatasize"));
    return ReadDataset(bytes);
  }

  // Joins the first column of each row with commas and writes "?" for null; no rows give an empty
  // string, which is how an empty detail list is checked.
  static std::string Ids(const std::vector<NestedRow>& rows) {
    std::string text;
    for (const NestedRow& row : rows)
      text += (text.empty() ? "" : ",") + row.values[0].value_or("?");
    return text;
  }
};

TEST_P(SelectPrdTest, TreesAreBuiltWhenTheInstanceOpensAndDroppedForANewClient) {
  // Both S1 and BROKEN have a root, hence two trees; the root table's name makes up the dataset
  // name.
  const TPrdCollection* trees = fx_.Executor().SchemeTrees();
  ASSERT_NE(trees, nullptr);
  ASSERT_EQ(trees->Count(), 2);
  const TSeaPrd* tree = trees->FindByScheme("S1");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->DatasetName(), "ods3_customer");
  EXPECT_EQ(Shape(*tree), "C(O(I),N)");
  // A reset for a new client drops the trees.
  fx_.Query().Reset();
  EXPECT_EQ(fx_.Executor().SchemeTrees(), nullptr);
}

TEST_P(SelectPrdTest, ThreeLevelsNestUnderTheirMasterRows) {
  Response first;
  // The text before @@ picks the scheme by id, and the query after it supplies the root rows.
  const DatasetContent file =
      SelectPrd("S1 @@ select * from {T}customer where id < 3 order by id", first);
  ASSERT_EQ(first.resultCode, "SUCCESS") << first.errorInfo;
  EXPECT_EQ(first.errorCode, 0);
  EXPECT_EQ(first.recordCount, 2);
  ASSERT_TRUE(file.ok) << file.error;

  // Tables are listed depth-first. master is the index of the parent table in this list, and each
  // row's details follow the order of its table's children: details[0] holds orders and details[1]
  // holds notes.
  ASSERT_EQ(file.tables.size(), 4u);
  EXPECT_EQ(file.tables[0].name, "customer");
  EXPECT_EQ(file.tables[1].name, "orders");
  EXPECT_EQ(file.tables[1].master, 0);
  EXPECT_EQ(file.tables[1].linkFields, "id");
  EXPECT_EQ(file.tables[2].name, "items");
  EXPECT_EQ(file.tables[2].master, 1);
  EXPECT_EQ(file.tables[3].name, "notes");
  EXPECT_EQ(file.tables[3].master, 0);
  EXPECT_EQ(file.tables[0].columns.size(), 3u);
  EXPECT_EQ(file.tables[2].columns.size(), 3u);

  ASSERT_EQ(Ids(file.rows), "1,2");
  const NestedRow& ann = file.rows[0];
  ASSERT_EQ(ann.details.size(), 2u);
  ASSERT_EQ(Ids(ann.details[0]), "10,11");
  EXPECT_EQ(Ids(ann.details[0][0].details[0]), "100,101");
  EXPECT_EQ(Ids(ann.details[0][1].details[0]), "110");
  EXPECT_FALSE(ann.details[0][1].details[0][0].values[2].has_value());  // null qty
  EXPECT_EQ(Ids(ann.details[1]), "1");
  const NestedRow& bob = file.rows[1];
  EXPECT_FALSE(bob.values[2].has_value());  // null date
  ASSERT_EQ(Ids(bob.details[0]), "20");
  EXPECT_EQ(Ids(bob.details[0][0].details[0]), "");
  EXPECT_EQ(Ids(bob.details[1]), "");
  // Row counts are totals over all master rows: orders 10, 11 and 20 make 3, and items 100, 101
  // and 110 make 3, while order 30 and item 300 belong to the excluded customer 3.
  EXPECT_EQ(file.tables[0].rowCount, 2u);
  EXPECT_EQ(file.tables[1].rowCount, 3u);
  EXPECT_EQ(file.tables[2].rowCount, 3u);

  // The root keeps its rows; the package file is gone with its answer.
  ASSERT_NE(fx_.Executor().ChosenTree(), nullptr);
  EXPECT_EQ(fx_.Executor().ChosenTree()->Rows().RowCount(), 2u);
  EXPECT_FALSE(fs::exists(fx_.Executor().PackageFilePath()));
}

TEST_P(SelectPrdTest, ARootWithoutRowsStillDescribesEveryTable) {
  Response first;
  // With no root rows there is no master row to run a detail query for, yet all four tables still
  // carry their three columns and a zero row count.
  const DatasetContent file = SelectPrd("S1 @@ select * from {T}customer where id < 0", first);
  ASSERT_EQ(first.resultCode, "SUCCESS") << first.errorInfo;
  EXPECT_EQ(first.recordCount, 0);
  ASSERT_TRUE(file.ok) << file.error;
  ASSERT_EQ(file.tables.size(), 4u);
  for (const auto& table : file.tables) {
    EXPECT_EQ(table.columns.size(), 3u) << table.name;
    EXPECT_EQ(table.rowCount, 0u) << table.name;
  }
}

TEST_P(SelectPrdTest, AnUnknownSchemeAnswersFailWithoutText) {
  // Scheme ids are matched exactly, so "s1" fails like an unknown id: -2, empty text, no record
  // set and nothing left to send.
  for (const char* sqlstr :
       {"NOPE @@ select * from {T}customer", "s1 @@ select * from {T}customer"}) {
    SCOPED_TRACE(sqlstr);
    const Response r = fx_.Send("SELECT_PRD", sqlstr);
    EXPECT_EQ(r.resultCode, "FAIL");
    EXPECT_EQ(r.errorCode, -2);
    EXPECT_EQ(r.errorInfo, "");
    EXPECT_FALSE(r.hasRecordSet);
    EXPECT_FALSE(fx_.Executor().HasMoreChunks());
  }
}

TEST_P(SelectPrdTest, AFailingRootQueryAnswersWithItsText) {
  LogWatch log(fx_.LogFolder());
  // The error text names the failing table, and the log line carries the expanded query.
  const Response r = fx_.Send("SELECT_PRD", "S1 @@ select * from {T}nosuch");
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -2);
  EXPECT_NE(r.errorInfo.find("nosuch"), std::string::npos) << r.errorInfo;
  // The query goes into the line as the request gave it.
  EXPECT_TRUE(log.Contains("执行SQL命令: " + fx_.Sql("select * from {T}nosuch") + " 出现错误:"))
      << log.NewText();
  EXPECT_FALSE(fx_.Executor().HasMoreChunks());
}

TEST_P(SelectPrdTest, AFailingDetailAnswersFailtAndLeavesNoFile) {
  LogWatch log(fx_.LogFolder());
  // The root query has no filter, so the count is all 3 customers; the failing detail still turns
  // the answer into failt! with -8 and a data size of 0, logs the conversion error and leaves no
  // package file.
  const Response r = fx_.Send("SELECT_PRD", "BROKEN @@ select * from {T}customer");
  EXPECT_EQ(r.resultCode, "failt!");
  EXPECT_EQ(r.errorCode, -8);
  EXPECT_EQ(r.recordCount, 3);
  EXPECT_EQ(AttributeOf(r.text, "recordinfo", "recorddatasize"), "0");
  EXPECT_FALSE(fx_.Executor().HasMoreChunks());
  EXPECT_TRUE(log.Contains("转换内存集时出现错误：")) << log.NewText();
  EXPECT_FALSE(fs::exists(fx_.Executor().PackageFilePath()));
  // The connection still serves the next request.
  EXPECT_EQ(fx_.Send("SELECT", "select id from {T}customer").recordCount, 3);
}

// Runs every SELECT_PRD case once per native backend.
INSTANTIATE_TEST_SUITE_P(Backends, SelectPrdTest, ::testing::ValuesIn(NativeBackends()),
                         BackendName);

}  // namespace
}  // namespace scr::test
