/*
 * Tests PluginStore end to end over a real DiskPersistor in a temporary directory. The cases cover
 * how each typed getter converts stored JSON, the invalid-type message, file creation, layout and
 * modes, persistence across stores, failed saves, set-aside undecodable files, a fatal permission
 * error and concurrent writes. Some cases call ParseIntegerText and IntRule directly to pin the
 * integer rules the getters rely on. Each test opens fresh stores with StoreWith or Open, so every
 * load reads the file as a new process would.
 */
#include "sdk/plugin/plugin_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "sdk/configuration/file_io.h"
#include "sdk/configuration/persistor.h"
#include "tests/support/files.h"
#include "sdk/plugin/config_notices.h"
#include "sdk/plugin/plugin_config_rules.h"

namespace sdk::plugin {
namespace {

using configuration::testing::ModeOf;
using configuration::testing::ReadFile;
using configuration::testing::TempDir;
using configuration::testing::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test gets its own temporary directory; warnings collects one notice per file the persistor
// sets aside.
class PluginStoreTest : public ::testing::Test {
 protected:
  // A store over a file holding {"k": <stored>}, as a later process sees it.
  std::unique_ptr<PluginStore> StoreWith(const std::string& stored) {
    // stored is raw JSON text, so R"("abc")" stores a string while "true" stores a bool.
    WriteFile(path, "{\"k\": " + stored + "}");
    return Open();
  }
  // Constructing the store reads nothing; the file is loaded on the first read or write.
  std::unique_ptr<PluginStore> Open() {
    return std::make_unique<PluginStore>(std::make_unique<configuration::DiskPersistor>(
        path, [this](const configuration::MovedAside& m) { warnings.push_back(MovedAsideNotice(m)); }));
  }
  // Gives "" for no error or an error of another kind, so "" in a case means the conversion
  // succeeded.
  static std::string ExpectedTypeOf(const Error& err) {
    const auto* e = err.As<PluginConfigInvalidTypeError>();
    return e == nullptr ? "" : e->ExpectedType;
  }

  TempDir tmp;
  // The directory does not exist until the first load creates it.
  std::string dir = tmp / "plugins/norvane-service";
  std::string path = dir + "/config.json";
  std::vector<std::string> warnings;
};

// One row per stored value: what each scalar getter makes of it; none means
// an invalid-type error and the default.
TEST_F(PluginStoreTest, ScalarConversions) {
  // A nullopt column means that getter must report an invalid-type error and fall back to its
  // default.
  struct Case {
    const char* stored;
    std::optional<std::string> asString;
    std::optional<bool> asBool;
    std::optional<std::int64_t> asInt;
    std::optional<double> asFloat;
  };
  // Notable rows: "tRUE" is not a bool, "0x10" is an int but not a float, "1e400" overflows a
  // float, " 7" fails on the space, 1.9 and -1.9 truncate toward zero as ints, 1e21 reads as text
  // without an exponent, and arrays or objects fail all four.
  const Case cases[] = {
      {R"("abc")", "abc", std::nullopt, std::nullopt, std::nullopt},
      {R"("")", "", std::nullopt, std::nullopt, std::nullopt},
      {R"("true")", "true", true, std::nullopt, std::nullopt},
      {R"("F")", "F", false, std::nullopt, std::nullopt},
      {R"("tRUE")", "tRUE", std::nullopt, std::nullopt, std::nullopt},
      {R"("1")", "1", true, 1, 1.0},
      {R"("0")", "0", false, 0, 0.0},
      {R"("0x10")", "0x10", std::nullopt, 16, std::nullopt},
      {R"("1.5")", "1.5", std::nullopt, std::nullopt, 1.5},
      {R"("-2.5e3")", "-2.5e3", std::nullopt, std::nullopt, -2500.0},
      {R"("1e400")", "1e400", std::nullopt, std::nullopt, std::nullopt},
      {R"(" 7")", " 7", std::nullopt, std::nullopt, std::nullopt},
      {"true", "true", true, std::nullopt, std::nullopt},
      {"false", "false", false, std::nullopt, std::nullopt},
      {"5", "5", std::nullopt, 5, 5.0},
      {"1.9", "1.9", std::nullopt, 1, 1.9},
      {"-1.9", "-1.9", std::nullopt, -1, -1.9},
      {"2.5", "2.5", std::nullopt, 2, 2.5},
      {"1e21", "1000000000000000000000", std::nullopt, std::nullopt, 1e21},
      {"0.000001", "0.000001", std::nullopt, 0, 0.000001},
      {"[1]", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {R"({"a": 1})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto store = StoreWith(c.stored);
    // The defaults are chosen so that a fallback usually shows in value. Where it cannot, as with
    // "true" against the default true, the error check tells a fallback from a real conversion.
    auto s = store->GetStringWithDefault("k", "dflt");
    EXPECT_EQ(s.value, c.asString.value_or("dflt")) << c.stored;
    EXPECT_EQ(ExpectedTypeOf(s.error), c.asString ? "" : "string") << c.stored;
    auto b = store->GetBoolWithDefault("k", true);
    EXPECT_EQ(b.value, c.asBool.value_or(true)) << c.stored;
    EXPECT_EQ(ExpectedTypeOf(b.error), c.asBool ? "" : "bool") << c.stored;
    auto i = store->GetIntWithDefault("k", 42);
    EXPECT_EQ(i.value, c.asInt.value_or(42)) << c.stored;
    EXPECT_EQ(ExpectedTypeOf(i.error), c.asInt ? "" : "int") << c.stored;
    auto f = store->GetFloatWithDefault("k", 0.25);
    EXPECT_EQ(f.value, c.asFloat.value_or(0.25)) << c.stored;
    EXPECT_EQ(ExpectedTypeOf(f.error), c.asFloat ? "" : "float") << c.stored;
  }
}

// k holds an object, so every getter fails and returns its zero value. An absent key also gives
// zero but with no error, which is how a caller tells the two apart.
TEST_F(PluginStoreTest, GettersWithoutDefaultGiveEmptyValues) {
  auto store = StoreWith(R"({"x": 1})");
  EXPECT_EQ(store->GetString("k").value, "");
  EXPECT_EQ(store->GetBool("k").value, false);
  EXPECT_EQ(store->GetInt("k").value, 0);
  EXPECT_EQ(store->GetFloat("k").value, 0.0);
  EXPECT_TRUE(store->GetInt("k").error);
  auto absent = store->GetInt("absent");
  EXPECT_EQ(absent.value, 0);
  EXPECT_FALSE(absent.error);
}

// Rules pinned here: 0x, 0o and 0b prefixes in either case, a leading 0 for octal, an optional
// sign, underscores only between digits or right after a prefix, exact int64 bounds, and no
// surrounding spaces.
TEST_F(PluginStoreTest, IntegerTexts) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  };
  const Case cases[] = {
      {"0x10", 16},
      {"0X1f", 31},
      {"0o17", 15},
      {"0O17", 15},
      {"017", 15},
      {"0b101", 5},
      {"0", 0},
      {"-0", 0},
      {"+5", 5},
      {"-0x10", -16},
      {"1_000", 1000},
      {"0x_1F", 31},
      {"0_7", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"1__0", std::nullopt},
      {"08", std::nullopt},
      {"0x", std::nullopt},
      {"0b2", std::nullopt},
      {"0xg", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIntegerText(c.text), c.want) << c.text;
}

// IntRule on numbers: 9.3e18 lies beyond the int64 range in both directions, while -2^63 is
// exactly representable and accepted. The largest unsigned 64-bit value is rejected.
TEST_F(PluginStoreTest, NumbersBeyondTheIntegerRangeAreInvalid) {
  EXPECT_EQ(IntRule(Value(9.3e18)), std::nullopt);
  EXPECT_EQ(IntRule(Value(-9.3e18)), std::nullopt);
  EXPECT_EQ(IntRule(Value(-9223372036854775808.0)), INT64_MIN);
  EXPECT_EQ(IntRule(Value(18446744073709551615ULL)), std::nullopt);
}

// A mixed array: as strings every element renders as text and null as "". As ints the whole list
// fails, and the error keeps the entire stored array. GetSlice accepts it as is.
TEST_F(PluginStoreTest, ListsAndMaps) {
  auto store = StoreWith(R"(["a", 1.5, true, null])");
  EXPECT_THAT(store->GetStringSlice("k").value, ElementsAre("a", "1.5", "true", ""));

  auto ints = store->GetIntSlice("k");
  EXPECT_TRUE(ints.value.empty());
  ASSERT_NE(ints.error.As<PluginConfigInvalidTypeError>(), nullptr);
  EXPECT_EQ(ints.error.As<PluginConfigInvalidTypeError>()->ExpectedType, "[]int");
  EXPECT_EQ(ints.error.As<PluginConfigInvalidTypeError>()->StoredValue, Value::parse(R"(["a", 1.5, true, null])"));
  EXPECT_EQ(ExpectedTypeOf(store->GetFloatSlice("k").error), "[]float64");
  EXPECT_EQ(store->GetSlice("k").value.size(), 4u);
  auto map = store->GetStringMap("k");
  EXPECT_TRUE(map.value.empty());
  EXPECT_EQ(ExpectedTypeOf(map.error), "map[string]interface{}");

  // 8.9 truncates to 8 and "0x10" parses as 16 for ints.
  store = StoreWith(R"(["7", 8.9, "0x10"])");
  EXPECT_THAT(store->GetIntSlice("k").value, ElementsAre(7, 8, 16));
  // "0x10" is not a float text: one bad element fails the whole list.
  EXPECT_TRUE(store->GetFloatSlice("k").value.empty());
  EXPECT_EQ(ExpectedTypeOf(store->GetFloatSlice("k").error), "[]float64");

  // Map values become text, with null as "" and false as "false". GetStringMap shows that 1 was
  // loaded as 1.0.
  store = StoreWith(R"({"a": 1, "b": null, "c": "x", "d": false})");
  auto strings = store->GetStringMapString("k");
  EXPECT_FALSE(strings.error);
  EXPECT_EQ(strings.value, (std::map<std::string, std::string>{{"a", "1"}, {"b", ""}, {"c", "x"}, {"d", "false"}}));
  EXPECT_EQ(store->GetStringMap("k").value.at("a"), Value(1.0));
  EXPECT_EQ(ExpectedTypeOf(store->GetSlice("k").error), "[]interface{}");
  EXPECT_EQ(ExpectedTypeOf(store->GetStringSlice("k").error), "[]string");

  // One nested array is enough to fail the string map.
  store = StoreWith(R"({"a": [1]})");
  EXPECT_EQ(ExpectedTypeOf(store->GetStringMapString("k").error), "map[string]string");
  EXPECT_TRUE(store->GetStringMapString("k").value.empty());

  // An absent key gives an empty map and no error.
  auto absent = store->GetStringMap("absent");
  EXPECT_TRUE(absent.value.empty());
  EXPECT_FALSE(absent.error);
}

// Numbers are reported as float64 because loading makes every number a double.
TEST_F(PluginStoreTest, InvalidTypeMessage) {
  struct Case {
    const char* stored;
    std::function<Error(PluginStore&)> read;
    const char* message;
  };
  const Case cases[] = {
      {R"("1.5")", [](PluginStore& s) { return s.GetInt("k").error; },
       "plugin config: invalid type of value for key 'k', expected type int, but got string"},
      {"3", [](PluginStore& s) { return s.GetBool("k").error; },
       "plugin config: invalid type of value for key 'k', expected type bool, but got float64"},
      {"[1]", [](PluginStore& s) { return s.GetString("k").error; },
       "plugin config: invalid type of value for key 'k', expected type string, but got []interface{}"},
      {"{}", [](PluginStore& s) { return s.GetFloat("k").error; },
       "plugin config: invalid type of value for key 'k', expected type float, but got map[string]interface{}"},
      {"[true]", [](PluginStore& s) { return s.GetIntSlice("k").error; },
       "plugin config: invalid type of value for key 'k', expected type []int, but got []interface{}"},
      {"true", [](PluginStore& s) { return s.GetStringMapString("k").error; },
       "plugin config: invalid type of value for key 'k', expected type map[string]string, but got bool"},
  };
  for (const auto& c : cases) {
    auto store = StoreWith(c.stored);
    EXPECT_EQ(c.read(*store).Message(), c.message);
  }
}

// A stored null acts as absent for Exists, Get and defaults, with no error, while writes still
// work.
TEST_F(PluginStoreTest, NullReadsLikeAbsent) {
  auto store = StoreWith("null");
  EXPECT_FALSE(store->Exists("k"));
  EXPECT_FALSE(store->Get("k").has_value());
  EXPECT_EQ(store->GetWithDefault("k", "d"), Value("d"));
  auto s = store->GetStringWithDefault("k", "d");
  EXPECT_EQ(s.value, "d");
  EXPECT_FALSE(s.error);
  EXPECT_TRUE(store->Set("present", 1).ok());
  EXPECT_TRUE(store->Exists("present"));
}

// Open alone creates nothing. The first read creates the directory with mode 0700 and an empty
// object file with mode 0600.
TEST_F(PluginStoreTest, FirstUseCreatesAnEmptyObject) {
  auto store = Open();
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_FALSE(store->Exists("k"));
  EXPECT_EQ(ReadFile(path), "{}");
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(dir), 0700u);
}

// Byte order puts "Beta" before "alpha" because uppercase letters sort first, and the nested x, y
// keys are sorted too. An integer set in this process is written as 1, not 1.0. Erasing every key
// leaves "{}".
TEST_F(PluginStoreTest, KeysAscendWithTwoSpaceIndentation) {
  auto store = Open();
  ASSERT_TRUE(store->Set("zeta", "z").ok());
  ASSERT_TRUE(store->Set("alpha", Value::array({1, 2.5})).ok());
  ASSERT_TRUE(store->Set("Beta", Value{{"y", true}, {"x", nullptr}}).ok());
  ASSERT_TRUE(store->Set("latest-prod-version-checked", "2024-03-01T10:00:00Z").ok());
  EXPECT_EQ(ReadFile(path),
            "{\n"
            "  \"Beta\": {\n"
            "    \"x\": null,\n"
            "    \"y\": true\n"
            "  },\n"
            "  \"alpha\": [\n"
            "    1,\n"
            "    2.5\n"
            "  ],\n"
            "  \"latest-prod-version-checked\": \"2024-03-01T10:00:00Z\",\n"
            "  \"zeta\": \"z\"\n"
            "}");
  ASSERT_TRUE(store->Erase("zeta").ok());
  ASSERT_TRUE(store->Erase("alpha").ok());
  ASSERT_TRUE(store->Erase("Beta").ok());
  ASSERT_TRUE(store->Erase("latest-prod-version-checked").ok());
  EXPECT_EQ(ReadFile(path), "{}");
}

// The inner scope ends the first store, so the second reads only what was saved. The text "0x10"
// converts to 16 as an int.
TEST_F(PluginStoreTest, ValuesSurviveANewProcess) {
  {
    auto store = Open();
    ASSERT_TRUE(store->Set("k", 5).ok());
    ASSERT_TRUE(store->Set("f", 2.5).ok());
    ASSERT_TRUE(store->Set("s", "0x10").ok());
    EXPECT_EQ(store->GetString("k").value, "5");
  }
  auto store = Open();
  EXPECT_EQ(store->GetInt("k").value, 5);
  EXPECT_EQ(store->GetString("k").value, "5");
  EXPECT_EQ(store->Get("k"), Value(5.0));  // numbers come back as floating point
  EXPECT_EQ(store->GetString("f").value, "2.5");
  EXPECT_EQ(store->GetInt("s").value, 16);
}

// Exists loads the store before the file is removed. The later Erase of an absent key still saves
// and recreates the file.
TEST_F(PluginStoreTest, EraseOfAnAbsentKeyStillRewrites) {
  auto store = Open();
  store->Exists("x");
  std::filesystem::remove(path);
  EXPECT_TRUE(store->Erase("absent").ok());
  EXPECT_EQ(ReadFile(path), "{}");
}

// A directory at the file's path makes every save fail, yet the value stays readable in memory. A
// NaN cannot be encoded, and that error gets the same prefix.
TEST_F(PluginStoreTest, FailedSaveKeepsTheChangeInMemory) {
  std::filesystem::create_directories(path);  // a directory where the file should be
  auto store = Open();
  EXPECT_FALSE(store->Exists("k"));
  Error err = store->Set("k", "v");
  EXPECT_EQ(err.Message(), "Unable to save plugin config: open " + path + ": is a directory");
  EXPECT_EQ(store->Get("k"), Value("v"));

  auto nan = store->Set("n", std::nan(""));
  EXPECT_THAT(nan.Message(), StartsWith("Unable to save plugin config: json: unsupported value"));
}

// A truncated file loads as an empty store and stays untouched until the first save. By then the
// original sits in exactly one config.json.corrupt-* file with the same bytes, and one warning has
// been reported.
TEST_F(PluginStoreTest, UndecodableFileIsKeptAside) {
  const std::string content = R"({"latest-prod-version": "1.2.3", )";
  WriteFile(path, content);
  auto store = Open();
  EXPECT_FALSE(store->Exists("latest-prod-version"));
  EXPECT_EQ(ReadFile(path), content);
  ASSERT_TRUE(store->Set("k", "v").ok());
  EXPECT_EQ(ReadFile(path), "{\n  \"k\": \"v\"\n}");
  ASSERT_EQ(warnings.size(), 1u);
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().rfind("config.json.corrupt-", 0) == 0) {
      ++aside;
      EXPECT_EQ(ReadFile(e.path().string()), content);
    }
  }
  EXPECT_EQ(aside, 1);

  // A store file holding something other than an object is kept too.
  WriteFile(path, "[1, 2]");
  warnings.clear();
  store = Open();
  ASSERT_TRUE(store->Set("k", "v").ok());
  EXPECT_EQ(warnings.size(), 1u);
}

// The directories stay traversable by others while the file has no permissions, so the
// unprivileged run reaches the file but cannot open it. The return codes say which expectation
// failed: 1 is no fatal error, 2 is the wrong text, 3 is data seen after the failure.
TEST_F(PluginStoreTest, PermissionDeniedIsFatal) {
  WriteFile(path, R"({"k": 1})");
  namespace fs = std::filesystem;
  for (const std::string& d : {tmp.path(), tmp / "plugins", dir}) {
    fs::permissions(d, fs::perms::owner_all | fs::perms::others_exec);
  }
  fs::permissions(path, fs::perms::none);
  const int result = configuration::testing::RunUnprivileged([&] {
    auto store = Open();
    try {
      store->Get("k");
      return 1;
    } catch (const FatalError& e) {
      if (std::string(e.what()) != "open " + path + ": permission denied") return 2;
    }
    // Loaded once: later reads see an empty store without a second failure.
    return store->Exists("k") ? 3 : 0;
  });
  EXPECT_EQ(result, 0);
}

// Four threads each write their own key 20 times while reading a neighbour's key. Every save
// writes the whole map, so the last save holds each thread's final value, 19.
TEST_F(PluginStoreTest, ConcurrentUse) {
  auto store = Open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(store->Set("k" + std::to_string(t), i).ok());
        store->GetInt("k" + std::to_string((t + 1) % 4));
      }
    });
  }
  for (auto& th : threads) th.join();
  auto reopened = Open();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(reopened->GetInt("k" + std::to_string(t)).value, 19);
}

}  // namespace
}  // namespace sdk::plugin
