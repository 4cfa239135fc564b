#pragma once
// The scene manager as the game sees it: the build list, the active scene, and load requests,
// which the host carries out at the end of the frame.
#include <optional>
#include <string>

#include "platform/scene/build_list.h"

namespace platform {

class SceneManager {
 public:
  struct Request {
    bool byIndex = false;
    int32_t index = -1;
    std::string name;
    std::string file;  // a file outside the build list (the app's request)
  };

  explicit SceneManager(BuildList list) : list_(std::move(list)) {}

  int32_t SceneCount() const { return list_.Count(); }
  std::string ScenePath(int32_t buildIndex) const { return list_.Path(buildIndex); }
  std::string SceneName(int32_t buildIndex) const { return list_.Name(buildIndex); }
  const BuildList& List() const { return list_; }

  const std::string& ActiveSceneName() const { return activeName_; }
  int32_t ActiveSceneIndex() const { return activeIndex_; }

  // Replaces the active scene at the end of the frame; the last request of a frame wins.
  void LoadScene(const std::string& name) { request_ = Request{false, -1, name, ""}; }
  void LoadScene(int32_t buildIndex) { request_ = Request{true, buildIndex, "", ""}; }
  // A file by its path, for the app (the editor playing the level it saved); the scene is named
  // after the file and has no build index.
  void LoadSceneFile(const std::string& file) { request_ = Request{false, -1, "", file}; }

  // For the host.
  std::optional<Request> TakeRequest() {
    auto r = std::move(request_);
    request_.reset();
    return r;
  }
  bool HasRequest() const { return request_.has_value(); }
  void SetActive(std::string name, int32_t index) {
    activeName_ = std::move(name);
    activeIndex_ = index;
  }

 private:
  BuildList list_;
  std::string activeName_;
  int32_t activeIndex_ = -1;
  std::optional<Request> request_;
};

}  // namespace platform
