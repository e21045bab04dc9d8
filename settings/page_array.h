#pragma once
// A control array whose elements sit in different containers: the settings
// pages spread one array (`Check1`, `Label1`, `Option1`, ...) over several
// frames and pictures, and an option button's group is its container.

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/forms/control.h"

namespace settings {

template <class T>
class PageArray {
 public:
  // One (index, container) pair per element.
  PageArray(std::string_view name, std::initializer_list<std::pair<int, platform::forms::Container*>> items)
      : name_(name) {
    for (const auto& [i, parent] : items) items_.emplace(i, std::make_unique<T>(parent, name_, i));
  }
  // Elements lo..hi, all in one container.
  PageArray(std::string_view name, platform::forms::Container* parent, int lo, int hi) : name_(name) {
    for (int i = lo; i <= hi; ++i) items_.emplace(i, std::make_unique<T>(parent, name_, i));
  }

  // The element; throws std::out_of_range when there is none.
  T& operator[](int i) { return *items_.at(i); }
  const T& operator[](int i) const { return *items_.at(i); }
  T* find(int i) {
    const auto it = items_.find(i);
    return it == items_.end() ? nullptr : it->second.get();
  }
  bool contains(int i) const { return items_.count(i) != 0; }
  const std::string& name() const { return name_; }

  template <class F>
  void for_each(F&& f) {
    for (auto& [i, item] : items_) f(i, *item);
  }

 private:
  std::string name_;
  std::map<int, std::unique_ptr<T>> items_;
};

}  // namespace settings
