/*
 * Tests the update_trigger preprocessor on a sample record: the stamp it writes, the filter it
 * appends, and when that filter keeps or drops the stamp's paths, along with its errors and its
 * start-up registration. Also checks the preprocessor registry's first-wins rule under concurrent
 * registration, and how TxnFilterValue reads a context.
 */
#include "record_model/update_trigger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "record_model/constants.h"
#include "record_model/txn_filter.h"

namespace record_model {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono;

// Nested record whose trigger lives in an embedded struct, so the preprocessor ignores it.
struct Labels {
  std::optional<std::string> owner{};
  static FieldList Fields() {
    static constexpr FieldDesc kFields[] = {
        Field<&Labels::owner>("Owner", R"(path:"/clusters/:clusterID/owner" trigger_update:"")"),
    };
    return kFields;
  }
};

// Sample record: State writes two paths, Pool needs poolID to resolve, Note has no trigger tag,
// Updated is the stamp, and Unstored has no path.
struct Cluster {
  std::string id{};
  std::string poolID{};
  std::optional<std::string> name{};
  std::optional<std::string> state{};
  std::optional<std::string> note{};
  std::optional<std::string> pool{};
  Labels labels{};
  std::optional<std::string> updated{};
  std::optional<std::string> unstored{};

  static FieldList Fields() {
    static constexpr FieldDesc kFields[] = {
        Field<&Cluster::id>("ID", R"(path_var:"clusterID")"),
        Field<&Cluster::poolID>("PoolID", R"(path_var:"poolID")"),
        Field<&Cluster::name>("Name", R"(path:"/clusters/:clusterID/name" trigger_update:"")"),
        Field<&Cluster::state>(
            "State", R"(path:"/clusters/:clusterID/state" rec_path:"/states/:clusterID" trigger_update:"")"),
        Field<&Cluster::note>("Note", R"(path:"/clusters/:clusterID/note")"),
        Field<&Cluster::pool>("Pool", R"(path:"/clusters/:clusterID/pools/:poolID" trigger_update:"")"),
        Field<&Cluster::labels>("Labels"),
        Field<&Cluster::updated>(
            "Updated",
            R"(path:"/clusters/:clusterID/updated" rec_path:"/updates/:clusterID" preprocessors:"update_trigger")"),
        Field<&Cluster::unstored>("Unstored", R"(json:"unstored")"),
    };
    return kFields;
  }
};

// Finds a Cluster field by name to pass as the served field; an unknown name throws.
const FieldDesc& Served(std::string_view name) {
  for (const FieldDesc& desc : Cluster::Fields()) {
    if (desc.name == name) return desc;
  }
  throw std::logic_error("no such field");
}

// The 890 ms part checks that the stamp drops fractions, so the expected text ends in 05:06:07Z.
const system_clock::time_point kNow =
    sys_days(2021y / March / 4) + hours(5) + minutes(6) + seconds(7) + milliseconds(890);

// A fixed clock makes the stamp text predictable.
Preprocessor FixedTrigger() {
  return NewUpdateTrigger([] { return kNow; });
}

// Every path gets the same set op; only the keys matter to the filters.
WriteSet Ops(std::initializer_list<const char*> paths) {
  WriteSet ops;
  for (const char* p : paths) ops[p] = TxnOp{std::string(kOpSet), "v"};
  return ops;
}

// Keys come out sorted, since WriteSet is an ordered map.
std::vector<std::string> Keys(const WriteSet& ops) {
  std::vector<std::string> keys;
  for (const auto& [k, op] : ops) keys.push_back(k);
  return keys;
}

// State is a set trigger, so the stamp is written and exactly one filter is added to an empty
// context.
TEST(UpdateTrigger, StampsTheServedFieldWhenATriggerIsSet) {
  Cluster c{.id = "c1", .state = "normal"};
  auto ctx = FixedTrigger()(Context(), Served("Updated"), &c);
  ASSERT_TRUE(ctx.ok()) << ctx.error().Message();
  EXPECT_EQ(c.updated, "2021-03-04T05:06:07Z");
  EXPECT_EQ(TxnFilterValue(*ctx).size(), 1u);
}

TEST(UpdateTrigger, FilterKeepsTheStampOnlyBesideATriggeringWrite) {
  Cluster c{.id = "c1", .state = "normal"};
  auto ctx = FixedTrigger()(Context(), Served("Updated"), &c);
  ASSERT_TRUE(ctx.ok());
  const TxnFilter filter = TxnFilterValue(*ctx).at(0);

  struct Case {
    const char* what;
    WriteSet ops;
    std::vector<std::string> want;
  };
  // Stamp paths are /clusters/c1/updated and /updates/c1; the triggers are State's two paths,
  // since only State is set.
  const Case cases[] = {
      {"trigger's declared path written",
       Ops({"/clusters/c1/state", "/clusters/c1/updated", "/updates/c1"}),
       {"/clusters/c1/state", "/clusters/c1/updated", "/updates/c1"}},
      {"trigger's second path written",
       Ops({"/states/c1", "/clusters/c1/updated", "/updates/c1"}),
       {"/clusters/c1/updated", "/states/c1", "/updates/c1"}},
      {"only other fields written",
       Ops({"/clusters/c1/note", "/clusters/c1/updated", "/updates/c1"}),
       {"/clusters/c1/note"}},
      {"only the stamp written", Ops({"/clusters/c1/updated", "/updates/c1"}), {}},
      // Name is a trigger but was not set, so its path does not count.
      {"unset trigger written", Ops({"/clusters/c1/name", "/clusters/c1/updated"}), {"/clusters/c1/name"}},
  };
  for (const Case& c : cases) {
    // Each case filters a fresh copy, because the filter edits the set in place.
    WriteSet ops = c.ops;
    filter(ops);
    EXPECT_EQ(Keys(ops), c.want) << c.what;
  }
}

// Each case must leave Updated unset, add no filter, and return a context that still carries the
// parent's values.
TEST(UpdateTrigger, LeavesContextAndRecordAloneWithoutATrigger) {
  struct Case {
    const char* what;
    Cluster record;
  };
  const Case cases[] = {
      {"no field set", Cluster{.id = "c1", .note = "n"}},
      // Triggers inside a nested record do not count.
      {"only a nested trigger set", Cluster{.id = "c1", .labels = {.owner = "me"}}},
      // A trigger whose path does not resolve adds nothing.
      {"trigger path unresolved", Cluster{.id = "c1", .pool = "p"}},
  };
  for (const Case& tc : cases) {
    Cluster c = tc.record;
    // The marker shows that the parent context comes back, not a fresh one.
    Context parent = Context().WithValue("marker", 1);
    auto ctx = FixedTrigger()(parent, Served("Updated"), &c);
    ASSERT_TRUE(ctx.ok()) << tc.what;
    EXPECT_EQ(c.updated, std::nullopt) << tc.what;
    EXPECT_THAT(TxnFilterValue(*ctx), IsEmpty()) << tc.what;
    EXPECT_NE(ctx->Value("marker"), nullptr) << tc.what;
  }
  // Once the pool variable is known, the same trigger counts.
  Cluster c{.id = "c1", .poolID = "p1", .pool = "p"};
  // With poolID set, the Pool path resolves to /clusters/c1/pools/p1, so the record is stamped.
  ASSERT_TRUE(FixedTrigger()(Context(), Served("Updated"), &c).ok());
  EXPECT_EQ(c.updated, "2021-03-04T05:06:07Z");
}

TEST(UpdateTrigger, AppendsToTheFiltersAlreadyInTheContext) {
  int earlierCalls = 0;
  // An earlier filter that counts its calls shows that the extended list still holds it.
  Context parent = WithTxnFilter(Context(), [&](WriteSet&) { ++earlierCalls; });
  Cluster c{.id = "c1", .name = "prod"};
  auto ctx = FixedTrigger()(parent, Served("Updated"), &c);
  ASSERT_TRUE(ctx.ok());
  std::vector<TxnFilter> filters = TxnFilterValue(*ctx);
  ASSERT_EQ(filters.size(), 2u);
  // Name is the trigger and the set holds only the stamp path, so the new filter empties it.
  WriteSet ops = Ops({"/clusters/c1/updated"});
  for (const TxnFilter& f : filters) f(ops);
  EXPECT_EQ(earlierCalls, 1);
  EXPECT_THAT(ops, IsEmpty());
  // The parent context is not changed.
  EXPECT_EQ(TxnFilterValue(parent).size(), 1u);
}

// Stamp's path keeps :runID unfilled, so the filter returns early and leaves the stamp in every
// write set, while the record is still stamped.
TEST(UpdateTrigger, KeepsAStampWhosePathsDoNotResolve) {
  struct Job {
    std::string id{};
    std::optional<std::string> name{};
    std::optional<std::string> stamp{};
    static FieldList Fields() {
      static constexpr FieldDesc kFields[] = {
          Field<&Job::id>("ID", R"(path_var:"jobID")"),
          Field<&Job::name>("Name", R"(path:"/jobs/:jobID/name" trigger_update:"")"),
          Field<&Job::stamp>("Stamp", R"(path:"/jobs/:jobID/runs/:runID/stamp")"),
      };
      return kFields;
    }
  };
  Job job{.id = "j1", .name = "n"};
  // Passes Job's third field, Stamp, as the served field.
  auto ctx = FixedTrigger()(Context(), Job::Fields()[2], &job);
  ASSERT_TRUE(ctx.ok());
  EXPECT_EQ(job.stamp, "2021-03-04T05:06:07Z");
  WriteSet ops = Ops({"/jobs/j1/runs/:runID/stamp"});
  TxnFilterValue(*ctx).at(0)(ops);
  EXPECT_THAT(Keys(ops), ElementsAre("/jobs/j1/runs/:runID/stamp"));
}

TEST(UpdateTrigger, Errors) {
  Cluster c{.id = "c1", .name = "prod"};
  // Passing the record by value rather than by pointer fails in NewStoreStruct, before any field
  // is read.
  auto byValue = FixedTrigger()(Context(), Served("Updated"), c);
  ASSERT_FALSE(byValue.ok());
  EXPECT_EQ(byValue.error().Message(), "value must be a pointer to a struct");

  // Name is a set trigger, so the call reaches the stamp lookup and fails there, leaving Unstored
  // untouched.
  auto unstored = FixedTrigger()(Context(), Served("Unstored"), &c);
  ASSERT_FALSE(unstored.ok());
  EXPECT_EQ(unstored.error().Message(), "Unstored is not a stored field");
  EXPECT_EQ(c.unstored, std::nullopt);
}

TEST(UpdateTrigger, RegisteredAtStartUpWithTheSystemClock) {
  Preprocessor registered = LookupPreprocessor(kUpdateTrigger);
  ASSERT_TRUE(registered);
  Cluster c{.id = "c1", .name = "prod"};
  // Floored because the stamp keeps only whole seconds; otherwise a stamp within before's own
  // second would fall below before.
  system_clock::time_point before = floor<seconds>(system_clock::now());
  ASSERT_TRUE(registered(Context(), Served("Updated"), &c).ok());
  system_clock::time_point after = system_clock::now();
  ASSERT_TRUE(c.updated);
  std::tm tm{};
  ASSERT_NE(strptime(c.updated->c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr) << *c.updated;
  // timegm reads the parsed fields as UTC, matching the stamp's Z.
  system_clock::time_point stamped = system_clock::from_time_t(timegm(&tm));
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
}

// The registry lives as long as the process, so repeated runs need new names.
std::string FreshName(std::string_view what) {
  // The counter gives each call in a process a new suffix: test_only_mark_1, test_only_mark_2 and
  // so on.
  static int counter = 0;
  return "test_only_" + std::string(what) + "_" + std::to_string(++counter);
}

TEST(PreprocessorRegistry, FirstRegistrationOfANameWins) {
  // Re-registering the built-in name fails, and the lookup below still gets the working
  // preprocessor, not the one returning "replaced".
  EXPECT_FALSE(
      RegisterPreprocessor(std::string(kUpdateTrigger), [](const Context&, const FieldDesc&, RecordRef) {
        return sdk::Result<Context>(sdk::Error::New("replaced"));
      }));
  Cluster c{.id = "c1", .name = "prod"};
  EXPECT_TRUE(LookupPreprocessor(kUpdateTrigger)(Context(), Served("Updated"), &c).ok());

  auto tagging = [](int mark) {
    return [mark](const Context& ctx, const FieldDesc&, RecordRef) -> sdk::Result<Context> {
      return ctx.WithValue("mark", mark);
    };
  };
  const std::string name = FreshName("mark");
  EXPECT_TRUE(RegisterPreprocessor(name, tagging(1)));
  // The second registration under the same name is refused, so the lookup returns the mark-1
  // preprocessor.
  EXPECT_FALSE(RegisterPreprocessor(name, tagging(2)));
  auto ctx = LookupPreprocessor(name)(Context(), Served("Updated"), &c);
  ASSERT_TRUE(ctx.ok());
  EXPECT_EQ(std::any_cast<int>(*ctx->Value("mark")), 1);
  // An unknown name gives an empty function.
  EXPECT_FALSE(LookupPreprocessor("test_only_missing"));
}

// Eight threads each try all 50 fresh names; the count of successful registrations must be exactly
// 50, one per name.
TEST(PreprocessorRegistry, ConcurrentRegistrationsAddANameOnce) {
  std::vector<std::string> names;
  for (int n = 0; n < 50; ++n) names.push_back(FreshName("race"));
  std::atomic<int> added{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (std::size_t n = 0; n < names.size(); ++n) {
        if (RegisterPreprocessor(names[n],
                                 [](const Context& ctx, const FieldDesc&, RecordRef) -> sdk::Result<Context> {
                                   return ctx;
                                 })) {
          ++added;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(added.load(), 50);
}

// A value of another type under the key reads as no filters, and a later binding of the key
// shadows the list beneath it.
TEST(TxnFilterValue, EmptyWithoutFiltersOrWithAnotherValueUnderTheKey) {
  EXPECT_THAT(TxnFilterValue(Context()), IsEmpty());
  EXPECT_THAT(TxnFilterValue(Context().WithValue("other", 1)), IsEmpty());
  EXPECT_THAT(TxnFilterValue(Context().WithValue(std::string(kTxnFilterKey), std::string("not filters"))),
              IsEmpty());
  // The nearest binding wins.
  Context two = WithTxnFilter(WithTxnFilter(Context(), [](WriteSet&) {}), [](WriteSet&) {});
  EXPECT_EQ(TxnFilterValue(two).size(), 2u);
  EXPECT_THAT(TxnFilterValue(two.WithValue(std::string(kTxnFilterKey), 0)), IsEmpty());
}

}  // namespace
}  // namespace record_model
