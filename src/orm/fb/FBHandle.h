// Owning handles for the client library's objects, so that no path of the binding releases one
// by hand: FBRef holds one reference of an interface (released, or disposed for the disposable
// ones, when the handle goes), and FBTransaction is an open transaction that is rolled back when
// its handle goes while it is still open.
//
// The library's ending operations (commit, rollback, close, free, detach, dropDatabase) release
// the object when they succeed and leave it alive when they throw; End runs such an operation
// and forgets the object only when it succeeded, so the handle still releases it otherwise.
//
// Only the binding's sources instantiate these templates (they need the library's header, which
// this one does not include). Thread safety: as the object held.
#pragma once

#include <utility>

namespace Firebird {
class ITransaction;
}  // namespace Firebird

namespace velmora::orm::fb {

template <class I>
class FBRef {
 public:
  FBRef() = default;
  explicit FBRef(I* object) : object_(object) {}
  ~FBRef() { reset(); }
  FBRef(const FBRef&) = delete;
  FBRef& operator=(const FBRef&) = delete;
  FBRef(FBRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  FBRef& operator=(FBRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }

  I* get() const { return object_; }
  I* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Lets go of the object held (when any) and holds `object` instead.
  void reset(I* object = nullptr) {
    if (I* old = std::exchange(object_, object)) {
      if constexpr (requires { old->release(); })
        old->release();
      else
        old->dispose();
    }
  }

  // Runs an ending operation on the object (see the header comment).
  template <class Op>
  void End(Op&& op) {
    op(object_);
    object_ = nullptr;
  }

 private:
  I* object_ = nullptr;
};

class FBTransaction {
 public:
  // Defined where the library's header is seen (FBRef needs the complete interface).
  FBTransaction();
  explicit FBTransaction(Firebird::ITransaction* transaction);
  ~FBTransaction();
  FBTransaction(FBTransaction&& other) noexcept;
  // Rolls back the transaction held before taking the other one.
  FBTransaction& operator=(FBTransaction&& other) noexcept;

  Firebird::ITransaction* get() const { return ref_.get(); }
  explicit operator bool() const { return static_cast<bool>(ref_); }

  // Commits. A commit that fails leaves the transaction open in the engine: it is then rolled
  // back, and the commit's error raised (EFBError). Either way the handle is empty afterwards.
  void Commit();
  // Rolls back; raises EFBError when the roll-back fails. The handle is empty afterwards.
  void Rollback();
  // Rolls back when open; a failure is swallowed (the engine ends the transaction with the
  // attachment). The handle is empty afterwards.
  void RollBackQuietly() noexcept;

 private:
  FBRef<Firebird::ITransaction> ref_;
};

}  // namespace velmora::orm::fb
