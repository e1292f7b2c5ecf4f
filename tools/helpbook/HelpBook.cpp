/*
 * Builds one PDF from Markdown chapters. AddChapter reads each file whole and records its folder;
 * chapters_ and folders_ are appended together, so one index reaches both. WritePdf lays each
 * chapter out in its own QTextDocument, with that folder as base URL so relative picture paths
 * resolve. FitPictures shrinks oversized images before drawing. The document's pages are then
 * painted one at a time onto the shared writer through a shifted, clipped painter, each with a
 * centred footer giving the title and a running page number.
 */
#include "tools/helpbook/HelpBook.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <memory>
#include <vector>

namespace scr {

namespace {

// At 96 dpi one image pixel is one device unit, so FitPictures can compare image widths directly
// with the text width.
constexpr int kResolution = 96;  // pictures keep their pixel size up to the text width
constexpr double kMarginMm = 18;
// Taken from the page height, so the text area ends this far above the bottom margin and the
// footer is drawn in that strip.
constexpr double kFooterPx = 28;

// Every picture at most as wide as its place: the text width, or a table cell's share.
void FitPictures(QTextDocument& doc, double width) {
  // Positions are collected first and formats changed in a second pass, because changing a
  // fragment's format would alter the fragments the first loop is walking.
  struct Picture {
    int position;
    QTextImageFormat format;
  };
  std::vector<Picture> pictures;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        pictures.push_back({it.fragment().position(), it.fragment().charFormat().toImageFormat()});
  for (Picture& picture : pictures) {
    const QVariant resource =
        doc.resource(QTextDocument::ImageResource, QUrl(picture.format.name()));
    const QImage image = resource.value<QImage>();
    // A picture whose resource does not load as an image keeps its format unchanged.
    if (image.isNull()) continue;
    QTextCursor cursor(&doc);
    cursor.setPosition(picture.position);
    double room = width;
    // Inside a table each column gets an equal share of the width, less 12; for example a width of
    // 600 in a 3-column table gives 188.
    if (const QTextTable* table = cursor.currentTable()) room = width / table->columns() - 12;
    // Capped at 1 so small pictures are never enlarged; an image 1000×400 with room 500 gets scale
    // 0.5 and becomes 500×200.
    const double scale = std::min(1.0, room / image.width());
    picture.format.setWidth(image.width() * scale);
    picture.format.setHeight(image.height() * scale);
    // An image takes up one character position, so selecting from its position to the next covers
    // exactly that picture.
    cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(picture.format);
  }
}

}  // namespace

THelpBook::THelpBook(QString title) : title_(std::move(title)) {}

bool THelpBook::AddChapter(const QString& markdownFile, QString* error) {
  QFile file(markdownFile);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = markdownFile + ": " + file.errorString();
    return false;
  }
  chapters_.append(QString::fromUtf8(file.readAll()));
  folders_.append(QFileInfo(markdownFile).absolutePath());
  return true;
}

bool THelpBook::WritePdf(const QString& pdfFile, QString* error) const {
  QPdfWriter writer(pdfFile);
  writer.setTitle(title_);
  writer.setCreator(title_);
  writer.setResolution(kResolution);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                   QPageLayout::Millimeter));
  // The text area is the page inside the margins, minus the footer strip, in the writer's device
  // units.
  const QSizeF body(writer.width(), writer.height() - kFooterPx);
  QPainter painter;
  if (!painter.begin(&writer)) {
    *error = pdfFile + ": cannot be written";
    return false;
  }
  int pageNumber = 0;
  for (int c = 0; c < chapters_.size(); ++c) {
    QTextDocument doc;
    // Lays the text out with the writer's resolution, so font sizes and page breaks match what is
    // printed.
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setBaseUrl(QUrl::fromLocalFile(folders_[c] + QDir::separator()));
    doc.setMarkdown(chapters_[c]);
    // Setting the page size makes pageCount split the chapter into pages of the body height;
    // FitPictures runs after this so the layout already uses those pages.
    doc.setPageSize(body);
    FitPictures(doc, body.width() - 2 * doc.documentMargin());
    for (int page = 0; page < doc.pageCount(); ++page) {
      // A new sheet before every page except the very first, so each chapter starts on a fresh
      // page and the PDF has no blank first page.
      if (pageNumber++ > 0) writer.newPage();
      // Page n occupies the band from n × height in document coordinates; with a body height of
      // 1000, page 2 is y 2000 to 3000, shifted to the top of the sheet by the translate.
      const QRectF clip(0, page * body.height(), body.width(), body.height());
      painter.save();
      painter.translate(0, -clip.top());
      painter.setClipRect(clip);
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = clip;
      doc.documentLayout()->draw(&painter, context);
      painter.restore();
      // Drawn after restore, so it uses sheet coordinates below the text area; pageNumber was
      // already incremented, so the first sheet shows 1.
      painter.drawText(QRectF(0, body.height(), body.width(), kFooterPx),
                       Qt::AlignHCenter | Qt::AlignBottom,
                       title_ + QStringLiteral(" · ") + QString::number(pageNumber));
    }
  }
  // Write failures from the PDF writer show up here, when the painter is ended.
  if (!painter.end()) {
    *error = pdfFile + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace scr
