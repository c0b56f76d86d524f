// Fuzz target: decoding the plug-in's own store ("config.json" in the plug-in
// directory) and every typed read of every key it holds. Properties: reads
// end with a value or an invalid-type error, never a crash; a change saves a
// file that a fresh store decodes to the same values, also when the value
// set is a text of any bytes (as a plug-in may store a command-line value).
#include <cstddef>
#include <cstdint>

#include "fuzz/memory_persistor.h"
#include "fuzz/support.h"
#include "sdk/json/parse.h"
#include "sdk/plugin/plugin_store.h"

namespace {

using nv::fuzz::Check;
using nv::fuzz::MemoryPersistor;
using sdk::plugin::PluginStore;
using sdk::plugin::Value;

void ReadEverything(PluginStore& store, const std::string& key) {
  (void)store.Exists(key);
  (void)store.GetWithDefault(key, Value("default"));
  (void)store.GetString(key).error.Message();
  (void)store.GetStringWithDefault(key, "default");
  (void)store.GetBool(key).error.Message();
  (void)store.GetBoolWithDefault(key, true);
  (void)store.GetInt(key).error.Message();
  (void)store.GetIntWithDefault(key, 7);
  (void)store.GetFloat(key).error.Message();
  (void)store.GetFloatWithDefault(key, 0.5);
  (void)store.GetStringSlice(key).error.Message();
  (void)store.GetIntSlice(key).error.Message();
  (void)store.GetFloatSlice(key).error.Message();
  (void)store.GetStringMap(key).error.Message();
  (void)store.GetStringMapString(key).error.Message();
  (void)store.GetSlice(key).error.Message();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = nv::fuzz::Text(data, size);
  // The keys the file holds, as the store would see them.
  std::vector<std::string> keys{"", "missing"};
  if (sdk::Result<Value> parsed = sdk::json::ParseJSON(bytes); parsed.ok() && parsed.value().is_object()) {
    for (auto it = parsed->begin(); it != parsed->end(); ++it) keys.push_back(it.key());
  }

  std::optional<std::string> saved;
  PluginStore store(std::make_unique<MemoryPersistor>(std::string(bytes), &saved));
  for (const std::string& key : keys) ReadEverything(store, key);

  // Copy the first stored value under a new key: the store is saved whole.
  const Value copied = store.GetWithDefault(keys.back(), Value("none"));
  (void)store.Set("fuzz-copy", copied);
  (void)store.Erase("missing");
  (void)store.Set("fuzz-text", std::string(bytes.substr(0, 256)));
  Check(saved.has_value(), "a change to the plug-in store was not saved");
  Check(sdk::json::ParseJSON(*saved).ok(), "a saved plug-in store is not valid JSON");
  PluginStore reloaded(std::make_unique<MemoryPersistor>(*saved));
  for (const std::string& key : keys) {
    Check(reloaded.Get(key) == store.Get(key), "a saved plug-in store reads back differently");
  }
  Check(reloaded.Get("fuzz-copy") == store.Get("fuzz-copy"), "a saved plug-in value reads back differently");
  return 0;
}
