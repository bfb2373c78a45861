// The status object of the client library's OO API as the binding's sources use it: one per
// operation, shared by its calls (which throw FbException on an error), disposed at its end.
// Private to the binding: it brings in the library's own header.
#pragma once

#include <firebird/Interface.h>

#include <string>

#include "orm/fb/FBClient.h"

namespace velmora::orm::fb {

class FBStatus {
 public:
  FBStatus() : status_(FBMaster()->getStatus()), wrapper_(status_) {}
  ~FBStatus() { status_->dispose(); }
  FBStatus(const FBStatus&) = delete;
  FBStatus& operator=(const FBStatus&) = delete;
  Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }
  Firebird::ThrowStatusWrapper& wrapper() { return wrapper_; }

 private:
  Firebird::IStatus* status_;
  Firebird::ThrowStatusWrapper wrapper_;
};

// Raises the EFBError of a failed call.
[[noreturn]] inline void Rethrow(const Firebird::FbException& e, const std::string& context = {}) {
  RaiseStatus(e.getStatus(), context);
}

}  // namespace velmora::orm::fb
