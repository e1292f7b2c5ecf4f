#pragma once
// What the main window's handler needs of the window: the status pane, the query
// toolbar, the server tree, the query windows and the connection dialogs. The
// form implements it; tests script it. Message boxes and file pickers go through
// TDesktopFace.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "client/ResultTable.h"
#include "workbench/core/CommandRequest.h"
#include "workbench/core/ExecuteFace.h"

enum class TResultPage { Result, Messages, Chart };
enum class TTransferDirection { Receiving, Sending };

struct TConnectChoice {
  QString id;
  QString user;
  QString password;
};

struct TUploadChoice {
  QString file;
  QString docId;
  int loadMode = 1;
};

struct TDownloadChoice {
  QString docId;
  QString folder;
};

class TStudioView {
 public:
  using Face = std::shared_ptr<TExecuteFace>;
  virtual ~TStudioView() = default;

  virtual void SetStatus(const QString& text) = 0;
  virtual QString InstanceText() const = 0;
  virtual void SetInstanceItems(const QStringList& items, const QString& current) = 0;
  // Instance box, 选择实例 and 执行脚本.
  virtual void SetQueryControlsEnabled(bool enabled) = 0;
  virtual void ShowQueryToolbar(bool visible) = 0;

  virtual void AddServerNode(const QString& id) = 0;
  virtual void RemoveServerNode(const QString& id) = 0;
  virtual QString SelectedServer() const = 0;
  virtual void SelectServer(const QString& id) = 0;
  virtual void MarkServerConnected(const QString& id, bool connected) = 0;

  virtual void OpenQueryWindow(const Face& face, const QString& caption) = 0;
  virtual void CloseQueryWindow(const Face& face) = 0;
  virtual Face ActiveFace() const = 0;
  virtual int TabCount() const = 0;
  virtual int TabIndex(const Face& face) const = 0;
  virtual void SetCaption(const Face& face, const QString& caption) = 0;
  virtual QString EditorText(const Face& face) const = 0;
  virtual void AddMessage(const Face& face, const QString& text) = 0;
  virtual void ClearMessages(const Face& face) = 0;
  virtual void ShowPage(const Face& face, TResultPage page, bool visible) = 0;
  virtual void BringToFront(const Face& face, TResultPage page) = 0;
  virtual void SetRecordInfo(const Face& face, const QString& text) = 0;
  // Connects the grid to the table and sets it up for the command's result.
  virtual void ShowTable(const Face& face, const std::shared_ptr<const scr::ResultTable>& table,
                         TQueryCommand command) = 0;
  virtual void ClearChart(const Face& face) = 0;
  // The progress pane of a running request; bytesTotal 0 when not known.
  virtual void ShowProgress(const Face& face, bool visible, qint64 elapsedMs = 0, qint64 bytes = 0,
                            qint64 bytesTotal = 0,
                            TTransferDirection direction = TTransferDirection::Receiving) = 0;
  // "正在连接 …" with 取消 for the servers whose connect is on its way; hidden when
  // the list is empty.
  virtual void ShowConnecting(const QStringList& ids) = 0;

  // The connect dialog, preselecting id; nothing when cancelled.
  virtual std::optional<TConnectChoice> AskConnect(const QString& id) = 0;
  // The login dialog with its kept texts, naming the server and the instance it is
  // for; false when cancelled.
  virtual bool AskLogin(const QString& server, const QString& instance, QString& user,
                        QString& password) = 0;
  // The login dialog's texts without showing it.
  virtual void LoginTexts(QString& user, QString& password) const = 0;
  virtual void SetLoginUser(const QString& user) = 0;
  virtual void AddSelectableServer(const QString& id) = 0;
  virtual void ShowConfig(const QString& id) = 0;
  virtual std::optional<TUploadChoice> AskUpload() = 0;
  virtual std::optional<TDownloadChoice> AskDownload() = 0;
  // A new document id for both document dialogs.
  virtual void SetDocumentId(const QString& id) = 0;
};
