#include "platform/compute/compute_shader.h"

#include <regex>
#include <sstream>

#include "platform/io/atomic_file.h"

namespace platform {

namespace {

template <class B>
B* FindBinding(std::vector<B>& list, int32_t kernel, std::string_view name) {
  for (B& b : list)
    if (b.kernel == kernel && b.name == name) return &b;
  return nullptr;
}

template <class B, class V>
void Bind(std::vector<B>& list, int32_t kernel, std::string_view name, V value) {
  if (B* b = FindBinding(list, kernel, name)) {
    b->value = value;
    return;
  }
  list.push_back({kernel, std::string(name), value});
}

}  // namespace

int32_t ComputeShader::FindKernel(std::string_view name) const {
  for (size_t i = 0; i < kernels_.size(); ++i)
    if (kernels_[i] == name) return static_cast<int32_t>(i);
  return -1;
}

void ComputeShader::SetBuffer(int32_t kernel, std::string_view name, ComputeBuffer* buffer) {
  Bind(buffers_, kernel, name, buffer);
}
void ComputeShader::SetTexture(int32_t kernel, std::string_view name, RenderTexture* texture) {
  Bind(textures_, kernel, name, texture);
}
void ComputeShader::SetFloat(std::string_view name, float value) {
  // Floats belong to the whole shader, so they are filed under kernel -1, an index HasKernel
  // refuses. GetFloat has to search with the same -1.
  Bind(floats_, -1, name, value);
}

ComputeBuffer* ComputeShader::GetBuffer(int32_t kernel, std::string_view name) const {
  // FindBinding takes a non-const list because Bind writes through its result. The cast lets the
  // const getters share it; they only read.
  auto* b = FindBinding(const_cast<ComputeShader*>(this)->buffers_, kernel, name);
  return b ? b->value : nullptr;
}
RenderTexture* ComputeShader::GetTexture(int32_t kernel, std::string_view name) const {
  auto* b = FindBinding(const_cast<ComputeShader*>(this)->textures_, kernel, name);
  return b ? b->value : nullptr;
}
bool ComputeShader::GetFloat(std::string_view name, float& value) const {
  auto* b = FindBinding(const_cast<ComputeShader*>(this)->floats_, -1, name);
  // value is left alone when the name is not found, so a default the caller put there survives.
  if (b) value = b->value;
  return b != nullptr;
}

bool ComputeShader::Parse(const std::string& text, ComputeShader& out, std::string& error) {
  static const std::regex kernel(R"(^\s*#\s*pragma\s+kernel\s+([A-Za-z_][A-Za-z0-9_]*)\s*$)");
  static const std::regex pragma(R"(^\s*#\s*pragma\s+kernel\b)");
  static const std::regex group(
      R"(layout\s*\(\s*local_size_x\s*=\s*(\d+)\s*,\s*local_size_y\s*=\s*(\d+)\s*,\s*local_size_z\s*=\s*(\d+)\s*\)\s*in\s*;)");
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  out.kernels_.clear();
  while (std::getline(lines, line)) {
    ++number;
    std::smatch m;
    if (std::regex_search(line, m, kernel)) {
      if (out.FindKernel(m[1].str()) >= 0) {
        error = "line " + std::to_string(number) + ": kernel '" + m[1].str() + "' declared twice";
        return false;
      }
      out.kernels_.push_back(m[1].str());
    } else if (std::regex_search(line, pragma)) {
      error = "line " + std::to_string(number) + ": '#pragma kernel' needs one kernel name";
      return false;
    }
  }
  if (out.kernels_.empty()) {
    error = "declares no kernel (a line '#pragma kernel NAME')";
    return false;
  }
  std::smatch g;
  // This searches the whole text, so the declaration may span several lines. The size is fixed
  // because ForEachThread steps by the same 8, 8 and 1; another size would make the CPU and GPU
  // cover different threads.
  if (!std::regex_search(text, g, group) || g[1].str() != "8" || g[2].str() != "8" ||
      g[3].str() != "1") {
    error =
        "kernels run in thread groups of 8 x 8 x 1: the file must declare "
        "'layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;'";
    return false;
  }
  // The source is stored last, so a failed Parse can leave some kernel names in out without the
  // text they came from. Load drops the shader in that case.
  out.source = text;
  return true;
}

std::shared_ptr<const ComputeShader> ComputeShader::Load(const std::string& file,
                                                         const std::string& contentPath,
                                                         std::string& error) {
  // A kernel's source is a few kilobytes; a megabyte is no shader.
  const ReadResult read = ReadWholeFile(file, size_t{1} << 20);
  if (!read.ok) {
    error = read.reason;
    return nullptr;
  }
  auto s = std::make_shared<ComputeShader>();
  s->path = contentPath;
  if (!Parse(read.bytes, *s, error)) return nullptr;
  return s;
}

}  // namespace platform
