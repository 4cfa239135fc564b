#pragma once
// Plain records (a struct of fields, such as an entry of a list a scene fills), read as a JSON
// object. A type opts in with `static void DescribeRecord(RecordBuilder<T>& r)` declaring its
// fields with r.Field("name", &T::member), defined in a .cpp that includes this header.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/field_codec.h"

namespace platform {

struct RecordField {
  std::string name;
  const CodecOps* codec;
  std::function<void*(void* record)> place;
};

template <class T>
class RecordBuilder {
 public:
  template <class V>
  void Field(std::string name, V T::*member) {
    entries.push_back({std::move(name), &FieldCodec<V>::Ops(),
                       [member](void* r) -> void* { return &(static_cast<T*>(r)->*member); }});
  }
  std::vector<RecordField> entries;
};

template <class T>
const std::vector<RecordField>& RecordFields() {
  static const std::vector<RecordField> fields = [] {
    RecordBuilder<T> b;
    T::DescribeRecord(b);
    return std::move(b.entries);
  }();
  return fields;
}

struct RecordOps {
  const std::vector<RecordField>& (*fields)();

  static void Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                   LoadContext& ctx);
  static Json Write(const CodecOps& self, const void* v);
  static void Copy(const CodecOps& self, void* d, const void* s, const CopyMap& m);
};

template <class T>
struct FieldCodec<
    T, std::enable_if_t<std::is_class_v<T> &&
                        std::is_invocable_v<decltype(&T::DescribeRecord), RecordBuilder<T>&>>> {
  static const CodecOps& Ops() {
    static constexpr RecordOps record{&RecordFields<T>};
    static constexpr CodecOps ops{"record", &RecordOps::Read, &RecordOps::Write, &RecordOps::Copy,
                                  &record};
    return ops;
  }
};

}  // namespace platform
