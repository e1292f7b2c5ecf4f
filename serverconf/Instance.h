#pragma once
// One database instance of the service: how to connect to its database, where its
// documents are stored, whether opening it needs a logon, whether the service
// watches it for changes, and its query schemes.
//
// Instance file (GB18030, CR LF, six lines, attribute values not escaped):
//   <instance instancename="..."  note="..." securitylevel="0" wantverify="false" realsync="false"
//   datasetfile="..._sln.xml">
//     <database dbtype="0"  dbserver="..." dbname="..." dbuser="..." dbpassword="..."
//     trantimeout="0">
//     </database>
//     <filestore storepath="..."  autcreatefolder="false" createfoldbyuser="false"
//     defaultpath="..." storemode="0">
//     </filestore>
//   </instance>
// (lines 2 to 5 begin with two spaces; one extra space follows the first attribute.)
#include <filesystem>
#include <string>
#include <string_view>

#include "serverconf/SlnCollection.h"

namespace scr {

// Database kinds (dbtype).
enum DbKind : int {
  kDbSqlServer = 0,
  kDbOracle = 1,
  kDbAccess = 2,
  kDbOdbc = 3,
  kDbDb2 = 4,
  kDbDb2Alt = 7,  // handled as 4
  kDbSqlite = 8,
  kDbPostgres = 9,
};

class TInstance {
 public:
  std::string name;               // instancename: the key clients use
  std::string note;               // note
  std::string database;           // dbname: database name, data source name or database file
  std::string server;             // dbserver
  std::string user;               // dbuser
  std::string password;           // dbpassword (the file is written with owner-only access)
  int kind = 0;                   // dbtype
  int tranTimeout = 0;            // trantimeout; stored only
  int securityLevel = 0;          // securitylevel, 0 to 3; stored only
  std::string storePath;          // storepath: custom document store
  std::string defaultPath;        // defaultpath: default document store
  bool autoCreateFolder = false;  // autcreatefolder; stored only
  bool folderPerUser = false;     // createfoldbyuser
  bool wantVerify = false;        // wantverify: opening needs a user account
  std::filesystem::path folder;   // instances folder it was loaded from (not stored)
  std::filesystem::path file;     // full path of the instance file (not stored)
  int storeMode = 0;              // storemode: 0 default store, 1 custom store
  bool realSync = false;          // realsync: the service watches it for changes
  TSlnCollection schemes;         // its query schemes; the file path is the scheme file

  // Reads an instance file (UTF-8 in memory). False with error set when an integer
  // attribute (dbtype, trantimeout, securitylevel) is malformed or the file cannot
  // be read; fields read before the failure keep their values.
  bool LoadFromFile(const std::filesystem::path& path, std::string* error = nullptr);
  bool FromText(std::string_view text, std::string* error = nullptr);
  // The six lines of the file (UTF-8), datasetfile naming the scheme file.
  std::string ToText() const;
  // Writes the instance file (owner-only access), then the scheme file; a failure
  // to write the scheme file is ignored. A new instance (no file yet) gets
  // folder/<name>.xml and folder/<name>_sln.xml. False when the instance file
  // cannot be written or the name cannot be a file name of the folder ("/", "..").
  bool Save();

  // The name of the scheme file as stored in datasetfile (no folder).
  std::string SchemeFileName() const;
  // The root of the document store chosen by storemode.
  const std::string& StoreRoot() const { return storeMode != 0 ? storePath : defaultPath; }

 private:
  std::string datasetFile_;  // datasetfile as read
  friend class TInstanceCollection;
};

}  // namespace scr
