#pragma once
// SQL colouring of the query editor: key words, quoted texts, numbers, comments.
#include <QRegularExpression>
#include <QSyntaxHighlighter>

class TSqlHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit TSqlHighlighter(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  struct Rule {
    QRegularExpression pattern;
    QTextCharFormat format;
  };
  std::vector<Rule> rules_;
  QTextCharFormat comment_;
};
