#pragma once
// The names of one service's status slots. Every name begins with the service's
// identity, a short hash of its folder (servicepath), so that two services on one
// machine never write into each other's slots, and a manager opened on a folder
// reads the slots of that folder's service only.
#include <string>
#include <string_view>

namespace scr {

class StatusSlotNames {
 public:
  // No identity: the bare names (tests of the slot mechanics).
  StatusSlotNames() = default;
  // The names of the service whose servicepath is given; a relative path and one
  // through symbolic links name the same service as its canonical form.
  static StatusSlotNames ForServicePath(const std::string& servicePath);

  // Eight hexadecimal digits and "." ; empty without an identity.
  const std::string& Identity() const { return identity_; }
  // The console slot: the line slot of the service's main message.
  std::string Console() const;
  // The slot of the status rows.
  std::string Status() const;
  // The line slot of the message registered under messageName.
  std::string Line(std::string_view messageName) const;

 private:
  std::string identity_;
};

}  // namespace scr
