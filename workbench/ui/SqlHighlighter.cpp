#include "workbench/ui/SqlHighlighter.h"

namespace {

QTextCharFormat Format(const QColor& colour, bool bold = false) {
  QTextCharFormat format;
  format.setForeground(colour);
  if (bold) format.setFontWeight(QFont::Bold);
  return format;
}

}  // namespace

TSqlHighlighter::TSqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  const QString words =
      "select|from|where|and|or|not|insert|into|values|update|set|delete|create|table|drop|"
      "alter|index|view|join|inner|left|right|outer|full|on|group|by|order|having|as|distinct|"
      "union|all|case|when|then|else|end|null|is|in|like|between|exists|exec|execute|begin|"
      "commit|rollback|with|limit|top|asc|desc|count|sum|avg|min|max|primary|key|default";
  rules_.push_back(
      {QRegularExpression("\\b(" + words + ")\\b", QRegularExpression::CaseInsensitiveOption),
       Format(Qt::darkBlue, true)});
  rules_.push_back({QRegularExpression("\\b\\d+(\\.\\d+)?\\b"), Format(Qt::darkMagenta)});
  // A quote left open runs to the end of the line, and a doubled quote stays inside the text.
  rules_.push_back({QRegularExpression("'([^']|'')*'?"), Format(Qt::darkRed)});
  comment_ = Format(Qt::darkGreen);
}

void TSqlHighlighter::highlightBlock(const QString& text) {
  for (const Rule& rule : rules_) {
    auto matches = rule.pattern.globalMatch(text);
    while (matches.hasNext()) {
      const auto match = matches.next();
      setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()),
                rule.format);
    }
  }
  // Block comments may span lines: state 1 means inside one.
  setCurrentBlockState(0);
  qsizetype start = previousBlockState() == 1 ? 0 : text.indexOf("/*");
  while (start >= 0) {
    const qsizetype end = text.indexOf("*/", start + (previousBlockState() == 1 ? 0 : 2));
    qsizetype length;
    if (end < 0) {
      setCurrentBlockState(1);
      length = text.size() - start;
    } else {
      length = end - start + 2;
    }
    setFormat(static_cast<int>(start), static_cast<int>(length), comment_);
    start = end < 0 ? -1 : text.indexOf("/*", start + length);
  }
  // Only the first -- counts, and it is skipped when it already lies inside a block comment.
  const qsizetype line = text.indexOf("--");
  if (line >= 0 && format(static_cast<int>(line)) != comment_)
    setFormat(static_cast<int>(line), static_cast<int>(text.size() - line), comment_);
}
