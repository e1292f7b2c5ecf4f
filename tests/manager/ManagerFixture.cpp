#include "ManagerFixture.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/TextCodec.h"

namespace scr::test {

ServiceTree::ServiceTree() {
  // The static counter and the process id together give each tree in one process its own folder,
  // e.g. scr_mgr_4242_0 and then scr_mgr_4242_1.
  static int counter = 0;
  root_ = fs::temp_directory_path() /
          ("scr_mgr_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  // Clears a folder left behind by an earlier process that had the same pid.
  fs::remove_all(root_);
  for (const char* folder : {"bin", "instances", "users", "cache"})
    fs::create_directories(root_ / folder);
}

ServiceTree::~ServiceTree() {
  std::error_code ignored;
  // Tests may take away the owner's permissions on these folders; granting them back first lets
  // remove_all delete their contents, and errors are ignored so the destructor never throws.
  fs::permissions(Instances(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::permissions(Users(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

void ServiceTree::WriteGb(const fs::path& file, const std::string& utf8Lines) {
  std::string text;
  std::istringstream in(utf8Lines);
  // getline strips the LF, so every line, including a last one without a newline, ends in CR LF:
  // "a\nb" becomes "a\r\nb\r\n".
  for (std::string line; std::getline(in, line);) text += line + "\r\n";
  std::ofstream(file, std::ios::binary) << Utf8ToGb18030(text);
}

std::string ServiceTree::ReadBytes(const fs::path& file) {
  // A missing file leaves the stream failed, and the result is an empty string.
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string ServiceTree::ReadGb(const fs::path& file) {
  return Gb18030ToUtf8(ReadBytes(file));
}

std::string ServiceTree::InstanceXml(const std::string& name, const std::string& database) {
  return "<instance instancename=\"" + name +
         "\"  note=\"\" securitylevel=\"0\" wantverify=\"false\" realsync=\"false\" "
         "datasetfile=\"" +
         name +
         "_sln.xml\">\n"
         "  <database dbtype=\"8\"  dbserver=\"\" dbname=\"" +
         database +
         "\" dbuser=\"\" dbpassword=\"\" trantimeout=\"0\">\n"
         "  </database>\n"
         "  <filestore storepath=\"\"  autcreatefolder=\"false\" createfoldbyuser=\"false\" "
         "defaultpath=\"\" storemode=\"0\">\n"
         "  </filestore>\n"
         "</instance>";
}

void ServiceTree::WriteInstance(const std::string& name, const std::string& database) const {
  WriteGb(Instances() / (name + ".xml"), InstanceXml(name, database));
}

namespace {

// The next scripted answer; yes when none is left.
bool NextAnswer(std::vector<bool>& answers) {
  // An empty queue answers yes, so a test that scripts nothing gets every confirmation accepted.
  if (answers.empty()) return true;
  const bool answer = answers.front();
  // Taking answers from the front keeps them in the order the test listed them.
  answers.erase(answers.begin());
  return answer;
}

}  // namespace

bool ScriptedView::ConfirmWarning(const QString& text) {
  questions << text;
  return NextAnswer(answers);
}

bool ScriptedView::ExecInstanceDialog(TInstance& instance, DialogMode mode) {
  // When no handler is set, the dialog counts as cancelled.
  return instanceDialog && instanceDialog(instance, mode);
}

bool ScriptedView::ExecUserDialog(TUserInfo& user, DialogMode mode) {
  return userDialog && userDialog(user, mode);
}

bool FakeServiceControl::ServiceAction(const std::string&, int action) {
  {
    std::lock_guard lock(state_->mutex);
    state_->actions.push_back(action);
    // The error is copied under the mutex, alongside the recorded action, so the two stay
    // consistent with each other.
    lastError_ = state_->error;
  }
  // Sleeps outside the lock, so a test can read the recorded actions while a slow action is still
  // running.
  if (state_->blockMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(state_->blockMs.load()));
  // A failing action leaves the running flag unchanged.
  if (!state_->actionResult) return false;
  if (action == kActionStart) state_->running = state_->runningAfterStart.load();
  if (action == kActionStop) state_->running = state_->runningAfterStop.load();
  return true;
}

std::string FakeServiceControl::LastError() const {
  return lastError_;
}

bool PromptRecorder::Question(const QString& text) {
  questions << text;
  return NextAnswer(answers);
}

}  // namespace scr::test
