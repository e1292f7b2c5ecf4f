/*
 * Declares the command line with CLI11. Most options bind straight into a QbsqlOptions, while csv,
 * json, tls and the compression text stay in locals and are folded in only after parsing succeeds.
 * Exclusions and dependencies between options are enforced by CLI11 through excludes and needs. A
 * ParseError, help included, becomes the exit code through app.exit. After parsing, QBSSLMODE sets
 * the TLS mode, and then --tls or a CA or certificate file raises a still-disabled mode to
 * verify-full.
 */
#include "tools/qbsql/QbsqlOptions.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

namespace scr::qbsql {

std::optional<QbsqlOptions> ParseOptions(int argc, char** argv, int& exitCode) {
  QbsqlOptions options;
  CLI::App app{
      "qbsql: command-line client of the data service.\n"
      "Runs SQL on an instance: text beginning with \"select\" as a query, other text as a "
      "statement.\nWithout -c or -f it reads statements ended by \";\" at a prompt "
      "(\\? lists the commands)."};
  app.set_help_flag("--help", "show this help and exit");
  app.add_option("-h,--host", options.host, "host of the data service")->capture_default_str();
  app.add_option("-p,--port", options.port, "port of the data service")->capture_default_str();
  app.add_option("-U,--user", options.user, "user account for an instance that needs logon");
  app.add_option("-i,--instance", options.instance, "instance to open");
  auto* command = app.add_option("-c,--command", options.command, "run this text and exit");
  app.add_option("-f,--file", options.file, "run the statements of this file and exit")
      ->check(CLI::ExistingFile)
      ->excludes(command);
  app.add_option("--password", options.password,
                 std::string("password of the user (else $") + kPasswordEnv + ", else a prompt)");
  bool csv = false;
  bool json = false;
  auto* csvFlag = app.add_flag("--csv", csv, "print results as CSV (RFC 4180)");
  app.add_flag("--json", json, "print results as JSON")->excludes(csvFlag);
  app.add_option("--timeout", options.timeoutMs, "wait for an answer, in milliseconds")
      ->check(CLI::Range(1, 3600000))
      ->capture_default_str();
  // The option is read as text, seeded with the default's own spelling so capture_default_str can
  // show it. The check rejects anything Parse refuses, which is why the dereference after parsing
  // needs no test.
  std::string compressLevel = options.compressLevel.Text();
  app.add_option("--compress-level", compressLevel,
                 "compression of the requests: auto, or 0 (none) to 9 (smallest)")
      ->check([](const std::string& text) {
        return CompressLevel::Parse(text) ? std::string() : "auto or a digit 0 to 9: " + text;
      })
      ->capture_default_str();
  app.add_flag("-q,--quiet", options.quiet, "no row counts, times or OK lines");
  auto* put = app.add_option("--put", options.put, "store this file and print its document id")
                  ->check(CLI::ExistingFile);
  app.add_option("--mode", options.putMode, "with --put: new, version, replace or plain")
      ->check(CLI::IsMember({"new", "version", "replace", "plain"}))
      ->needs(put);
  app.add_option("--doc", options.docId, "with --put: the document of a version or replace")
      ->needs(put);
  auto* get = app.add_option("--get", options.get, "fetch document ID into folder DIR")
                  ->expected(2)
                  ->type_name("ID DIR");
  app.add_option("--version", options.version, "with --get: this version of the document")
      ->needs(get);
  bool tls = false;
  app.add_flag("--tls", tls,
               std::string("connect with TLS and check the service's certificate and host name "
                           "(else $") +
                   kTlsModeEnv + ": disable, require or verify-full)");
  app.add_option("--tls-ca", options.tls.caFile,
                 "CA certificates that sign the service's certificate (else the system's); "
                 "implies --tls")
      ->check(CLI::ExistingFile);
  auto* cert = app.add_option("--tls-cert", options.tls.certificate,
                              "client certificate for a service that asks for one; implies --tls")
                   ->check(CLI::ExistingFile);
  auto* key = app.add_option("--tls-key", options.tls.key, "the key of --tls-cert")
                  ->check(CLI::ExistingFile);
  // Each of --tls-cert and --tls-key requires the other.
  cert->needs(key);
  key->needs(cert);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitCode = app.exit(e);
    return std::nullopt;
  }
  // An empty QBSSLMODE counts as unset. An unknown value ends the program with exit code 2 and
  // leaves the mode untouched.
  if (const char* mode = std::getenv(kTlsModeEnv); mode != nullptr && *mode != '\0') {
    const auto parsed = TTlsSettings::ParseMode(mode);
    if (!parsed) {
      std::cerr << "qbsql: ERROR: " << kTlsModeEnv << "=" << mode
                << " is none of disable, require, verify-full\n";
      exitCode = 2;
      return std::nullopt;
    }
    options.tls.mode = *parsed;
  }
  const bool tlsFiles = !options.tls.caFile.empty() || !options.tls.certificate.empty();
  // Only a Disable mode is raised. QBSSLMODE=require together with --tls-ca stays require, while
  // --tls-cert with no QBSSLMODE becomes verify-full. --tls-key alone never reaches this point,
  // because it needs --tls-cert.
  if ((tls || tlsFiles) && options.tls.mode == TTlsSettings::Mode::Disable)
    options.tls.mode = TTlsSettings::Mode::VerifyFull;
  options.compressLevel = *CompressLevel::Parse(compressLevel);
  if (csv) options.format = OutputFormat::kCsv;
  // --json and --csv exclude each other, so at most one of these assignments applies; with
  // neither, the table format stays.
  if (json) options.format = OutputFormat::kJson;
  exitCode = 0;
  return options;
}

// An empty QBPASSWORD still counts as given and yields an empty password, not nothing.
std::optional<std::string> GivenPassword(const QbsqlOptions& options) {
  if (options.password) return options.password;
  if (const char* value = std::getenv(kPasswordEnv)) return std::string(value);
  return std::nullopt;
}

}  // namespace scr::qbsql
