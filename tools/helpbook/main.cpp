// scrhelpbook: makes the help manual at build time.
//   scrhelpbook --title TITLE --output FILE.pdf CHAPTER.md...
// Each chapter starts on a new page; pictures are found beside their chapter.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdio>

#include "tools/helpbook/HelpBook.h"

int main(int argc, char** argv) {
  // Laid out without a display; fonts come from the system's font configuration.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Makes the help manual from Markdown chapters.");
  parser.addHelpOption();
  const QCommandLineOption title("title", "The manual's title.", "TITLE");
  const QCommandLineOption output("output", "The PDF file to write.", "FILE");
  parser.addOption(title);
  parser.addOption(output);
  parser.addPositionalArgument("chapters", "Markdown files, one chapter each.", "CHAPTER.md...");
  parser.process(app);
  if (!parser.isSet(output) || parser.positionalArguments().isEmpty()) parser.showHelp(2);

  scr::THelpBook book(parser.value(title));
  QString error;
  for (const QString& chapter : parser.positionalArguments())
    if (!book.AddChapter(chapter, &error)) {
      std::fprintf(stderr, "scrhelpbook: %s\n", qPrintable(error));
      return 1;
    }
  if (!book.WritePdf(parser.value(output), &error)) {
    std::fprintf(stderr, "scrhelpbook: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
