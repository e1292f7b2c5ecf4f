#pragma once
// The help manual: chapters written in Markdown, each starting on a page of its own,
// laid out with Qt's text document and written as one PDF with page numbers.
// Pictures wider than their place are scaled down to fit it.
#include <QString>
#include <QStringList>

namespace scr {

class THelpBook {
 public:
  explicit THelpBook(QString title);

  // A chapter from a Markdown file; its pictures are found beside it.
  bool AddChapter(const QString& markdownFile, QString* error);
  bool WritePdf(const QString& pdfFile, QString* error) const;

 private:
  QString title_;
  QStringList chapters_;
  QStringList folders_;
};

}  // namespace scr
