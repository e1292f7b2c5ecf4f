#pragma once
// What the tab commands need of the main window: its active query tab, the
// instance box and the tabs' captions. The main window implements it.
#include <QString>
#include <memory>

class TQueryWindow;
struct TExecuteFace;

class TQueryTabView {
 public:
  virtual ~TQueryTabView() = default;

  virtual TQueryWindow* ActiveWindow() const = 0;
  virtual QString InstanceText() const = 0;
  virtual void SetCaption(const std::shared_ptr<TExecuteFace>& face, const QString& caption) = 0;
};
