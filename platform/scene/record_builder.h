#pragma once
// Plain records (a struct of fields, such as an entry of a list a scene fills), read as a JSON
// object. A type opts in with `static void DescribeRecord(RecordBuilder<T>& r)` declaring its
// fields with r.Field("name", &T::member), defined in a .cpp that includes this header.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/io/json_util.h"
#include "platform/scene/copy_map.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/load_context.h"
#include "platform/scene/load_error.h"

namespace platform {

template <class T>
class RecordBuilder {
 public:
  struct Entry {
    std::string name;
    std::function<void(T&, const Json&, const std::string&, LoadContext&)> read;
    std::function<Json(const T&)> write;
    std::function<void(T&, const T&, const CopyMap&)> copy;
  };
  template <class V>
  void Field(std::string name, V T::*member) {
    using Codec = FieldCodec<V>;
    entries.push_back(
        {std::move(name),
         [member](T& r, const Json& j, const std::string& at, LoadContext& ctx) {
           Codec::Read(r.*member, j, at, ctx);
         },
         [member](const T& r) { return Codec::Write(r.*member); },
         [member](T& d, const T& s, const CopyMap& m) { Codec::Copy(d.*member, s.*member, m); }});
  }
  std::vector<Entry> entries;
};

template <class T>
const std::vector<typename RecordBuilder<T>::Entry>& RecordFields() {
  static const std::vector<typename RecordBuilder<T>::Entry> fields = [] {
    RecordBuilder<T> b;
    T::DescribeRecord(b);
    return std::move(b.entries);
  }();
  return fields;
}

template <class T>
struct FieldCodec<
    T, std::enable_if_t<std::is_class_v<T> &&
                        std::is_invocable_v<decltype(&T::DescribeRecord), RecordBuilder<T>&>>> {
  static constexpr const char* kKind = "record";
  static void Read(T& v, const Json& j, const std::string& at, LoadContext& ctx) {
    Expect(j.is_object(), at, "an object of the record's fields", j);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const typename RecordBuilder<T>::Entry* entry = nullptr;
      for (const auto& e : RecordFields<T>())
        if (e.name == it.key()) entry = &e;
      if (!entry) throw LoadError(at + "/" + it.key(), "unknown field '" + it.key() + "'");
      entry->read(v, it.value(), at + "/" + it.key(), ctx);
    }
  }
  static Json Write(const T& v) {
    Json j = Json::object();
    for (const auto& e : RecordFields<T>())
      j[e.name] = e.write(v);
    return j;
  }
  static void Copy(T& d, const T& s, const CopyMap& m) {
    for (const auto& e : RecordFields<T>())
      e.copy(d, s, m);
  }
};

}  // namespace platform
