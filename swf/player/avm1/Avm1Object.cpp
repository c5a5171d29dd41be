/*
 * Keeps an object's properties in a vector in creation order, with a hash index from a live
 * property's key to its slot. Deletion marks the slot and drops the index entry, so the other
 * slots stay put; adding a new name may later compact the vector and rebuild the index. Pointers
 * from FindOwn and references from SetOwn therefore hold no longer than the next new property.
 */
#include "Avm1Object.h"

#include "Avm1Case.h"

#include <algorithm>

std::string TAvmObject::Key(std::string_view name) const { return caseless ? CaselessKey(name) : std::string(name); }

TAvmProperty* TAvmObject::FindOwn(std::string_view name) {
  auto it = index.find(Key(name));
  return it == index.end() ? nullptr : &properties[it->second];
}

bool TAvmProperty::VisibleIn(int version) const {
  static constexpr std::pair<uint16_t, int> kVersionBits[] = {{0x80, 6}, {0x400, 7}, {0x1000, 8}, {0x2000, 9}, {0x4000, 10}};
  for (auto [bit, least] : kVersionBits)
    if ((flags & bit) && version < least) return false;
  return true;
}

TAvmProperty& TAvmObject::SetOwn(std::string_view name, TAvmValue value, uint16_t flags) {
  std::string key = Key(name);
  auto it = index.find(key);
  if (it != index.end()) {
    TAvmProperty& p = properties[it->second];
    p.value = std::move(value);
    p.getter = p.setter = nullptr;
    return p;
  }
  // With 17 dead slots among 33 this compacts (34 > 33), among 34 it does not. Live slots move, so
  // the index has to be rebuilt.
  if (deleted > 16 && deleted * 2 > properties.size()) {
    std::vector<TAvmProperty> live;
    for (auto& p : properties)
      if (!p.deleted) live.push_back(std::move(p));
    properties = std::move(live);
    index.clear();
    for (uint32_t i = 0; i < properties.size(); ++i) index[Key(properties[i].name)] = i;
    deleted = 0;
  }
  index[key] = uint32_t(properties.size());
  properties.push_back({std::string(name), std::move(value), nullptr, nullptr, flags, false});
  return properties.back();
}

bool TAvmObject::DeleteOwn(std::string_view name) {
  auto it = index.find(Key(name));
  if (it == index.end()) return false;
  TAvmProperty& p = properties[it->second];
  if (p.flags & kDontDelete) return false;
  p.deleted = true;
  p.value = TAvmValue();
  p.getter = p.setter = nullptr;
  index.erase(it);
  ++deleted;
  return true;
}

void TAvmObject::AssignElements(std::span<const TAvmValue> values) {
  // DeleteOwn marks slots without resizing the vector, so this loop stays valid.
  for (auto& p : properties)
    if (!p.deleted && ArrayIndex(p.name) >= 0) DeleteOwn(p.name);
  size_t n = std::min(values.size(), kMaxArrayElements);
  properties.reserve(properties.size() + n);
  for (size_t i = 0; i < n; ++i) SetOwn(std::to_string(i), values[i]);
  length = int32_t(n);
}

int64_t ArrayIndex(std::string_view name) {
  // Ten digits at most keep v well inside 64 bits.
  if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return -1;
  int64_t v = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v < 0x7fffffff ? v : -1;
}
