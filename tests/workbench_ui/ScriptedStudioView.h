/*
 * Stands in for the main window the studio handler drives, and records every call as plain fields
 * a test can inspect. Query windows are kept in a vector in opening order, matched by their Face.
 * The active window is an index into that vector, so opening and closing windows moves it. Connect
 * and login dialogs pop prepared answers from queues; an empty queue means the user cancelled.
 * Upload and download choices are each answered once.
 */
#pragma once
// The main window as the studio handler sees it, without a widget: it records what
// the handler shows (status lines, tree nodes, query windows with their messages,
// pages and tables) and answers the connect, login and document dialogs from
// queues the test fills.
#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "workbench/core/StudioView.h"

namespace scr::test {

class TScriptedStudioView : public TStudioView {
 public:
  // One entry per opened query window, found again by comparing its Face.
  struct Window {
    Face face;
    QString caption;
    QString editor;
    QStringList messages;
    // Only 消息 shows at first.
    std::map<TResultPage, bool> shown = {
        {TResultPage::Result, false}, {TResultPage::Messages, true}, {TResultPage::Chart, false}};
    // The result page last brought to front; BringToFront also marks that page shown.
    TResultPage front = TResultPage::Messages;
    QString recordInfo;
    // Shares the table the handler passed in, so a test sees the exact object shown.
    std::shared_ptr<const scr::ResultTable> table;
  };

  QStringList statuses;
  QStringList instanceItems;
  QString instanceText;
  bool controlsEnabled = false;
  bool toolbarShown = false;
  QStringList nodes;
  QString selected;
  std::map<QString, bool> connectedMarks;
  std::vector<Window> windows;
  // Index into windows, or -1 when no window is open.
  int active = -1;
  QStringList selectable;
  QString documentId;

  std::deque<std::optional<TConnectChoice>> connectAnswers;  // empty: cancelled
  // (user, password) per login asked; empty: cancelled.
  std::deque<std::pair<QString, QString>> loginAnswers;
  // Counts every login request, cancelled ones included.
  int loginsAsked = 0;
  QString loginFor;  // server:instance of the last login asked
  QStringList connecting;
  QString loginUser;
  QString loginPassword;
  std::optional<TUploadChoice> upload;
  std::optional<TDownloadChoice> download;

  // The most recent status line. value() gives an empty string when nothing was set yet.
  QString Status() const { return statuses.value(statuses.size() - 1); }
  // The returned pointer points into the vector, so it is invalidated by a later open or close.
  Window* WindowOf(const Face& face) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [&](const Window& w) { return w.face == face; });
    return it == windows.end() ? nullptr : &*it;
  }
  // Requires an open window: with active at -1, at() throws.
  Window& Active() { return windows.at(static_cast<size_t>(active)); }

  void SetStatus(const QString& text) override { statuses << text; }
  QString InstanceText() const override { return instanceText; }
  void SetInstanceItems(const QStringList& items, const QString& current) override {
    instanceItems = items;
    instanceText = current;
  }
  void SetQueryControlsEnabled(bool enabled) override { controlsEnabled = enabled; }
  void ShowQueryToolbar(bool visible) override { toolbarShown = visible; }

  void AddServerNode(const QString& id) override { nodes << id; }
  // Removing the selected node also clears the selection, as the tree would.
  void RemoveServerNode(const QString& id) override {
    nodes.removeAll(id);
    if (selected == id) selected.clear();
  }
  QString SelectedServer() const override { return selected; }
  void SelectServer(const QString& id) override { selected = id; }
  void MarkServerConnected(const QString& id, bool connected) override {
    connectedMarks[id] = connected;
  }

  void OpenQueryWindow(const Face& face, const QString& caption) override {
    // A new window always becomes the active one.
    windows.push_back({face, caption});
    active = static_cast<int>(windows.size()) - 1;
  }
  void CloseQueryWindow(const Face& face) override {
    std::erase_if(windows, [&](const Window& w) { return w.face == face; });
    // After any close, the first remaining window becomes active, not the one used before.
    active = windows.empty() ? -1 : 0;
  }
  Face ActiveFace() const override {
    return active < 0 ? nullptr : windows.at(static_cast<size_t>(active)).face;
  }
  int TabCount() const override { return static_cast<int>(windows.size()); }
  int TabIndex(const Face& face) const override {
    for (size_t i = 0; i < windows.size(); ++i)
      if (windows[i].face == face) return static_cast<int>(i);
    return -1;
  }
  void SetCaption(const Face& face, const QString& caption) override {
    if (Window* w = WindowOf(face)) w->caption = caption;
  }
  QString EditorText(const Face& face) const override {
    for (const Window& w : windows)
      if (w.face == face) return w.editor;
    return {};
  }
  void AddMessage(const Face& face, const QString& text) override {
    if (Window* w = WindowOf(face)) w->messages << text;
  }
  void ClearMessages(const Face& face) override {
    if (Window* w = WindowOf(face)) w->messages.clear();
  }
  void ShowPage(const Face& face, TResultPage page, bool visible) override {
    if (Window* w = WindowOf(face)) w->shown[page] = visible;
  }
  void BringToFront(const Face& face, TResultPage page) override {
    if (Window* w = WindowOf(face)) {
      w->shown[page] = true;
      w->front = page;
    }
  }
  void SetRecordInfo(const Face& face, const QString& text) override {
    if (Window* w = WindowOf(face)) w->recordInfo = text;
  }
  void ShowTable(const Face& face, const std::shared_ptr<const scr::ResultTable>& table,
                 TQueryCommand) override {
    if (Window* w = WindowOf(face)) w->table = table;
  }
  void ClearChart(const Face&) override {}
  void ShowProgress(const Face&, bool, qint64, qint64, qint64, TTransferDirection) override {}
  void ShowConnecting(const QStringList& ids) override { connecting = ids; }

  std::optional<TConnectChoice> AskConnect(const QString&) override {
    if (connectAnswers.empty()) return std::nullopt;
    auto answer = connectAnswers.front();
    connectAnswers.pop_front();
    return answer;
  }
  // Stores the popped pair as the current login texts and hands them back through LoginTexts, so
  // later LoginTexts calls return the same pair.
  bool AskLogin(const QString& server, const QString& instance, QString& user,
                QString& password) override {
    ++loginsAsked;
    loginFor = server + ":" + instance;
    if (loginAnswers.empty()) return false;
    std::tie(loginUser, loginPassword) = loginAnswers.front();
    loginAnswers.pop_front();
    LoginTexts(user, password);
    return true;
  }
  void LoginTexts(QString& user, QString& password) const override {
    user = loginUser;
    password = loginPassword;
  }
  // Changes only the user; the stored password stays.
  void SetLoginUser(const QString& user) override { loginUser = user; }
  void AddSelectableServer(const QString& id) override { selectable << id; }
  void ShowConfig(const QString&) override {}
  // exchange answers a prepared choice once and leaves nullopt behind, so the next ask counts as
  // cancelled.
  std::optional<TUploadChoice> AskUpload() override { return std::exchange(upload, std::nullopt); }
  std::optional<TDownloadChoice> AskDownload() override {
    return std::exchange(download, std::nullopt);
  }
  void SetDocumentId(const QString& id) override { documentId = id; }
};

}  // namespace scr::test
