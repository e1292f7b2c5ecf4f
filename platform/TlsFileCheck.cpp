/*
 * Checks TLS files before a service loads them, and reports the first problem found as a Problem
 * value. ReadableBy judges access for another account from stat modes: every folder from the
 * file's own up to the root must be searchable, then the file readable, each by the owner, group
 * or others class the account falls into. Certificates, Key and Pair parse PEM with OpenSSL and
 * then clear the thread's error queue, so parse failures do not surface in a later TlsErrorText.
 * Key applies KeyModeIsPrivate, the same rule TlsContext uses when it loads a key.
 */
#include "platform/TlsFileCheck.h"

#include <grp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace scr {
namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A null pointer here (missing file, no permission) becomes kUnreadable in each caller.
FilePtr Open(const std::filesystem::path& file) {
  return FilePtr(std::fopen(file.c_str(), "rb"));
}

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Only the first PEM certificate is parsed; the rest of the file is not read.
X509Ptr FirstCertificate(FILE* file) {
  return X509Ptr(PEM_read_X509(file, nullptr, nullptr, nullptr), X509_free);
}

KeyPtr PrivateKey(FILE* file) {
  // No passphrase prompt: the service cannot answer one either.
  auto noPassword = [](char*, int, int, void*) { return 0; };
  // The callback supplies no passphrase, so an encrypted key does not load and is reported as
  // kNotPem.
  return KeyPtr(PEM_read_PrivateKey(file, nullptr, noPassword, nullptr), EVP_PKEY_free);
}

// The groups of the account: its primary group and those it is a member of.
std::vector<gid_t> GroupsOf(const ServiceAccount& account) {
  // The primary group comes first, and is the only one when the account's uid has no password
  // entry.
  std::vector<gid_t> groups{account.gid};
  if (const passwd* entry = ::getpwuid(account.uid)) {
    // getgrouplist returns -1 when 64 slots are too few and sets count to the number needed; the
    // vector grows to that and the call repeats.
    int count = 64;
    std::vector<gid_t> found(static_cast<size_t>(count));
    if (::getgrouplist(entry->pw_name, account.gid, found.data(), &count) == -1) {
      found.resize(static_cast<size_t>(count));
      ::getgrouplist(entry->pw_name, account.gid, found.data(), &count);
    }
    // The count is clamped at zero before it sizes the vector; a group listed twice does no harm
    // to the find in Permits.
    found.resize(static_cast<size_t>(std::max(count, 0)));
    groups.insert(groups.end(), found.begin(), found.end());
  }
  return groups;
}

// Whether the account has the permission (one of the read or search bits of the
// owner; group and others follow by shifting) on the path.
bool Permits(const std::filesystem::path& path, const ServiceAccount& account,
             const std::vector<gid_t>& groups, mode_t ownerBit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // The first matching class decides alone: an owner whose own bit is clear is refused even where
  // group or others may read.
  if (st.st_uid == account.uid) return (st.st_mode & ownerBit) != 0;
  if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
    return (st.st_mode & (ownerBit >> 3)) != 0;
  return (st.st_mode & (ownerBit >> 6)) != 0;
}

}  // namespace

bool TlsFileCheck::ReadableBy(const std::filesystem::path& file,
                              const std::optional<ServiceAccount>& account) {
  // Without an account, access(2) decides for the process's real user and group.
  if (!account) return ::access(file.c_str(), R_OK) == 0;
  std::error_code error;
  // The path is made absolute so that the walk below ends at the root; a relative one is taken
  // from the current folder.
  const std::filesystem::path full = std::filesystem::absolute(file, error);
  if (error) return false;
  const std::vector<gid_t> groups = GroupsOf(*account);
  // For /etc/scr/key.pem the walk checks /etc/scr, /etc and / for search, then the file for
  // reading.
  for (std::filesystem::path folder = full.parent_path();; folder = folder.parent_path()) {
    if (!Permits(folder, *account, groups, S_IXUSR)) return false;
    if (folder == folder.root_path()) break;
  }
  return Permits(full, *account, groups, S_IRUSR);
}

TlsFileCheck::Problem TlsFileCheck::Certificates(const std::filesystem::path& file) {
  FilePtr in = Open(file);
  if (!in) return Problem::kUnreadable;
  // The result is taken before the queue is cleared, since the certificate's pointer is freed at
  // the end of the expression.
  const bool ok = FirstCertificate(in.get()) != nullptr;
  ERR_clear_error();
  return ok ? Problem::kNone : Problem::kNotPem;
}

TlsFileCheck::Problem TlsFileCheck::Key(const std::filesystem::path& file) {
  FilePtr in = Open(file);
  if (!in) return Problem::kUnreadable;
  const bool ok = PrivateKey(in.get()) != nullptr;
  ERR_clear_error();
  if (!ok) return Problem::kNotPem;
  struct stat st {};
  // The mode is checked only after the key parsed, so a file that is no key reports kNotPem first.
  if (::stat(file.c_str(), &st) != 0) return Problem::kUnreadable;
  return KeyModeIsPrivate(st.st_mode) ? Problem::kNone : Problem::kKeyOpenToOthers;
}

TlsFileCheck::Problem TlsFileCheck::Pair(const std::filesystem::path& certificate,
                                         const std::filesystem::path& key) {
  FilePtr certIn = Open(certificate);
  FilePtr keyIn = Open(key);
  if (!certIn || !keyIn) return Problem::kUnreadable;
  X509Ptr cert = FirstCertificate(certIn.get());
  KeyPtr pkey = PrivateKey(keyIn.get());
  // The match is tried only when both parsed; a failed parse reports kNotPem rather than
  // kKeyMismatch.
  const bool ok = cert && pkey && X509_check_private_key(cert.get(), pkey.get()) == 1;
  ERR_clear_error();
  if (!cert || !pkey) return Problem::kNotPem;
  return ok ? Problem::kNone : Problem::kKeyMismatch;
}

bool TlsFileCheck::KeyModeIsPrivate(mode_t mode) {
  // Others may do nothing and the group may not write: 0640 passes (0640 & 027 is 0), 0644 does
  // not.
  return (mode & (S_IRWXO | S_IWGRP)) == 0;
}

}  // namespace scr
