/*
 * Tests building a StoreStruct from a sample Worker record with a nested Placement record: which
 * fields get stored, the variables and tags read, how *_for tags attach to the field they name,
 * write-through of values, path resolution and pushing path variables back into the record.
 */
#include "record_model/store_struct.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace record_model {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Its rack template uses workerID, a variable only the enclosing Worker supplies.
struct Placement {
  std::string zone;
  std::optional<std::string> rack;
  static FieldList Fields() {
    static constexpr FieldDesc kFields[] = {
        Field<&Placement::zone>("Zone", R"(path_var:"zone")"),
        Field<&Placement::rack>("Rack", R"(path:"/zones/:zone/racks/:workerID")"),
    };
    return kFields;
  }
};

struct Worker {
  std::string clusterID;
  std::string workerID;
  std::optional<std::string> state;
  std::optional<std::string> updated;
  bool stateCreateOnly = false;
  std::chrono::nanoseconds stateTTL{0};
  std::optional<std::int64_t> stateRev;
  bool ghostCreateOnly = false;
  Placement placement;
  std::string notes;               // path on a plain string: not stored
  std::optional<std::string> raw;  // no path: not stored
  int count = 0;

  static FieldList Fields() {
    // Count carries path and create_only_for tags on an int, so no rule takes it; GhostCreateOnly
    // names a field that has no path member.
    static constexpr FieldDesc kFields[] = {
        Field<&Worker::clusterID>("ClusterID", R"(path_var:"clusterID")"),
        Field<&Worker::workerID>("WorkerID", R"(path_var:"workerID")"),
        Field<&Worker::state>(
            "State",
            R"(path:"/clusters/:clusterID/workers/:workerID/state, encrypt" rec_path:"/workers/:workerID, enabled" )"
            R"(services:" api , ui" preprocessors:"update_trigger" validator:"worker_actual_state" memcache:"30")"),
        Field<&Worker::updated>("Updated", R"(path:"/clusters/:clusterID/workers/:workerID/updated")"),
        Field<&Worker::stateCreateOnly>("StateCreateOnly", R"(create_only_for:"State")"),
        Field<&Worker::stateTTL>("StateTTL", R"(ttl_for:"State")"),
        Field<&Worker::stateRev>("StateRev", R"(rev_for:"State")"),
        Field<&Worker::ghostCreateOnly>("GhostCreateOnly", R"(create_only_for:"Ghost")"),
        Field<&Worker::placement>("Placement"),
        Field<&Worker::notes>("Notes", R"(path:"/notes")"),
        Field<&Worker::raw>("Raw", R"(json:"raw")"),
        Field<&Worker::count>("Count", R"(path:"/count" create_only_for:"State")"),
    };
    return kFields;
  }
};

// Leaves updated, the Ghost flag and Notes at their defaults; tests change workerID or stateRev
// before building.
Worker SampleWorker() {
  Worker w;
  w.clusterID = "c1";
  w.workerID = "w7";
  w.state = "deployed";
  w.stateCreateOnly = true;
  w.stateTTL = std::chrono::seconds(90);
  w.stateRev = 42;
  w.placement.zone = "dal10";
  w.placement.rack = "r3";
  return w;
}

// Takes a reference so the pointer handed to the store stays valid while the returned StoreStruct
// is used.
StoreStruct MustBuild(Worker& w) {
  auto store = NewStoreStruct(&w);
  EXPECT_TRUE(store.ok()) << store.error().Message();
  return std::move(store).value();
}

TEST(NewStoreStruct, RejectsAnythingButAPointerToARecord) {
  Worker w;
  Worker* nullWorker = nullptr;
  Worker* wp = &w;
  int n = 0;
  std::string s;
  // Each fails: an empty reference, a null literal, a record by value or as a temporary, a null
  // Worker pointer, a pointer to a pointer, and scalars or std::string, which have no Fields list,
  // by value or by pointer.
  const RecordRef cases[] = {
      RecordRef(),    RecordRef(nullptr), RecordRef(w),  RecordRef(Worker{}), RecordRef(nullWorker),
      RecordRef(&wp), RecordRef(42),      RecordRef(&n), RecordRef(&s),       RecordRef(std::string("x"))};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto store = NewStoreStruct(cases[i]);
    ASSERT_FALSE(store.ok()) << "case " << i;
    EXPECT_EQ(store.error().Message(), "value must be a pointer to a struct") << "case " << i;
  }
}

TEST(NewStoreStruct, StoresTaggedOptionalStringsAndFieldsNamedByForTags) {
  Worker w = SampleWorker();
  StoreStruct store = MustBuild(w);
  // Rack comes from the nested record; Ghost only from a create_only_for tag.
  EXPECT_THAT(store.FieldNames(), UnorderedElementsAre("State", "Updated", "Rack", "Ghost"));
  EXPECT_EQ(store.FieldByName("Notes"), nullptr);
  EXPECT_EQ(store.FieldByName("Raw"), nullptr);
  // Count is an int, which no rule takes, and ClusterID is a path variable, not a stored field.
  EXPECT_EQ(store.FieldByName("Count"), nullptr);
  EXPECT_EQ(store.FieldByName("ClusterID"), nullptr);
}

TEST(NewStoreStruct, CollectsNonEmptyPathVariablesFromNestedRecordsToo) {
  Worker w = SampleWorker();
  w.workerID = "";
  StoreStruct store = MustBuild(w);
  // The empty workerID adds no entry; zone comes from the nested Placement.
  EXPECT_EQ(store.GetPathVariables(), (PathVars{{"clusterID", "c1"}, {"zone", "dal10"}}));
}

TEST(NewStoreStruct, ReadsTheFieldTags) {
  Worker w = SampleWorker();
  StoreStruct store = MustBuild(w);
  const StoreField* state = store.FieldByName("State");
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->IsEncrypted());
  EXPECT_FALSE(state->IsMixedEncrypted());
  EXPECT_FALSE(state->IsInEmbeddedStruct());
  // The whole raw tag text is kept, State being the third description.
  EXPECT_EQ(state->GetTag(), Worker::Fields()[2].tag);
  // The services value " api , ui" is split and trimmed.
  EXPECT_THAT(state->GetServices(), ElementsAre("api", "ui"));
  EXPECT_THAT(state->GetPreprocessors(), ElementsAre("update_trigger"));
  EXPECT_EQ(state->GetValidator(), "worker_actual_state");
  EXPECT_EQ(state->GetMemcacheTTL(), std::chrono::seconds(30));

  const StoreField* updated = store.FieldByName("Updated");
  EXPECT_FALSE(updated->IsEncrypted());
  EXPECT_EQ(updated->GetMemcacheTTL(), std::nullopt);
  // Rack was reached while walking inside Placement.
  EXPECT_TRUE(store.FieldByName("Rack")->IsInEmbeddedStruct());
}

TEST(NewStoreStruct, ForTagsSetTheNamedField) {
  Worker w = SampleWorker();
  StoreStruct store = MustBuild(w);
  const StoreField* state = store.FieldByName("State");
  // SampleWorker set the create-only flag, a 90 second TTL and revision 42; the three *_for fields
  // reach State by name though they come after it in the list.
  EXPECT_TRUE(state->IsCreateOnly());
  EXPECT_EQ(state->GetTTL(), std::chrono::seconds(90));
  EXPECT_EQ(state->GetRev(), 42);

  // An absent revision is ignored.
  w.stateRev.reset();
  // Building again from the changed record gives a fresh StoreField whose revision was never set.
  EXPECT_EQ(MustBuild(w).FieldByName("State")->GetRev(), std::nullopt);

  // A field named only by a *_for tag has nothing behind it.
  const StoreField* ghost = store.FieldByName("Ghost");
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->GetValue(), std::nullopt);
  // Ghost holds no value pointer, so the write goes nowhere.
  ghost->SetValue("x");
  EXPECT_EQ(ghost->GetValue(), std::nullopt);
  // An empty template resolves to an empty path.
  EXPECT_EQ(ghost->GetDeclaredPath().path, "");
}

TEST(StoreField, ValuesWriteThroughToTheRecord) {
  Worker w = SampleWorker();
  StoreStruct store = MustBuild(w);
  const StoreField* state = store.FieldByName("State");
  // The StoreField points at w.state, so changes flow both ways.
  EXPECT_EQ(state->GetValue(), "deployed");
  state->SetValue("deleted");
  EXPECT_EQ(w.state, "deleted");
  state->SetValue(std::nullopt);
  EXPECT_EQ(w.state, std::nullopt);
  w.state = "reloading";
  EXPECT_EQ(state->GetValue(), "reloading");
  // The nested field points into w.placement.
  store.FieldByName("Rack")->SetValue("r9");
  EXPECT_EQ(w.placement.rack, "r9");
}

TEST(StoreField, ResolvesDeclaredReadAndWritePaths) {
  Worker w = SampleWorker();
  StoreStruct store = MustBuild(w);
  const StoreField* state = store.FieldByName("State");
  // clusterID c1 and workerID w7 replace the :clusterID and :workerID parts.
  EXPECT_EQ(state->GetDeclaredPath().path, "/clusters/c1/workers/w7/state");
  EXPECT_TRUE(state->GetDeclaredPath().complete);
  // rec_path with "enabled" is where reads go.
  EXPECT_EQ(state->GetReadPath().path, "/workers/w7");
  ResolvedPaths writes = state->GetWritePaths();
  EXPECT_THAT(writes.paths, ElementsAre("/clusters/c1/workers/w7/state", "/workers/w7"));
  // Both templates resolved, so the combined result is complete.
  EXPECT_TRUE(writes.complete);

  const StoreField* updated = store.FieldByName("Updated");
  EXPECT_EQ(updated->GetReadPath().path, "/clusters/c1/workers/w7/updated");
  // Without a rec_path the read path is the declared one and there is a single write target.
  EXPECT_THAT(updated->GetWritePaths().paths, ElementsAre("/clusters/c1/workers/w7/updated"));
  // The nested record's variables serve every field; the top-level ones too.
  EXPECT_EQ(store.FieldByName("Rack")->GetDeclaredPath().path, "/zones/dal10/racks/w7");
}

TEST(StoreField, PartlyResolvedPathsAreMarked) {
  Worker w = SampleWorker();
  w.workerID = "";
  StoreStruct store = MustBuild(w);
  const StoreField* state = store.FieldByName("State");
  ResolvedPath declared = state->GetDeclaredPath();
  // The variable with no value stays in the path as written and marks it incomplete.
  EXPECT_EQ(declared.path, "/clusters/c1/workers/:workerID/state");
  EXPECT_FALSE(declared.complete);
  EXPECT_FALSE(state->GetReadPath().complete);
  ResolvedPaths writes = state->GetWritePaths();
  EXPECT_THAT(writes.paths, ElementsAre("/clusters/c1/workers/:workerID/state", "/workers/:workerID"));
  // One incomplete template makes the combined write result incomplete.
  EXPECT_FALSE(writes.complete);
}

TEST(StoreStruct, SetPathVariablesFillsTopLevelFieldsOnly) {
  Worker w = SampleWorker();
  StoreStruct store = MustBuild(w);
  // Only the Worker's own path_var fields are candidates.
  store.SetPathVariables({{"clusterID", "c2"}, {"workerID", ""}, {"zone", "lon02"}});
  EXPECT_EQ(w.clusterID, "c2");
  EXPECT_EQ(w.workerID, "w7");           // empty values are skipped
  EXPECT_EQ(w.placement.zone, "dal10");  // nested records are not visited
}

}  // namespace
}  // namespace record_model
