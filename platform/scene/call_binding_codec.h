#pragma once
// Operation bindings in scene files: checked against the file's behaviour types when read.
#include "platform/scene/call_binding.h"
#include "platform/scene/field_codec.h"

namespace platform {

template <>
struct FieldCodec<CallBinding> {
  static const CodecOps& Ops();
};

}  // namespace platform
