#pragma once
// Support of the packaged-answer tests: the follow-up packages of an executor
// collected and decoded, and a dataset file read back into nested rows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/DatasetReader.h"
#include "protocol/RequestParser.h"
#include "protocol/ResultInfo.h"
#include "tests/service/query_test_support.h"

namespace scr::test {

// The back ends that answer packaged requests natively.
inline std::vector<ExecBackend> NativeBackends() {
  std::vector<ExecBackend> native;
  for (const ExecBackend& b : ExecBackends())
    if (!b.odbc) native.push_back(b);
  return native;
}

// An executor fixture whose packaged answers go to a temporary folder of its own.
class PackageBackendTest : public ExecBackendTest {
 protected:
  void SetUp() override {
    ExecBackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::filesystem::create_directories(fx_.Root() / "temp");
    fx_.Executor().SetTempFolder(fx_.Root() / "temp");
  }
};

// The value of attribute `name` in the first `element` start tag of text.
inline std::string AttributeOf(std::string_view text, std::string_view element,
                               std::string_view name) {
  const std::string open = "<" + std::string(element) + " ";
  const size_t at = text.find(open);
  if (at == std::string_view::npos) return {};
  const std::string key = std::string(name) + "=\"";
  const size_t start = text.find(key, at);
  if (start == std::string_view::npos) return {};
  const size_t end = text.find('"', start + key.size());
  return std::string(text.substr(start + key.size(), end - start - key.size()));
}

struct FollowUp {
  Response response;
  std::string hex;  // the recorddata payload
};

// Every follow-up package the executor has for the last request, as the worker
// sends them.
inline std::vector<FollowUp> CollectFollowUps(TQueryProxy& executor) {
  std::vector<FollowUp> all;
  while (executor.HasMoreChunks()) {
    const std::string body = executor.NextChunk()->TakeBody();
    std::string text;
    EXPECT_TRUE(ZlibDecompress(body, text));
    FollowUp f;
    f.response = ReadResponseText(text);
    f.hex = AttributeOf(text, "recorddata", "data");
    all.push_back(std::move(f));
    if (all.size() > 10000) break;
  }
  return all;
}

inline std::string JoinPayloads(const std::vector<FollowUp>& followUps) {
  std::string bytes;
  for (const FollowUp& f : followUps) bytes += RequestParser::DecodeHex(f.hex);
  return bytes;
}

// One row of a dataset file with the rows of its detail tables.
struct NestedRow {
  int table = 0;
  std::vector<std::optional<std::string>> values;  // nothing for a null
  std::vector<std::vector<NestedRow>> details;     // per detail table, in order
};

class NestedCollector : public DatasetVisitor {
 public:
  bool Row(int table, const DatasetRow& row) override {
    NestedRow r;
    r.table = table;
    for (size_t c = 0; c < row.ColumnCount(); ++c) {
      if (row.IsNull(c)) {
        r.values.emplace_back();
      } else {
        r.values.emplace_back(std::string(row.Value(c)));
      }
    }
    Current().push_back(std::move(r));
    return true;
  }
  bool BeginDetail(int) override {
    NestedRow& master = Current().back();
    master.details.emplace_back();
    stack_.push_back(&master.details.back());
    return true;
  }
  bool EndDetail(int) override {
    stack_.pop_back();
    return true;
  }
  std::vector<NestedRow> rows;

 private:
  std::vector<NestedRow>& Current() { return stack_.empty() ? rows : *stack_.back(); }
  std::vector<std::vector<NestedRow>*> stack_;
};

struct DatasetContent {
  bool ok = false;
  std::string error;
  std::vector<dataset::DatasetTable> tables;
  std::vector<NestedRow> rows;

  int Table(std::string_view name) const {
    for (size_t i = 0; i < tables.size(); ++i)
      if (tables[i].name == name) return static_cast<int>(i);
    return -1;
  }
  int Column(int table, std::string_view name) const {
    const auto& columns = tables[static_cast<size_t>(table)].columns;
    for (size_t i = 0; i < columns.size(); ++i)
      if (IEquals(columns[i].name, name)) return static_cast<int>(i);
    return -1;
  }
};

inline DatasetContent ReadDataset(std::string_view bytes) {
  DatasetContent content;
  DatasetReader reader;
  NestedCollector collector;
  content.ok = reader.Open(bytes) && reader.Read(collector);
  content.error = reader.Error();
  content.tables = reader.Tables();
  content.rows = std::move(collector.rows);
  return content;
}

}  // namespace scr::test
