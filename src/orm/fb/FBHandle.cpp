/*
 * Defines FBTransaction's members where the library's header is visible. Every path that ends the
 * transaction leaves the handle empty, and a failed commit is followed by a quiet roll-back before
 * the commit's own error is raised again.
 */
#include "orm/fb/FBHandle.h"

#include "orm/fb/FBStatus.h"

namespace velmora::orm::fb {

FBTransaction::FBTransaction() = default;

FBTransaction::FBTransaction(Firebird::ITransaction* transaction) : ref_(transaction) {}

FBTransaction::~FBTransaction() { RollBackQuietly(); }

FBTransaction::FBTransaction(FBTransaction&& other) noexcept : ref_(std::move(other.ref_)) {}

FBTransaction& FBTransaction::operator=(FBTransaction&& other) noexcept {
  if (this != &other) {
    RollBackQuietly();
    ref_ = std::move(other.ref_);
  }
  return *this;
}

void FBTransaction::Commit() {
  if (!ref_) return;
  try {
    FBStatus st;
    ref_.End([&](Firebird::ITransaction* t) { t->commit(&st); });
  } catch (const Firebird::FbException& e) {
    // The engine keeps the transaction open after a failed commit, so it is rolled back here;
    // RollBackQuietly swallows its own error so the commit's error is the one raised.
    RollBackQuietly();
    Rethrow(e);
  } catch (...) {
    RollBackQuietly();
    throw;
  }
}

void FBTransaction::Rollback() {
  if (!ref_) return;
  try {
    FBStatus st;
    ref_.End([&](Firebird::ITransaction* t) { t->rollback(&st); });
  } catch (const Firebird::FbException& e) {
    // End did not clear the pointer after the throw, so reset releases the reference that is still
    // held.
    ref_.reset();
    Rethrow(e);
  } catch (...) {
    ref_.reset();
    throw;
  }
}

void FBTransaction::RollBackQuietly() noexcept {
  try {
    Rollback();
  } catch (...) {
  }
}

}  // namespace velmora::orm::fb
