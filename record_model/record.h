// Records carry no reflection in C++, so a stored record type lists its fields
// once, in declaration order:
//
//   struct Worker {
//     std::string clusterID;
//     std::optional<std::string> state;
//     static record_model::FieldList Fields() {
//       static constexpr record_model::FieldDesc kFields[] = {
//           record_model::Field<&Worker::clusterID>("ClusterID", R"(path_var:"clusterID")"),
//           record_model::Field<&Worker::state>("State", R"(path:"/clusters/:clusterID/state")"),
//       };
//       return kFields;
//     }
//   };
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace record_model {

// The field types the tag rules look at; everything else is kOther and ignored.
enum class FieldKind {
  kString,          // std::string
  kOptionalString,  // std::optional<std::string>
  kBool,            // bool
  kDuration,        // std::chrono::nanoseconds
  kOptionalInt64,   // std::optional<std::int64_t>
  kStruct,          // a nested described record
  kOther,
};

struct FieldDesc;
using FieldList = std::span<const FieldDesc>;

struct FieldDesc {
  std::string_view name;
  FieldKind kind = FieldKind::kOther;
  std::string_view tag;
  // The field inside a record of the type that declares this description.
  void* (*access)(void* record) = nullptr;
  // The nested record's fields, for kStruct.
  FieldList (*nested)() = nullptr;
};

template <class T>
concept Described = std::is_class_v<T> && requires {
  { T::Fields() } -> std::same_as<FieldList>;
};

namespace detail {

template <class M>
struct MemberTraits;
template <class C, class T>
struct MemberTraits<T C::*> {
  using Class = C;
  using Type = T;
};

template <auto Member>
void* AccessMember(void* record) {
  using C = typename MemberTraits<decltype(Member)>::Class;
  return &(static_cast<C*>(record)->*Member);
}

template <class T>
constexpr FieldKind KindOf() {
  if constexpr (std::is_same_v<T, std::string>)
    return FieldKind::kString;
  else if constexpr (std::is_same_v<T, std::optional<std::string>>)
    return FieldKind::kOptionalString;
  else if constexpr (std::is_same_v<T, bool>)
    return FieldKind::kBool;
  else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>)
    return FieldKind::kDuration;
  else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>)
    return FieldKind::kOptionalInt64;
  else if constexpr (Described<T>)
    return FieldKind::kStruct;
  else
    return FieldKind::kOther;
}

}  // namespace detail

// The description of one data member; the kind follows from its type.
template <auto Member>
constexpr FieldDesc Field(std::string_view name, std::string_view tag = {}) {
  using T = typename detail::MemberTraits<decltype(Member)>::Type;
  FieldDesc desc{name, detail::KindOf<T>(), tag, &detail::AccessMember<Member>, nullptr};
  if constexpr (Described<T>) desc.nested = &T::Fields;
  return desc;
}

// A dynamically typed reference to any value, as handed to the store and to
// preprocessors. Only a non-null pointer to a described record refers to a
// structure; any other value (a record by value, a null pointer, a scalar)
// is kept only as "not a structure".
class RecordRef {
 public:
  RecordRef() = default;

  // The requires-clause keeps copies and moves on the implicit constructors.
  template <class T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, RecordRef>)
      RecordRef([[maybe_unused]] T&& value) {  // NOLINT(bugprone-forwarding-reference-overload): implicit on purpose, like an interface value
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_pointer_v<V>) {
      using P = std::remove_pointer_t<V>;
      static_assert(!(std::is_const_v<P> && Described<std::remove_const_t<P>>),
                    "a stored record is written through, pass a non-const pointer");
      if constexpr (Described<P>) {
        if (value != nullptr) {
          object_ = value;
          fields_ = P::Fields();
        }
      }
    }
  }

  bool IsStructPointer() const { return object_ != nullptr; }
  void* object() const { return object_; }
  FieldList fields() const { return fields_; }

 private:
  void* object_ = nullptr;
  FieldList fields_;
};

}  // namespace record_model
