// Field tags: a text of key:"value" pairs separated by spaces, with the keys
// that map a record field onto the key-value store.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace record_model {

// The unquoted value of key in tag, or none when the key is absent. Scanning
// stops at the first malformed pair, so keys after it are not found.
std::optional<std::string> LookupTag(std::string_view tag, std::string_view key);

// Comma-separated elements, each trimmed of surrounding white space; an empty
// text gives no elements.
std::vector<std::string> SplitList(std::string_view value);

// Everything the store reads from one field's tag.
struct FieldTags {
  // path:"<template>[,encrypt][,mixed]"
  std::optional<std::string> path;
  bool encrypt = false;
  bool mixed = false;
  // rec_path:"<template>[,enabled]"
  std::string recPath;
  bool recPathEnabled = false;
  std::vector<std::string> services;
  std::vector<std::string> preprocessors;
  std::string validator;
  // memcache:"<seconds>"; a value that is not an integer leaves it empty.
  std::optional<std::chrono::seconds> memcacheTTL;
  bool triggerUpdate = false;
  std::optional<std::string> pathVar;
  std::optional<std::string> createOnlyFor;
  std::optional<std::string> ttlFor;
  std::optional<std::string> revFor;
};

FieldTags ParseFieldTags(std::string_view tag);

}  // namespace record_model
